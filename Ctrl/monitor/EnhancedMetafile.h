#pragma once

#include <QSize>

#include <cstdint>
#include <string>

class QImage;

/// The few records of an enhanced metafile that carry one picture: the header, one stretched
/// device-independent bitmap and the end record. Readers scale the picture into the frame.
namespace ctrl::EnhancedMetafile {

/// Record types, as every reader knows them.
inline constexpr std::uint32_t kHeader = 1;
inline constexpr std::uint32_t kEndOfFile = 14;
inline constexpr std::uint32_t kStretchDIBits = 81;
/// The signature " EMF" in the header.
inline constexpr std::uint32_t kSignature = 0x464D4520;

/// The device a metafile is made for: its size in pixels and in millimetres.
struct ReferenceDevice {
    QSize pixels;
    QSize millimetres;
};

/// The primary screen, the reference device of metafiles made for the screen; a 1024 x 768
/// screen at 96 dots per inch when there is none.
ReferenceDevice screen();

/// A metafile whose frame is (0, 0, `frame`) in 0.01 mm and whose drawing is `picture` at
/// (0, 0) in its own size, for `device`. A null picture raises ComError E_INVALIDARG.
std::string fromPicture(const QImage& picture, QSize frame, const ReferenceDevice& device);

} // namespace ctrl::EnhancedMetafile
