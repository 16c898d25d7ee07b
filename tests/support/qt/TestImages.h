#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <string>
#include <vector>

class QWidget;

namespace testsupport {

/// Keeps `image` as a PNG file named `name` in the build folder's test-images folder for a
/// person to look at.
void keepImage(const QImage& image, const std::string& name);

/// `widget` drawn into an image, and kept as a PNG file named `name` in the build folder's
/// test-images folder for a person to look at.
QImage renderWidget(QWidget& widget, const std::string& name);

/// The distinct colours inside `area` of `image`.
std::vector<QColor> coloursIn(const QImage& image, const QRect& area);

/// The number of pixels of row `y` from column `x` on, that have `colour`, up to the first one
/// that has not.
int runOf(const QImage& image, int x, int y, const QColor& colour);

} // namespace testsupport
