#pragma once

#include "platform/xml/ParseError.h"

#include <cstddef>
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

/// What the raw text of a document holds, counted in one pass, before anything parses it.
struct MarkupCount {
    std::size_t elements = 0;
    std::size_t attributes = 0;
    std::size_t prefixedAttributes = 0; ///< of them, those with a prefix
    /// Texts other than blanks, comments, CDATA sections, processing instructions, a DTD.
    std::size_t otherNodes = 0;
    /// The longest stretch that is one name, one attribute value, one text, comment, CDATA
    /// section or processing instruction, in bytes, whatever characters it holds ('>' in a value
    /// or a text included), and where it starts.
    std::size_t longestRun = 0;
    std::size_t longestRunAt = 0;
};

/// Counts the markup of `text` as the parser will read it; a text that is not well-formed is
/// counted all the same, as far as it goes, for the parser to refuse afterwards.
MarkupCount countMarkup(std::string_view text);

/// The memory the tree of a text so counted takes once parsed and validated, in bytes.
std::size_t treeBytes(const MarkupCount& count);

/// The most memory the tree of a text of `textBytes` may take: four times the text, and 8 MiB
/// for a text of any size. The tree of a document as FDT writes it takes less than three times
/// its text; one of many tiny elements (a 16 MiB text of "<a/>" takes some 300 MiB) is refused
/// before the parser spends that memory.
std::size_t maxTreeBytes(std::size_t textBytes);

/// Refuses a text whose tree would take more than maxTreeBytes().
std::optional<ParseError> checkTreeSize(std::string_view text);

} // namespace platform::xml
