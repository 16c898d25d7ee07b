#include "Ctrl/monitor/EnhancedMetafile.h"

#include "Ctrl/PlatformNames.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cmath>

namespace ctrl::EnhancedMetafile {

namespace {

constexpr std::uint32_t kVersion = 0x00010000;
constexpr std::uint32_t kHeaderSize = 88;
constexpr std::uint32_t kStretchHeaderSize = 80;
constexpr std::uint32_t kBitmapInfoSize = 40;
constexpr std::uint32_t kEndSize = 20;
constexpr std::uint32_t kRgbColours = 0;        // DIB_RGB_COLORS
constexpr std::uint32_t kSourceCopy = 0xCC0020; // SRCCOPY
constexpr double kMillimetresPerInch = 25.4;

/// Little-endian fields, as the format stores every number.
class Writer {
public:
    explicit Writer(std::string& bytes) : m_bytes(bytes) {}
    void u32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void u16(std::uint16_t value) {
        m_bytes.push_back(static_cast<char>(value & 0xFF));
        m_bytes.push_back(static_cast<char>(value >> 8));
    }
    void rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        i32(left);
        i32(top);
        i32(right);
        i32(bottom);
    }

private:
    std::string& m_bytes;
};

} // namespace

ReferenceDevice screen() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary || primary->size().isEmpty())
        return {QSize(1024, 768), QSize(271, 203)};
    const QSize pixels = primary->size();
    const double dpiX = primary->logicalDotsPerInchX() > 0 ? primary->logicalDotsPerInchX() : 96;
    const double dpiY = primary->logicalDotsPerInchY() > 0 ? primary->logicalDotsPerInchY() : 96;
    return {pixels,
            QSize(static_cast<int>(std::lround(pixels.width() * kMillimetresPerInch / dpiX)),
                  static_cast<int>(std::lround(pixels.height() * kMillimetresPerInch / dpiY)))};
}

std::string fromPicture(const QImage& picture, QSize frame, const ReferenceDevice& device) {
    if (picture.isNull())
        throw ComError(E_INVALIDARG, "EnhancedMetafile", "no picture to put into a metafile");
    // Bottom-up rows of 24-bit BGR pixels, each padded to four bytes.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const auto width = static_cast<std::uint32_t>(rgb.width());
    const auto height = static_cast<std::uint32_t>(rgb.height());
    const std::uint32_t rowSize = (width * 3 + 3) / 4 * 4;
    const std::uint32_t bitsSize = rowSize * height;
    const std::uint32_t stretchSize = kStretchHeaderSize + kBitmapInfoSize + bitsSize;
    const std::uint32_t total = kHeaderSize + stretchSize + kEndSize;
    const auto right = static_cast<std::int32_t>(width) - 1;
    const auto bottom = static_cast<std::int32_t>(height) - 1;

    std::string bytes;
    bytes.reserve(total);
    Writer out(bytes);

    out.u32(kHeader);
    out.u32(kHeaderSize);
    out.rect(0, 0, right, bottom); // bounds, in device units
    out.rect(0, 0, frame.width(), frame.height());
    out.u32(kSignature);
    out.u32(kVersion);
    out.u32(total);
    out.u32(3); // records
    out.u16(1); // handles: the reserved first one only
    out.u16(0); // reserved
    out.u32(0); // no description
    out.u32(0);
    out.u32(0); // no palette
    out.i32(device.pixels.width());
    out.i32(device.pixels.height());
    out.i32(device.millimetres.width());
    out.i32(device.millimetres.height());

    out.u32(kStretchDIBits);
    out.u32(stretchSize);
    out.rect(0, 0, right, bottom);
    out.i32(0); // destination x, y
    out.i32(0);
    out.i32(0); // source x, y, width, height
    out.i32(0);
    out.u32(width);
    out.u32(height);
    out.u32(kStretchHeaderSize);
    out.u32(kBitmapInfoSize);
    out.u32(kStretchHeaderSize + kBitmapInfoSize);
    out.u32(bitsSize);
    out.u32(kRgbColours);
    out.u32(kSourceCopy);
    out.u32(width); // destination width, height
    out.u32(height);
    // BITMAPINFOHEADER
    out.u32(kBitmapInfoSize);
    out.u32(width);
    out.u32(height);
    out.u16(1);  // planes
    out.u16(24); // bits per pixel
    out.u32(0);  // no compression
    out.u32(bitsSize);
    out.u32(0); // resolution: none given
    out.u32(0);
    out.u32(0); // colours used, important
    out.u32(0);
    for (std::uint32_t row = height; row-- > 0;) {
        const uchar* line = rgb.constScanLine(static_cast<int>(row));
        for (std::uint32_t x = 0; x < width; ++x) {
            bytes.push_back(static_cast<char>(line[3 * x + 2]));
            bytes.push_back(static_cast<char>(line[3 * x + 1]));
            bytes.push_back(static_cast<char>(line[3 * x]));
        }
        bytes.append(rowSize - width * 3, '\0');
    }

    out.u32(kEndOfFile);
    out.u32(kEndSize);
    out.u32(0);  // no palette entries
    out.u32(16); // where they would start
    out.u32(kEndSize);
    return bytes;
}

} // namespace ctrl::EnhancedMetafile
