#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ctrl {

/// The function id of a function-call document, found by its text rather than parsed as XML, so
/// that any frame's spelling of the document works: behind "func:functionId" and its "=", the
/// text between the next two quotes (single quotes count as double ones), read as its leading
/// number rounded to a whole number (0 when it starts with none). nullopt when there is no such
/// text; ComError kOverflow when the number is beyond 32 bits.
std::optional<std::int32_t> functionIdOf(std::string document);

} // namespace ctrl
