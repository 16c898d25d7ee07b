#include "platform/ui/Contrast.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

} // namespace

double Contrast::ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Contrast::readableOn(const QColor& ground, const QPalette& palette) {
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::Window, QPalette::Base}) {
        const QColor candidate = palette.color(role);
        if (ratio(candidate, ground) >= kReadable)
            return candidate;
    }
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return ratio(black, ground) >= ratio(white, ground) ? black : white;
}

QColor Contrast::distinctOn(const QColor& colour, const QColor& ground, double least) {
    if (ratio(colour, ground) >= least)
        return colour;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor target = ratio(white, ground) >= ratio(black, ground) ? white : black;
    const QColor from = colour.toRgb();
    constexpr int kSteps = 20;
    QColor mixed = target;
    for (int step = 1; step <= kSteps; ++step) {
        const double share = double(step) / kSteps;
        const auto mix = [&](int a, int b) { return int(a + (b - a) * share + 0.5); };
        mixed = QColor(mix(from.red(), target.red()), mix(from.green(), target.green()),
                       mix(from.blue(), target.blue()));
        if (ratio(mixed, ground) >= least)
            break;
    }
    return mixed;
}

bool Contrast::isDark(const QPalette& palette) {
    return luminance(palette.color(QPalette::Window)) <
           luminance(palette.color(QPalette::WindowText));
}

QColor Contrast::designGround(const QColor& design, const QPalette& palette,
                              QPalette::ColorRole role) {
    return isDark(palette) ? palette.color(role) : design;
}

} // namespace platform::ui
