#pragma once

#include "platform/com/ComError.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform::xml {

/// Error numbers of our parser for a text it refuses. Callers show them in hexadecimal and only
/// test for 0 and for INET_E_OBJECT_NOT_FOUND (a schema not yet in the cache), so the values
/// matter only in that they are negative HRESULTs of one facility.
inline constexpr com::HRESULT kXmlNotWellFormed = static_cast<com::HRESULT>(0xC00CE501u);
inline constexpr com::HRESULT kXmlNotValid = static_cast<com::HRESULT>(0xC00CE014u);
inline constexpr com::HRESULT kXmlSchemaRefused = static_cast<com::HRESULT>(0xC00CE015u);
/// A text whose tree would take more memory than a document of its size may.
inline constexpr com::HRESULT kXmlTooLarge = static_cast<com::HRESULT>(0xC00CE016u);

/// The outcome of the last load of a document: errorCode 0 when it succeeded. For a schema that
/// is not in the cache, errorCode is INET_E_OBJECT_NOT_FOUND and url the schema's file name.
struct ParseError {
    com::HRESULT errorCode = 0;
    std::string reason;
    std::string url;
    long line = 0;    ///< 1-based; 0 when the error has no place in the text
    long linepos = 0; ///< 1-based column (bytes) on that line

    /// An error at byte `offset` of `text` (line and column are counted; a negative offset or
    /// one past the end gives no place).
    static ParseError at(com::HRESULT code, std::string reason, std::string_view text,
                         std::ptrdiff_t offset) {
        ParseError error{code, std::move(reason), {}, 0, 0};
        if (offset < 0 || static_cast<std::size_t>(offset) > text.size())
            return error;
        const auto before = text.substr(0, static_cast<std::size_t>(offset));
        error.line = 1 + static_cast<long>(std::count(before.begin(), before.end(), '\n'));
        const auto lineStart = before.rfind('\n');
        error.linepos = static_cast<long>(
            before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1);
        return error;
    }
};

} // namespace platform::xml
