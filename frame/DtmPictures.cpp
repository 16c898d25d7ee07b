/*
 * Tells the pictures a DTM run left in a folder from the files of others, and has them removed.
 * The name is judged first, because that needs no file to be opened; a file that passes goes to
 * removeIfLeftBehind(), which is given the check of the bitmap header as the test of its content.
 * Both tests are strict: one differing character or header field is enough to keep the file.
 */
#include "frame/DtmPictures.h"

#include "frame/WholeFile.h"

#include <array>
#include <cctype>
#include <string>
#include <system_error>

namespace frame {

namespace {

constexpr std::string_view kPrefix = "TSY";
constexpr std::string_view kExtension = ".BMP";
constexpr std::size_t kUniqueDigits = 8;

/// A bitmap's file header and the information header that follows it.
constexpr std::size_t kHeaderSize = 54;
constexpr std::uint32_t kInformationSize = 40;
/// The resolution of each picture, across and down, in pixels a metre: the DTM draws its pictures
/// offscreen, at 96 dots an inch.
constexpr std::uint32_t kResolution = 3780;

// Bitmap numbers are little-endian: the bytes 36 00 00 00 read as 54. Each byte is widened to
// unsigned before its shift, so that a top byte of 0x80 or more stays clear of an int's sign bit.
std::uint32_t u32At(const std::array<unsigned char, kHeaderSize>& header, std::size_t at) {
    return static_cast<std::uint32_t>(header[at]) |
           static_cast<std::uint32_t>(header[at + 1]) << 8 |
           static_cast<std::uint32_t>(header[at + 2]) << 16 |
           static_cast<std::uint32_t>(header[at + 3]) << 24;
}

std::uint16_t u16At(const std::array<unsigned char, kHeaderSize>& header, std::size_t at) {
    return static_cast<std::uint16_t>(header[at] | header[at + 1] << 8);
}

} // namespace

bool isDtmPictureName(std::string_view name) {
    // The exact length, 3 + 8 + 4 = 15, comes first: it keeps prefix, digits and extension from
    // overlapping and makes the substr() below cover exactly the eight digits.
    if (name.size() != kPrefix.size() + kUniqueDigits + kExtension.size() ||
        !name.starts_with(kPrefix) || !name.ends_with(kExtension))
        return false;
    for (const char c : name.substr(kPrefix.size(), kUniqueDigits))
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F'))
            return false;
    return true;
}

bool holdsDtmPictureSignature(int descriptor, std::uintmax_t size) {
    std::array<unsigned char, kHeaderSize> header{};
    if (!readAt(descriptor, header.data(), header.size(), 0))
        return false;
    // Read as signed, since a bitmap may carry a negative height for rows stored top-down; such a
    // file is refused here, as is a zero size.
    const auto width = static_cast<std::int32_t>(u32At(header, 18));
    const auto height = static_cast<std::int32_t>(u32At(header, 22));
    if (header[0] != 'B' || header[1] != 'M' || width <= 0 || height <= 0)
        return false;
    // Bottom-up rows of three bytes a pixel, each padded to four bytes.
    const auto pixels =
        (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4 * static_cast<std::uint64_t>(height);
    // The sum is formed in 64 bits, so a huge width or height cannot wrap round to a matching
    // 32-bit size. For 5 by 2 pixels a row takes 15 bytes, padded to 16, so pixels is 32 and
    // declared must be 86; a file of 60 bytes still passes as cut short, one of 87 does not.
    const std::uint64_t declared = u32At(header, 2);
    return declared == kHeaderSize + pixels && size <= declared && u32At(header, 6) == 0 &&
           u32At(header, 10) == kHeaderSize && u32At(header, 14) == kInformationSize &&
           u16At(header, 26) == 1 && u16At(header, 28) == 24 && u32At(header, 30) == 0 &&
           u32At(header, 34) == pixels && u32At(header, 38) == kResolution &&
           u32At(header, 42) == kResolution && u32At(header, 46) == 0 && u32At(header, 50) == 0;
}

std::size_t removeDtmPicturesLeftBehind(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    // A folder that cannot be opened or read further sets ec, which ends the loop; what was
    // removed until then is still counted.
    for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end;
         entry.increment(ec))
        if (isDtmPictureName(entry->path().filename().string()))
            removed += removeIfLeftBehind(entry->path(), holdsDtmPictureSignature);
    return removed;
}

} // namespace frame
