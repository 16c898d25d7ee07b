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

std::string DDObjectRef::TraceText(std::int32_t level) const {
    if (level <= 0)
        return m_name;
    // Every kernel call writes one of these into the call stack: built in one piece.
    const std::string_view kind = kindTraceName(m_kind);
    std::string text;
    text.reserve(m_name.size() + kind.size() + 3);
    text.append(m_name).append(" [").append(kind).append("]");
    return text;
}

std::size_t DDObjectRefHash::operator()(const DDObjectRef& ref) const noexcept {
    return std::hash<std::string>{}(ref.Name()) * 31u + static_cast<std::size_t>(ref.Kind()) + 1u;
}

} // namespace platform::hart
