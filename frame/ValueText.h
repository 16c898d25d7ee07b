#pragma once

#include "platform/com/Variant.h"

#include <string>
#include <string_view>

namespace platform::hart {
class DDVariable;
}

namespace frame {

/// `text` without the blanks around it: display formats pad numbers to a field width, which on a
/// line of its own only shifts the value.
std::string_view trimmed(std::string_view text);

/// The part of a multi-language DD text in `language` (English when it is empty).
std::string shownText(std::string_view text, const std::string& language);

/// The variable's value as the DTM displays it, then a blank and its unit when it has one, both
/// in `language`. A value the display cannot format is shown as it came.
std::string valueWithUnit(const platform::hart::DDVariable& variable, const std::string& language);

/// True when the variable holds a value read from the device: available and without error. A
/// read that failed leaves the variable available with its error, so that nothing asks the device
/// for it again and again.
bool valueRead(const platform::hart::DDVariable& variable);

/// The line a tool shows for a variable: "NAME = VALUE UNIT" when its value was read (valueRead),
/// else "NAME: not read", with the reason in brackets when the DTM gave one. No line end.
std::string variableLine(const platform::hart::DDVariable& variable, const std::string& language);

/// The value a user's `text` stands for as a value of `variable`'s type: a number for numeric
/// types (with "." as decimal point; whole for integers), the text itself for text types, and
/// for an enumeration the value of the entry whose text (in `language`, in any case) or value
/// it names. The value must suit the variable's type, ranges and size. Raises ComError
/// E_INVALIDARG saying why for text that gives no such value, and for the types a command line
/// cannot enter (dates, times, bit strings).
platform::com::Variant valueFromText(const platform::hart::DDVariable& variable,
                                     std::string_view text, const std::string& language);

} // namespace frame
