#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>

/// The 13 x 13 marker pictures of the bar graph and the indicator, drawn in code: a triangle
/// pointing down, with a plus or a minus sign, on the red see-through ground (0x0000FF).
namespace ctrl::MarkerPictures {

inline constexpr int kSize = 13;
/// The see-through ground, as 0x00BBGGRR and as a colour.
inline constexpr std::int32_t kMaskColor = 0x0000FF;
inline const QColor kGround(255, 0, 0);
inline const QColor kCyan(0, 255, 255);
inline const QColor kYellow(255, 255, 0);

/// A marker of `fill` with a plus sign (`plus`) or a minus sign, drawn at `ratio` device pixels
/// per logical one (its devicePixelRatio()); every pixel is the ground, black or `fill`.
QImage marker(const QColor& fill, bool plus, qreal ratio = 1);

} // namespace ctrl::MarkerPictures
