#include "frame/WholeFile.h"

#include "platform/com/ComError.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace frame {

namespace {

[[noreturn]] void fileError(const std::filesystem::path& path, const std::string& problem) {
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                  "the file " + path.string() + " " + problem);
}

} // namespace

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fileError(path, "cannot be opened");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        fileError(path, "cannot be read");
    return content;
}

void replaceWholeFile(const std::filesystem::path& path, std::string_view content) {
    auto temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            fileError(path, "cannot be written");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        const auto reason = ec.message();
        std::filesystem::remove(temporary, ec);
        fileError(path, "cannot be replaced: " + reason);
    }
}

} // namespace frame
