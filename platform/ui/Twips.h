#pragma once

class QWidget;

namespace platform::ui {

/// Twips (1/1440 inch), the unit in which classic forms and the container's settings measure,
/// against the pixels of the screen: 15 twips a pixel at 96 dots per inch. Converting to pixels
/// takes the nearest whole pixel.
class Twips {
public:
    static constexpr double kPerInch = 1440.0;
    static constexpr double kPerPoint = 20.0;

    /// Twips per pixel across and down, from the logical resolution of the primary screen; 15
    /// when there is no screen.
    static double perPixelX();
    static double perPixelY();

    static int toPixelsX(double twips);
    static int toPixelsY(double twips);
    static double fromPixelsX(int pixels) { return pixels * perPixelX(); }
    static double fromPixelsY(int pixels) { return pixels * perPixelY(); }
};

/// A placement in twips of the parent's client area.
struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const TwipsRect&) const = default;
};

/// Places `widget` at `rect`, each value taken to the nearest pixel (negative sizes count as 0),
/// and remembers `rect`: placementInTwips() then answers exactly these values for as long as the
/// widget keeps the pixel geometry they gave, so that a control moved by one twip reads back one
/// twip although it moved less than a pixel.
void placeInTwips(QWidget& widget, const TwipsRect& rect);

/// The widget's placement in twips: for each value the one placeInTwips() gave while its pixel
/// value is unchanged, otherwise the pixel value converted.
TwipsRect placementInTwips(const QWidget& widget);

} // namespace platform::ui
