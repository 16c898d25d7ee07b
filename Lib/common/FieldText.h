#pragma once

#include "Lib/common/PlatformNames.h"

#include <string>
#include <string_view>

namespace platform::hart {
class DDVariableType;
}

namespace lib {

/// A device keeps an ASCII or packed-ASCII text in a field of fixed size and fills what the text
/// leaves of it with blanks (or, in a Latin-1 field such as the long tag, with NUL characters).
/// The documents carry the text without that filling; the data set keeps it as the device gives
/// it. These three see both as the same text.

/// `text` without the blanks and NUL characters after its last other character.
std::string UnfilledText(std::string_view text);

/// A text of an ASCII or packed-ASCII type filled with blanks to the type's size (counted in
/// characters), as the device holds it; a longer text, and every other value, as it is.
Variant FilledToField(const platform::hart::DDVariableType& type, const Variant& value);

/// True when `a` and `b` are texts of an ASCII or packed-ASCII type that differ at most in the
/// blanks that fill them.
bool SameFieldText(const platform::hart::DDVariableType& type, const Variant& a, const Variant& b);

} // namespace lib
