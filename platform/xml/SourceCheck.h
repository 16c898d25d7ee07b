#pragma once

#include "platform/xml/ParseError.h"

#include <optional>
#include <string_view>

namespace platform::xml {

// What pugixml lets pass in the raw text and XML does not. A conforming reader refuses such a
// text, and so do we: a value cut at a NUL, or text that saves differently from how it loaded,
// would otherwise reach the caller as if nothing were wrong.

/// True for a character XML allows in a document: not NUL, the control characters other than
/// tab and line ends, a surrogate, U+FFFE or U+FFFF.
bool isXmlCharacter(char32_t c) noexcept;

/// Refuses a text that is not UTF-8 or holds a character XML does not allow (NUL, most control
/// characters, U+FFFE, U+FFFF). Runs before the parser, which would stop at a NUL.
std::optional<ParseError> checkCharacters(std::string_view text);

/// Refuses references to undefined entities or to characters XML does not allow, "<" in an
/// attribute value, "]]>" in text, "--" in a comment and any text outside the root element, a
/// reference to a blank included. Runs on a text the parser and the structure check accepted
/// (one root, no DTD), whose markup it can therefore follow.
std::optional<ParseError> checkMarkup(std::string_view text);

} // namespace platform::xml
