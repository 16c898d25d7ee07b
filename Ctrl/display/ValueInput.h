#pragma once

#include "Ctrl/PlatformNames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How a value control shows a value as text and reads and checks what the user typed. Texts
/// and numbers follow the user's locale.
namespace ctrl::ValueInput {

/// Value kinds of a value control.
inline constexpr std::int32_t kText = 0;
inline constexpr std::int32_t kInteger = 2;
inline constexpr std::int32_t kNumber = 4;
inline constexpr std::int32_t kDate = 6;
inline constexpr std::int32_t kList = 8;
inline constexpr std::int32_t kBitList = 9;
inline constexpr std::int32_t kTimeText = 10;

/// Whether `kind` is one of the value kinds above.
bool isValueKind(std::int32_t kind);

/// Results of the check of an entry.
inline constexpr std::int32_t kNoError = 0;
inline constexpr std::int32_t kSpecificError = 1;
inline constexpr std::int32_t kTypeError = 2;
inline constexpr std::int32_t kSyntaxError = 3;
inline constexpr std::int32_t kRangeError = 4;
inline constexpr std::int32_t kLengthError = 5;
inline constexpr std::int32_t kCharacterError = 6;

/// What an entry is checked against.
struct Rules {
    std::int32_t kind = kText;
    /// Characters a text may hold: single characters and ranges "a-z" ("@-_ !-?" is '@' to '_'
    /// and ' ' to '?'); empty allows every character.
    std::string allowedCharacters;
    /// Longest text in characters; 0 or less for no limit.
    std::int32_t maxLength = 0;
    /// Display pattern of numbers; the time format of time texts.
    std::string displayFormat;
    /// Allowed ranges "min..max", joined by ";"; either bound may be missing. Dates give their
    /// bounds as date serial numbers.
    std::string rangeHint;
};

/// One range of a range hint; a missing bound is open.
struct Range {
    std::optional<double> minimum;
    std::optional<double> maximum;
};

/// What the user typed, read.
struct Entry {
    /// The value read; the text itself when it cannot be read.
    Variant value;
    /// kNoError or the first rule the text breaks.
    std::int32_t error = kNoError;
};

/// The text under which a text editor of `rules.kind` shows `value`: numbers by the display
/// pattern (the general number form without one, with 7 significant digits for a single,
/// "IEEE#: ..." when not finite), dates as the locale's short date, texts as they are; Empty,
/// Null and a date that cannot be shown give "".
std::string displayText(const Variant& value, const Rules& rules);

/// `text` read and checked by `rules`. Text kinds check characters (error 6), then length (5);
/// number kinds give 2 for a text that holds something no number holds (or a fraction where an
/// integer is wanted) and 3 for one that is malformed; dates and time texts that cannot be read
/// give 3; a number or date outside every range of the hint gives 4. Lists are never wrong.
Entry readEntry(std::string_view text, const Rules& rules);

/// Whether the character `c` is among `allowed` (see Rules::allowedCharacters).
bool isAllowed(char32_t c, std::string_view allowed);

/// The ranges of a hint; bounds that are no number are open, parts without any bound dropped.
std::vector<Range> parseRangeHint(std::string_view hint);

/// The rule an entry of `rules` must keep, for people to read: the hint's ranges joined by "; ",
/// dates shown as dates. Empty without ranges.
std::string valueRule(const Rules& rules);

} // namespace ctrl::ValueInput
