/*
 * Turns references into trace text and hash values. Both trace functions take the kind's word from
 * one switch, and the hash uses the same two parts that Compare checks, name and kind.
 */
#include "platform/hart/DDObjectRef.h"

#include <functional>
#include <string_view>

namespace platform::hart {

namespace {

/// The word of `kind` with its length: traces append it at nearly every kernel call.
std::string_view kindWord(DDObjectKind kind) noexcept {
    using namespace std::string_view_literals;
    switch (kind) {
    case DDObjectKind::Variable:
        return "VARIABLE"sv;
    case DDObjectKind::Command:
        return "COMMAND"sv;
    case DDObjectKind::Menu:
        return "MENU"sv;
    case DDObjectKind::EditDisplay:
        return "EDIT_DISPLAY"sv;
    case DDObjectKind::Method:
        return "METHOD"sv;
    case DDObjectKind::RefreshRelation:
        return "REFRESH"sv;
    case DDObjectKind::UnitRelation:
        return "UNIT"sv;
    case DDObjectKind::WriteAsOne:
        return "WRITE_AS_ONE"sv;
    case DDObjectKind::Array:
        return "ARRAY"sv;
    case DDObjectKind::Collection:
        return "COLLECTION"sv;
    case DDObjectKind::Unset:
        break;
    }
    // Also reached by numbers outside the enumeration, which a cast can produce, so a word always
    // comes back.
    return "UNSET"sv;
}

} // namespace

const char* kindTraceName(DDObjectKind kind) noexcept {
    // Each word is a literal: its data ends with the terminating zero.
    return kindWord(kind).data();
}

const std::string& DDObjectRef::emptyName() noexcept {
    // Static, so that Name() can return a reference even when the reference stores no name.
    static const std::string empty;
    return empty;
}

void DDObjectRef::AppendTraceText(std::string& out, std::int32_t level) const {
    out.append(Name());
    if (level > 0) {
        using namespace std::string_view_literals;
        out.append(" ["sv).append(kindWord(m_kind)).append("]"sv);
    }
}

std::size_t DDObjectRefHash::operator()(const DDObjectRef& ref) const noexcept {
    // Hashes the exact-case name, unlike FoldedName(). The kind is added as an unsigned number:
    // Variable (0) adds 1 in total, while Unset (-1) wraps round and adds 0.
    return std::hash<std::string>{}(ref.Name()) * 31u + static_cast<std::size_t>(ref.Kind()) + 1u;
}

} // namespace platform::hart
