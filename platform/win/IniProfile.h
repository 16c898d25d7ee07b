#pragma once

#include <string>
#include <string_view>

namespace platform::win {

/// The profile-string functions for INI files: sections "[name]" of lines "key=value". Files are
/// UTF-8 (a byte-order mark is skipped and kept). Section and key names compare without regard
/// to case, and blanks around them are no part of them (in the file as in the arguments); when a
/// file names a section or key twice, the first one counts. Lines starting with
/// ";" are comments. File names may use "\" as well as "/" as separator, since stored names
/// still carry the Windows form.
///
/// A value is read with the blanks around it removed and one pair of matching quotes (" or ')
/// around it dropped; writeIniString quotes a value that would otherwise change on the way back,
/// so every value it accepts reads back exactly.

/// Every line of `section` in file order, each followed by a NUL character: "key=value" with the
/// value as readIniString gives it, or the line itself (trimmed) when it holds no "=". Empty when
/// the file or the section is missing or cannot be read. Never throws.
std::string readIniSection(std::string_view fileName, std::string_view section) noexcept;

/// The value of `key` in `section`, or `defaultValue` when the file, the section or the key is
/// missing. A key that is present with nothing after "=" gives an empty text. Never throws.
std::string readIniString(std::string_view fileName, std::string_view section, std::string_view key,
                          std::string_view defaultValue) noexcept;

/// Sets `key` in `section` to `value`: replaces the key's line, or adds it at the end of the
/// section, or adds the section at the end of the file, or creates the file (not its folder).
/// Every other line stays as it was. The file is replaced as a whole, so a failure leaves the
/// old file intact. False when nothing was written: the file cannot be read or written, or a
/// name or the value cannot be stored in a line (a line break or NUL anywhere, an empty or
/// "="-holding key, a key that starts with ";" or "[", an empty section or one holding "]").
/// Never throws.
bool writeIniString(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view value) noexcept;

} // namespace platform::win
