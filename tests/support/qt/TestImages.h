#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <string>
#include <vector>

class QWidget;

namespace testsupport {

/// A picture of a widget indexed in the widget's own (logical) pixels, whatever the device
/// pixel ratio it was drawn at, so that a test reads the same coordinates on every screen.
/// A logical pixel's colour is the mean of the device pixels it covers: a line half a logical
/// pixel wide, or a picture scaled up from fewer pixels, shows as a blend rather than as its
/// colour, which is how a test notices it.
class LogicalImage {
public:
    LogicalImage() = default;
    /// `device` as drawn; its devicePixelRatio() tells how many device pixels a logical one is.
    explicit LogicalImage(QImage device);

    bool isNull() const { return m_device.isNull(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QSize size() const { return {m_width, m_height}; }
    QRect rect() const { return {0, 0, m_width, m_height}; }
    qreal ratio() const { return m_ratio; }
    /// The pixels as drawn.
    const QImage& device() const { return m_device; }

    /// The colour of the logical pixel at (x, y); an invalid colour outside the image.
    QColor pixelColor(int x, int y) const;
    QColor pixelColor(const QPoint& at) const { return pixelColor(at.x(), at.y()); }
    QRgb pixel(int x, int y) const { return pixelColor(x, y).rgb(); }
    QRgb pixel(const QPoint& at) const { return pixel(at.x(), at.y()); }

    /// The device pixels under the logical rectangle `area`.
    QRect deviceRect(const QRect& area) const;
    /// The part under `area` (clipped to the image), at the same ratio.
    LogicalImage copy(const QRect& area) const;

    /// Same size and the same device pixels.
    bool operator==(const LogicalImage& other) const { return m_device == other.m_device; }

private:
    QImage m_device;
    qreal m_ratio = 1;
    int m_width = 0;
    int m_height = 0;
};

/// Keeps `image` as a PNG file named `name` in the build folder's test-images folder for a
/// person to look at; runs with another look (scale factor, palette) keep theirs in a
/// sub-folder named after it, so that runs side by side do not overwrite each other.
void keepImage(const QImage& image, const std::string& name);

/// `widget` drawn at its screen's device pixel ratio, and kept as a PNG file named `name` as
/// keepImage() does.
LogicalImage renderWidget(QWidget& widget, const std::string& name);

/// The distinct colours of the device pixels under `area` of `image`: every colour that shows
/// there, at any ratio.
std::vector<QColor> coloursIn(const LogicalImage& image, const QRect& area);

/// The number of logical pixels of row `y` from column `x` on, that have `colour`, up to the
/// first one that has not.
int runOf(const LogicalImage& image, int x, int y, const QColor& colour);

/// Whether every device pixel under `area` (which must lie inside the image) has `colour`.
bool filledWith(const LogicalImage& image, const QRect& area, const QColor& colour);

/// The contrast ratio (1 to 21) between `ground` and the colour under `area` that stands out
/// from it the most: for an area holding text on that ground, how readable the text is. 1 when
/// the area holds nothing but the ground.
double contrastWithin(const LogicalImage& image, const QRect& area, const QColor& ground);

} // namespace testsupport
