#include "Lib/common/FDTObjectsConst.h"

#include "Lib/common/RegUtil.h"
#include "platform/com/Variant.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"

#include <exception>

namespace lib::FDTObjectsConst {

namespace {

using platform::com::compareVariants;
using platform::com::Variant;

// Numbers compare as numbers, so "4" matches 4; a value that is no number raises type mismatch.
bool isNonZero(const Variant& value) {
    return compareVariants(value, Variant(0)).value_or(0) != 0;
}

} // namespace

bool GetRegisteredFunction(std::int32_t functionId, std::string_view dataModelKey,
                           std::string& label, std::string& startEntry, bool& onlineUse) noexcept {
    try {
        std::string path(RegUtil::kDtmKeyPath);
        path += '\\';
        path += dataModelKey;
        path += "\\Functions";
        const auto functions = platform::registry::RegistryAccess().KeyFromPath(path);
        if (!functions)
            return false;
        const Variant wanted(functionId);
        for (const auto& function : functions->SubKeys()) {
            const auto& values = function->Values();
            if (compareVariants(values.Item("FUNCTIONID").Value(), wanted).value_or(1) != 0)
                continue;
            // Written one by one, as each value is read, so that a damaged entry leaves the
            // values before the damage in place.
            label = values.Item("LABEL").Value().toString();
            onlineUse = isNonZero(values.Item("ONLINEUSE").Value());
            const auto* control = values.find("STARTCONTROL");
            const std::string controlText = control ? control->Value().toString() : std::string();
            startEntry = values.Item("STARTOBJECT").Value().toString();
            if (!controlText.empty())
                startEntry += " [" + controlText + "]";
            return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace lib::FDTObjectsConst
