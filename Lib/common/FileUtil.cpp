#include "Lib/common/FileUtil.h"

#include "platform/hart/KernelInformation.h"
#include "platform/win/Files.h"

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

} // namespace lib
