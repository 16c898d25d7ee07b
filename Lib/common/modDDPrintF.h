#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/com/Collection.h"
#include "platform/format/DisplayPattern.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::hart {
class DDVariable;
class DDVariableType;
} // namespace platform::hart

namespace lib {

/// The DD text services: the DD printf that fills "%{1}", "%[.2f]{v}" ... references of DD
/// texts with the caller's values, the multi-language pick, control-character filtering, menu
/// entries, and the display texts and display patterns of values.

/// Texts that stand for the special floating-point values; the display patterns give the same.
using platform::format::kMinusInfiniteText;
using platform::format::kNotANumberText;
using platform::format::kPlusInfiniteText;

/// Widths and precisions above this are refused: they come from DD texts, and a hostile text
/// must not make the formatter allocate without limit. Such a reference fails like an
/// unconvertible one.
inline constexpr std::int32_t kMaxDDPrintFField = 1024;

/// The caller's value collection as DDPrintF reads it: the item under `key` (keys match without
/// regard to case), nullopt when there is none. An empty function stands for a missing collection.
using DDPrintFValues = std::function<std::optional<Variant>(const std::string& key)>;

/// The text with every reference filled from `values`. Never throws for a reference: a failed
/// one (unknown key, unconvertible item, missing collection) prints nothing and swallows a "%"
/// right after it; a malformed one is kept as plain text.
std::string DDPrintF(std::string_view text, const DDPrintFValues& values);

/// DDPrintF over the runtime's keyed collection; nullptr stands for a missing collection.
std::string DDPrintF(std::string_view text, const platform::com::Collection<Variant>* values);

/// Decimal digits of `value` with "-" for negatives, filled to `width` (-1: none) with blanks, or
/// with zeros after the sign when `zeroFill`.
std::string FormatInteger(std::int32_t value, std::int32_t width, bool zeroFill);

/// Digits of `value` in base 8 or 16 (a negative value: its 32-bit two's complement), filled.
std::string FormatIntegerBase(std::int32_t value, std::int32_t base, std::int32_t width,
                              bool zeroFill, bool upperCase);

/// Fixed-point text of `value`; NaN and infinities give their special texts.
std::string FormatFixed(double value, std::int32_t width, std::int32_t precision, bool zeroFill);

/// Exponent text of `value`; `letter` is the conversion letter ("e", "E", "g" or "G").
/// NaN and infinities give their special texts.
std::string FormatExponent(double value, std::int32_t width, std::int32_t precision, bool zeroFill,
                           char letter);

/// Removes the leading run of ASCII letters and digits from `text` and returns it.
std::string ParseIdentifier(std::string& text);

/// The special text of a NaN or infinite value; nullopt for a finite one.
std::optional<std::string_view> SpecialFloatText(double value) noexcept;

/// The general number text of `value` in the user's locale (15 significant digits).
std::string GeneralNumberText(double value);

/// Cuts the first language segment off `rest`, setting its `code` and `segmentText`; true when
/// a segment with a non-empty text was cut.
bool NextLanguageSegment(std::string& rest, std::string& code, std::string& segmentText);

/// The text of the `wanted` language code from a multi-language text: every segment whose code
/// contains the wanted code, joined; else the segments whose code contains "en"; else the first
/// segment. An empty wanted code matches every coded segment, a Null one matches none.
std::string SelectLanguageText(std::string_view text, const Variant& wanted);

/// `text` with control characters turned into single blanks; a NUL ends the text.
std::string StripControlChars(std::string_view text);

/// The name of a menu entry "Name [Class]": the text before the first "[", trimmed.
std::string StripMenuName(std::string_view menuEntry);

/// The class of a menu entry: the text between "[" and "]", trimmed; `defaultValue` trimmed when
/// the entry has no "[". Throws run-time error 5 for a "[" without "]".
std::string StripMenuGuiClass(std::string_view menuEntry, std::string_view defaultValue);

/// The display pattern of a DD display format (a printf-style conversion without "%"),
/// possibly empty (general number text). Never throws.
std::string ConvertCFormat(std::string_view conversionText);

/// The display text of `value` by its type information: enumeration descriptions (as stored, all
/// languages), bit digits, dates in the user's short date form, scaled and formatted numbers,
/// time values, masked passwords, texts without the blanks that fill their field. An unknown type
/// code gives an empty text. Conversion errors of the value (and of a number formatter that refuses
/// it) reach the caller.
std::string ValueDisplayText(const Variant& value, const platform::hart::DDVariableType& typeInfo);

/// ValueDisplayText of the variable's value and type information.
std::string VariableDisplayText(const platform::hart::DDVariable& variable);

/// What stands for `value`, a whole number its enumeration has no entry for (a device's newer
/// firmware may report one, a hand may edit one into a file), where the name of its entry would
/// stand: in a document's current entry, in a list that shows no entry chosen. It names the
/// number held and that the list lacks it, "77 (not in its list)", so that nobody takes it for
/// an entry and a document handed back gives the number back as it was.
std::string unlistedEntryText(std::int64_t value);

/// A 32-bit value read as unsigned: a negative value gives value + 4294967296.
double UnsignedLongValue(const Variant& value);

} // namespace lib
