#pragma once

#include <string>
#include <string_view>

namespace lib {

/// True when at least one file or folder matches `path`; "*" and "?" in its last component match
/// as in a directory search. Never throws.
bool FileExists(std::string_view path);

/// The part after the last "\"; without "\", after the last "/"; without either, the whole path.
std::string FileNameOfPath(std::string_view path);

/// The part up to and including the last "\"; without "\", up to and including the last "/";
/// without either, an empty text.
std::string DirectoryOfPath(std::string_view path);

} // namespace lib
