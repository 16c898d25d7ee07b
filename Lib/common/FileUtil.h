#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::hart {
class KernelInformation;
}

namespace lib {

/// True when at least one file or folder matches `path`; "*" and "?" in its last component match
/// as in a directory search. Never throws.
bool FileExists(std::string_view path);

/// The part after the last "\"; without "\", after the last "/"; without either, the whole path.
std::string FileNameOfPath(std::string_view path);

/// The part up to and including the last "\"; without "\", up to and including the last "/";
/// without either, an empty text.
std::string DirectoryOfPath(std::string_view path);

/// The DD folder of a DD library: its library folder, "\" and its DD file name without the
/// extension (a dot among the name's last five characters starts it). DD-specific files such as
/// the supported languages live there. Errors of `information` reach the caller.
std::string GetDDFolder(platform::hart::KernelInformation& information);

/// The icon file of a DD library's device type, as the device-type documents name it: the DD
/// folder's own "Device.Ico" when there is one, else the business-object library's "DevIcon.ico"
/// beside the template folder. Errors of `information` reach the caller.
std::string DeviceIconPath(platform::hart::KernelInformation& information);

/// The local calendar date of the file's last change as "yyyy-mm-dd"; nullopt when it cannot be
/// read. Never throws.
std::optional<std::string> FileDate(const std::filesystem::path& file);

} // namespace lib
