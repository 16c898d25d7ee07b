#pragma once

#include "Lib/common/PlatformNames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::hart {
class DDVariableType;
}

namespace lib {

// The one place where a value of a DD variable changes form between what the device holds and
// what people and peers read: the scaling of numbers, the whole counts of integers, the blanks
// that fill a text field and the bytes of a date. The display, the parameter view, the ranges of
// the monitor, the documents, import and export all go through it, so that one value is stored
// alike wherever it was typed.

// ---- scaling ---------------------------------------------------------------------------------

/// True when values of `type` are scaled: a number type (float, double, integer, unsigned) whose
/// scaling factor is a finite number other than 0 and 1. A factor that is no number, or 0, cannot
/// be undone and scales nothing: the values are shown and stored as the device counts them.
bool IsScaled(const platform::hart::DDVariableType& type);

/// `number` as the device counts it, in the scale its unit belongs to: times the type's factor
/// when the type is scaled, else unchanged.
double ScaledNumber(const platform::hart::DDVariableType& type, double number);

/// `value` in the scale its unit belongs to: a number (or the text of one) of a scaled type times
/// the factor, as a double (a single stays one). Anything else, and every value of a type without
/// scaling, comes back unchanged.
Variant ScaleValue(const platform::hart::DDVariableType& type, const Variant& value);

/// The stored value of a number given in the scale of its unit: divided by the type's factor,
/// and for the integer types the whole number it means (see WholeNumberOf), or the fractional
/// quotient when it means none, for the variable's own check to refuse. Anything that is no
/// number, and every value of a type without scaling, comes back unchanged.
Variant UnscaleValue(const platform::hart::DDVariableType& type, const Variant& value);

/// The whole number that `x` stands for. Products and quotients of typed decimals land a few
/// units in the last place beside the whole number they mean (2.9999999999999996 for 0.3 / 0.1):
/// that much is rounded away. Nullopt for a real fraction and for what is no finite number.
std::optional<double> WholeNumberOf(double x);

// ---- text fields -----------------------------------------------------------------------------

/// `text` without the blanks and NULs after its last other character: a text of a fixed-size
/// field as it reads, without what fills the field.
std::string UnfilledText(std::string_view text);

/// A text of an ASCII or packed-ASCII type filled with blanks to the type's size (counted in
/// characters), as the device holds it; a longer text, and every other value, as it is.
Variant FilledToField(const platform::hart::DDVariableType& type, const Variant& value);

/// True when `a` and `b` are texts of an ASCII or packed-ASCII type that differ at most in the
/// blanks that fill them.
bool SameFieldText(const platform::hart::DDVariableType& type, const Variant& a, const Variant& b);

/// True for the types whose texts a device fills to their field's size: ASCII and packed ASCII.
bool IsFieldText(const platform::hart::DDVariableType& type);

// ---- dates -----------------------------------------------------------------------------------

/// The packed HART date of an automation date serial (its time of day dropped); nullopt when it
/// holds no day a HART date can hold.
std::optional<std::int32_t> PackedDateOfSerial(double serial);

/// The packed HART date a "yyyy-mm-dd" text writes; nullopt when it writes no such day.
std::optional<std::int32_t> PackedDateOfText(const std::string& text);

/// The automation date serial of the day a packed HART date holds; nullopt when `value` holds no
/// number, or none that is a calendar day.
std::optional<double> SerialOfPackedDate(const Variant& value);

} // namespace lib
