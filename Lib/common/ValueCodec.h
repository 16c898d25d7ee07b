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
// that fill a text field, the bytes of a date and the 1/32 ms counts of a time value. The
// display, the parameter view, the ranges of the monitor, the documents, import and export all
// go through it, so that one value is stored alike wherever it was typed.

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

// ---- 4-byte floats ---------------------------------------------------------------------------

/// The number `value` stands for: a 4-byte float the decimal it reads as (the shortest text that
/// reads back as it, 0.1 for the float nearest 0.1), any other number its own value.
double DecimalValue(const Variant& value);

/// The 4-byte float that `value` of a variable of `type` goes to the device as: the nearest one,
/// unless it lies across a limit of the type's ranges that the value is within as the range
/// check takes it (a value that is the same float as the limit is at the limit): a limit
/// converted into another unit is seldom a float, and a device reads the float it gets. Then the
/// float next to it on the limit's inner side. Limits count as the numbers they stand for
/// (DecimalValue). Raises kOverflow beyond the largest float.
float SingleToSend(const platform::hart::DDVariableType& type, const Variant& value);

/// Whether `a` and `b`, values of a variable of `type`, are the same to the device: for a 4-byte
/// float type, numbers that go to it as the same float (a converted limit held as a double and
/// the float the device reports for it); else values that are equal.
bool SameToDevice(const platform::hart::DDVariableType& type, const Variant& a, const Variant& b);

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

// ---- time values -----------------------------------------------------------------------------
// A time value counts 1/32 ms, unsigned in four bytes. Scale 0 shows it as a time of day by the
// type's time format; scales 1, 2 and 3 as a number of seconds, minutes and hours.

/// The count of 1/32 ms that `value` holds, as the device sends it: its number rounded to a whole
/// count, from 0 to 4294967295. A negative number from -2^31 on is the signed form in which
/// earlier versions stored the counts from 2^31 on (every time of day from 18:38:28.48), and
/// gives that count. Raises the conversion error of a value that is no number, and kOverflow
/// for a number that is no count.
std::uint32_t TimeValueCount(const Variant& value);

/// A count as the data set holds it: a 32-bit integer while it fits, else a 64-bit one, as every
/// unsigned four-byte value.
Variant StoredTimeValue(std::uint32_t count);

/// `value` of a time value in the form the data set holds: the count of a number (the signed
/// form of earlier versions too); anything that holds no count (Empty, Null, a text), as it is.
Variant CurrentTimeValueForm(const Variant& value);

/// True for the scales that give a time value a unit: 1 seconds, 2 minutes, 3 hours.
bool HasTimeUnit(std::int32_t scale);

/// The time `count` makes in the unit of `scale` (see HasTimeUnit); 0 for a scale without unit.
double TimeInUnit(std::uint32_t count, std::int32_t scale);

/// The count that `number`, given in the unit of `scale`, stands for; the number itself for a
/// scale without unit. A fraction of a count, or a number beyond the four bytes, is the caller's
/// to refuse (see TimeValueOfCount).
double TimeCountOfNumber(double number, std::int32_t scale);

/// The time of day that `count` falls on, written by the DD time format `timeFormat` (empty:
/// "%H:%M:%S").
std::string TimeOfDayText(std::uint32_t count, std::string_view timeFormat);

/// The count of the time of day that `text` writes by `timeFormat`; raises kTypeMismatch when
/// the text does not fit the format.
double TimeCountOfText(std::string_view timeFormat, std::string_view text);

/// The stored form of `count` when it is a whole count the four bytes hold; nullopt for a fraction
/// of a count and for what lies beyond them.
std::optional<Variant> TimeValueOfCount(double count);

/// The stored time value that `given` stands for under `type`: a text read as a time of day by
/// the type's time format, a number as a time in the unit of the type's scale (the count itself
/// under a scale without unit). Nullopt when it stands for no count the four bytes hold: a text
/// that does not fit the format, a fraction of a count, a number beyond the four bytes.
std::optional<Variant> TimeValueOfGiven(const platform::hart::DDVariableType& type,
                                        const Variant& given);

} // namespace lib
