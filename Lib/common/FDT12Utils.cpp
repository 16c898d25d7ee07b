#include "Lib/common/FDT12Utils.h"

#include "Lib/common/PlatformNames.h"
#include "platform/fdt/ProtocolIds.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"

namespace lib {

std::string GetBusCategory(platform::hart::IDDComponents& components) {
    std::string protocolId(platform::fdt::kProtocolIdHart);
    ignoreErrors([&] {
        const auto kernel = components.DDKernel();
        if (!kernel)
            return;
        const auto variable = kernel->ReadVariable(platform::hart::DDObjectRef(
            "__TSY__BUSCATEGORY", platform::hart::DDObjectKind::Variable));
        if (!variable)
            return;
        const auto& entries = variable->TypeInfo().EnumList();
        if (!entries)
            return;
        if (const auto* entry = entries->ItemByValue(variable->Value().toInt32());
            entry && !entry->Description().empty())
            protocolId = entry->Description();
    });
    return protocolId;
}

} // namespace lib
