#include "Lib/common/FileUtil.h"

#include "Lib/common/LibraryInfo.h"
#include "Lib/common/xmlTools.h"
#include "platform/hart/KernelInformation.h"
#include "platform/win/Files.h"

#include <chrono>
#include <ctime>

namespace lib {

namespace {

std::size_t lastSeparator(std::string_view path) {
    const std::size_t backslash = path.rfind('\\');
    return backslash != std::string_view::npos ? backslash : path.rfind('/');
}

} // namespace

bool FileExists(std::string_view path) {
    return platform::win::fileExistsMatching(path);
}

std::string FileNameOfPath(std::string_view path) {
    const std::size_t at = lastSeparator(path);
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string DirectoryOfPath(std::string_view path) {
    const std::size_t at = lastSeparator(path);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string GetDDFolder(platform::hart::KernelInformation& information) {
    // Only an extension of up to four characters is cut: a dot further left is part of the name.
    std::string file = information.DDFileName();
    if (file.size() >= 5)
        if (const auto dot = file.find('.', file.size() - 5); dot != std::string::npos)
            file.resize(dot);
    return information.DDFolder() + "\\" + file;
}

std::string DeviceIconPath(platform::hart::KernelInformation& information) {
    // The folder, not the DD file's name, decides where the DD's own icon is, whatever dots the
    // folder's name holds.
    const auto own = platform::win::toNativeSeparators(GetDDFolder(information) + "\\Device.Ico");
    if (FileExists(own))
        return own;
    return (TemplateFolder().parent_path() / LibraryInfo::name() / "DevIcon.ico").string();
}

std::optional<std::string> FileDate(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return std::nullopt;
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text);
}

} // namespace lib
