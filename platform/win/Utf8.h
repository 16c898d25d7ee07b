#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::win {

/// Texts are UTF-8 everywhere; these helpers count and walk them by code point, so that a
/// Russian or German text is never cut inside a character.

/// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view text) noexcept;

/// Number of code points in `text`; a malformed byte counts as one code point.
std::size_t codePointCount(std::string_view text) noexcept;

/// Decodes the code point that starts at `pos` and advances `pos` past it. A malformed byte is
/// returned as its own value (0x80-0xFF) and skipped alone, so a walk always ends.
char32_t nextCodePoint(std::string_view text, std::size_t& pos) noexcept;

/// Appends the UTF-8 form of `codePoint` (values above U+10FFFF or surrogates become U+FFFD).
void appendCodePoint(std::string& out, char32_t codePoint);

/// How many characters of a value a message quotes at the most (see excerpt()).
inline constexpr std::size_t kExcerptCharacters = 60;

/// What a message shows of `text`: the text itself when it has at most `most` characters, else
/// its first `most` characters, "..." and how many characters it has in all ("ABC... (100000
/// characters)"), so that a message that quotes a value of any length stays short. Never cuts
/// inside a character.
std::string excerpt(std::string_view text, std::size_t most = kExcerptCharacters);

/// Bytes of a single-byte Western text (Latin-1) as UTF-8: files written by older tools.
std::string latin1ToUtf8(std::string_view bytes);

/// File contents as UTF-8: kept as they are when they are valid UTF-8 (a byte-order mark is
/// dropped), otherwise read as Latin-1.
std::string fileTextToUtf8(std::string_view bytes);

} // namespace platform::win
