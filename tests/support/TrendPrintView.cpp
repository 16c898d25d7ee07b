#include "tests/support/TrendPrintView.h"

#include "platform/com/Variant.h"
#include "platform/win/Files.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>

namespace testsupport {

namespace {

constexpr std::int32_t kLargestSide = 4096;

std::optional<std::int32_t> side(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > kLargestSide)
        return std::nullopt;
    return value;
}

void putLittleEndian(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A white 24-bit Windows bitmap of `width` x `height` pixels.
std::string whiteBitmap(std::int32_t width, std::int32_t height) {
    const auto rowSize = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
    const auto pixelBytes = rowSize * static_cast<std::uint32_t>(height);
    constexpr std::uint32_t kHeaders = 14 + 40;
    std::string bytes = "BM";
    putLittleEndian(bytes, kHeaders + pixelBytes, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, kHeaders, 4);
    putLittleEndian(bytes, 40, 4);
    putLittleEndian(bytes, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(bytes, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(bytes, 1, 2);  // planes
    putLittleEndian(bytes, 24, 2); // bits per pixel
    putLittleEndian(bytes, 0, 4);  // no compression
    putLittleEndian(bytes, pixelBytes, 4);
    putLittleEndian(bytes, 2835, 4); // 72 dpi
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, 0, 4);
    bytes.append(pixelBytes, '\xFF');
    return bytes;
}

} // namespace

TrendPrintView::TrendPrintView(std::ostream& messages) : ConsoleView(messages, nullptr, "en") {}

TrendPrintView::~TrendPrintView() {
    for (const auto& picture : m_pictures)
        platform::win::deleteFile(picture);
}

bool TrendPrintView::DoPrint(const std::string& FunctionID, const std::string& PrintType,
                             platform::com::Variant& PrintResult) {
    m_printIds.push_back(FunctionID);
    const std::string_view type(PrintType);
    const auto first = type.find(',');
    const auto second = first == std::string_view::npos ? first : type.find(',', first + 1);
    if (second == std::string_view::npos || type.find(',', second + 1) != std::string_view::npos)
        return false;
    const auto kind = type.substr(0, first);
    const auto width = side(type.substr(first + 1, second - first - 1));
    const auto height = side(type.substr(second + 1));
    if ((kind != "BMP" && kind != "bmp") || !width || !height)
        return false;
    const auto picture = platform::win::createTempFile("TSY", ".BMP");
    m_pictures.push_back(picture);
    const auto bytes = whiteBitmap(*width, *height);
    std::ofstream file(picture, std::ios::binary | std::ios::trunc);
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return false;
    PrintResult = platform::com::Variant(picture.string());
    return true;
}

} // namespace testsupport
