#include "platform/hart/DDObjectRef.h"

#include <functional>
#include <string_view>

namespace platform::hart {

const char* kindTraceName(DDObjectKind kind) noexcept {
    switch (kind) {
    case DDObjectKind::Variable:
        return "VARIABLE";
    case DDObjectKind::Command:
        return "COMMAND";
    case DDObjectKind::Menu:
        return "MENU";
    case DDObjectKind::EditDisplay:
        return "EDIT_DISPLAY";
    case DDObjectKind::Method:
        return "METHOD";
    case DDObjectKind::RefreshRelation:
        return "REFRESH";
    case DDObjectKind::UnitRelation:
        return "UNIT";
    case DDObjectKind::WriteAsOne:
        return "WRITE_AS_ONE";
    case DDObjectKind::Array:
        return "ARRAY";
    case DDObjectKind::Collection:
        return "COLLECTION";
    case DDObjectKind::Unset:
        break;
    }
    return "UNSET";
}

void DDObjectRef::AppendTraceText(std::string& out, std::int32_t level) const {
    out.append(m_name);
    if (level > 0)
        out.append(" [").append(kindTraceName(m_kind)).append("]");
}

std::size_t DDObjectRefHash::operator()(const DDObjectRef& ref) const noexcept {
    return std::hash<std::string>{}(ref.Name()) * 31u + static_cast<std::size_t>(ref.Kind()) + 1u;
}

} // namespace platform::hart
