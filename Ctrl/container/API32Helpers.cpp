#include "Ctrl/container/API32Helpers.h"

#include "platform/com/CaseFold.h"
#include "platform/com/Guid.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/WindowHandles.h"
#include "platform/win/Files.h"

#include <QWidget>

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ctrl::API32Helpers {

namespace {

constexpr std::string_view kDocumentExtensions[] = {".html", ".htm", ".pdf", ".chm"};

bool isHelpDocument(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const std::string extension = path.extension().string();
    for (const std::string_view allowed : kDocumentExtensions)
        if (platform::com::equalsIgnoringCase(extension, allowed))
            return true;
    return false;
}

// The bytes of a GUID as the system keeps it in memory: the first three fields little-endian,
// the last eight bytes as they are.
std::array<std::uint8_t, 16> memoryLayout(const platform::com::Guid& guid) {
    const auto& t = guid.bytes();
    return {t[3], t[2], t[1],  t[0],  t[5],  t[4],  t[7],  t[6],
            t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]};
}

} // namespace

bool ShellOpen(std::string_view FileName) {
    bool opened = false;
    ignoreErrors([&] {
        const std::filesystem::path path(platform::win::toNativeSeparators(FileName));
        if (isHelpDocument(path))
            opened = platform::ui::UrlOpener::openLocalFile(std::filesystem::absolute(path));
    });
    return opened;
}

std::string CreateGuidString() {
    std::array<std::uint8_t, 16> bytes{};
    ignoreErrors([&] { bytes = memoryLayout(platform::com::Guid::create()); });
    std::string text;
    for (std::size_t group = 0; group < 4; ++group) {
        const std::uint32_t number =
            std::uint32_t{bytes[group * 4]} | std::uint32_t{bytes[group * 4 + 1]} << 8 |
            std::uint32_t{bytes[group * 4 + 2]} << 16 | std::uint32_t{bytes[group * 4 + 3]} << 24;
        char digits[9];
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(number));
        if (group > 0)
            text += '-';
        text += digits;
    }
    return text;
}

void SetTopMost(std::int32_t hWnd, const Variant& OnTop) {
    QWidget* window = platform::ui::WindowHandles::find(hWnd);
    if (!window || !window->isWindow())
        return;
    bool on = false;
    ignoreErrors([&] { on = !OnTop.isMissing() && OnTop.toInt32() == -1; });
    // Changing a window's flags hides it; a shown window is shown again at once.
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        window->show();
}

} // namespace ctrl::API32Helpers
