#include "Lib/database/RefreshDefaults.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/common/PlatformNames.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <cstdint>
#include <utility>

namespace lib {

void applyRefreshDefaults(platform::hart::IDDComponents& set, const CPlinthParams& params) {
    const auto kernel = set.DDKernelExtension();
    const auto db = set.DDWorkerDB();
    for (const auto& [name, setting] :
         {std::pair{"__TSY__StaticAvailTime", "StaticRefreshDefault"},
          std::pair{"__TSY__DynAvailTime", "DynamicRefreshDefault"}}) {
        const platform::hart::DDObjectRef reference(name, platform::hart::DDObjectKind::Variable);
        const auto variable = kernel->GetVariable(reference);
        if (!variable)
            continue;
        const auto current = variable->Value();
        const auto wanted = params.ReadRegistryValue(setting, current).toInt32();
        if (current.toInt32() == wanted)
            continue;
        // The registry may name any time; the DD offers a few. The next one up is the closest
        // that still refreshes no more often than asked.
        const auto& entries = variable->TypeInfo().EnumList();
        if (!entries)
            continue;
        for (std::int32_t i = 1; i <= entries->Count(); ++i) {
            const auto value = static_cast<std::int32_t>(entries->Item(i).Value());
            if (value >= wanted) {
                db->WriteValue(reference, Variant(value));
                break;
            }
        }
    }
}

} // namespace lib
