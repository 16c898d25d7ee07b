#pragma once

#include "Lib/common/PlatformNames.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::hart {
class DDVariable;
}

namespace lib {

/// The rule of `variable`'s type that `value` breaks, as a phrase that follows the value in a
/// message ("is outside the range 0 to 63"); nullopt when the variable can take the value as it
/// is. A value is taken only when it keeps its meaning on the way into the data set and to the
/// device, with nothing cut, rounded or replaced:
/// - numbers: a number (or the text of one), finite, whole for integer, index and enumerated
///   types, within the type's size (a 4-byte float included) and its ranges;
/// - enumerations and indexes: one of their entries; bit enumerations: only their bits;
/// - texts: a text, no longer than the type's characters, of characters the type carries: HART
///   packed ASCII holds the 64 characters from " " to "_" (small letters stand for capitals),
///   the other texts Latin-1 without control characters;
/// - dates: a calendar date.
/// Types the DD has not computed and the time types are left to the variable's own check.
std::optional<std::string> brokenValueRule(const platform::hart::DDVariable& variable,
                                           const Variant& value);

/// `value` as a message quotes it: in single quotes, the start of a long text (see
/// platform::win::excerpt()); "?" for a value that has no text.
std::string quotedValue(const Variant& value);

/// `value` of `variable` as a message quotes it (see quotedValue()): a number of a scaled type in
/// the scale of its unit, as the ranges of brokenValueRule() are told, so that value, ranges and
/// unit read in one scale; a whole number of a date type as the day, month and year it holds
/// ("30.2.2024"), which need not form a date.
std::string quotedValueOf(const platform::hart::DDVariable& variable, const Variant& value);

/// How the data set refuses `value` of `variable`, which breaks `rule` (the phrase
/// brokenValueRule() gives): "VARIABLE name: the value 'value' rule", the value as
/// quotedValueOf() gives it. `unit`, the unit the value was given in, follows the value when it
/// is not empty.
std::string valueRefusal(const platform::hart::DDVariable& variable, const Variant& value,
                         std::string_view rule, std::string_view unit = {});

/// "LABEL (NAME)" of `variable` as a user reads it: its label in `language` (a language code, see
/// SelectLanguageText()) and its DD name.
std::string variableNameText(const platform::hart::DDVariable& variable, const Variant& language);

/// "VALUE UNIT" of `variable` as a user reads it: its display text (VariableDisplayText()) and
/// its unit, in `language`.
std::string variableValueText(const platform::hart::DDVariable& variable, const Variant& language);

/// The notice that `change`, a value not yet written to the device, gives way to the value of
/// `replacement`, which comes from `source` ("the device's value", "the imported value"):
/// "LABEL (NAME) = VALUE UNIT, not yet written to the device, is replaced by SOURCE VALUE UNIT".
std::string replacedChangeText(const platform::hart::DDVariable& change,
                               const platform::hart::DDVariable& replacement,
                               std::string_view source, const Variant& language);

/// `value` as `variable` takes it at a limit of its ranges: a number beyond a limit that shows as
/// that limit at the precision of the variable's type (7 significant digits for a 4-byte float,
/// 15 for a double) is the limit itself, so that a limit can be typed back as it is shown, and
/// the data set holds no number beyond a limit that its type cannot tell from it. Any other
/// value, and a value of any other type, comes back as it is.
Variant atShownLimit(const platform::hart::DDVariable& variable, const Variant& value);

/// Whether `variable` holds a value of its own to send: one given to it (read from the device,
/// set, loaded), not the empty value of one nobody gave a value, nor what a read that found no
/// command left. Whether the value is still current is its availability's matter.
bool holdsValue(const platform::hart::DDVariable& variable);

/// Whether a question that asks for `variable` (the input of a DD method's message) has a value
/// of it to offer: one that is available and not empty. A method offers the DD's default where
/// the variable has none; with neither, OK has nothing to confirm until the user enters one.
bool offersValue(const platform::hart::DDVariable& variable);

} // namespace lib
