/*
 * Converts between texts with and without trailing filling. One function strips the filling, one
 * adds blanks up to the type's size, and the comparison strips both sides, so neither has to be
 * padded first.
 */
#include "Lib/common/FieldText.h"

#include "platform/hart/DDEnums.h"
#include "platform/hart/DDVariableType.h"
#include "platform/win/Utf8.h"

#include <algorithm>

namespace lib {

namespace {

bool isFieldText(const platform::hart::DDVariableType& type) {
    return type.TypeCode() == platform::hart::ddvTAscii ||
           type.TypeCode() == platform::hart::ddvTPackedAscii;
}

} // namespace

std::string UnfilledText(std::string_view text) {
    // The length 2 is spelled out because a plain literal would end at its NUL. "AB" followed by a
    // blank and a NUL gives last = 1 and so "AB".
    const auto last = text.find_last_not_of(std::string_view(" \0", 2));
    return std::string(last == std::string_view::npos ? std::string_view()
                                                      : text.substr(0, last + 1));
}

Variant FilledToField(const platform::hart::DDVariableType& type, const Variant& value) {
    if (!value.isText() || !isFieldText(type))
        return value;
    // A negative size counts as 0, so the cast cannot turn it into a huge fill length.
    const auto size = static_cast<std::size_t>(std::max(0, type.Size()));
    std::string text = value.toString();
    const auto characters = platform::win::codePointCount(text);
    // With size 8, "PUMP" gains four blanks; the test also keeps size - characters from wrapping
    // below zero.
    if (characters < size)
        text.append(size - characters, ' ');
    return Variant(text);
}

bool SameFieldText(const platform::hart::DDVariableType& type, const Variant& a, const Variant& b) {
    return isFieldText(type) && a.isText() && b.isText() &&
           UnfilledText(a.toString()) == UnfilledText(b.toString());
}

} // namespace lib
