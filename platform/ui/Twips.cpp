#include "platform/ui/Twips.h"

#include <QGuiApplication>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

constexpr double kDefaultPerPixel = 15.0;
constexpr const char* kTwipsProperty = "tsy.twips";
constexpr const char* kPixelsProperty = "tsy.twipsPixels";

double perPixel(double dotsPerInch) {
    return dotsPerInch > 0 ? Twips::kPerInch / dotsPerInch : kDefaultPerPixel;
}

int nearestPixel(double twips, double twipsPerPixel) {
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

} // namespace

double Twips::perPixelX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? perPixel(screen->logicalDotsPerInchX()) : kDefaultPerPixel;
}

double Twips::perPixelY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? perPixel(screen->logicalDotsPerInchY()) : kDefaultPerPixel;
}

int Twips::toPixelsX(double twips) {
    return nearestPixel(twips, perPixelX());
}

int Twips::toPixelsY(double twips) {
    return nearestPixel(twips, perPixelY());
}

void placeInTwips(QWidget& widget, const TwipsRect& wanted) {
    TwipsRect rect = wanted;
    rect.width = std::max(0.0, rect.width);
    rect.height = std::max(0.0, rect.height);
    const QRect pixels(Twips::toPixelsX(rect.left), Twips::toPixelsY(rect.top),
                       Twips::toPixelsX(rect.width), Twips::toPixelsY(rect.height));
    widget.setProperty(kTwipsProperty, QRectF(rect.left, rect.top, rect.width, rect.height));
    widget.setProperty(kPixelsProperty, pixels);
    widget.setGeometry(pixels);
}

TwipsRect placementInTwips(const QWidget& widget) {
    const QRect now = widget.geometry();
    TwipsRect placement{Twips::fromPixelsX(now.x()), Twips::fromPixelsY(now.y()),
                        Twips::fromPixelsX(now.width()), Twips::fromPixelsY(now.height())};
    const QVariant twips = widget.property(kTwipsProperty);
    const QVariant pixels = widget.property(kPixelsProperty);
    if (!twips.isValid() || !pixels.isValid())
        return placement;
    const QRectF given = twips.toRectF();
    const QRect gave = pixels.toRect();
    if (now.x() == gave.x())
        placement.left = given.x();
    if (now.y() == gave.y())
        placement.top = given.y();
    if (now.width() == gave.width())
        placement.width = given.width();
    if (now.height() == gave.height())
        placement.height = given.height();
    return placement;
}

} // namespace platform::ui
