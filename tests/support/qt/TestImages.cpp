#include "tests/support/qt/TestImages.h"

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace testsupport {

void keepImage(const QImage& image, const std::string& name) {
    const QString folder = QStringLiteral(TSY_TEST_IMAGE_DIR);
    QDir().mkpath(folder);
    image.save(folder + "/" + QString::fromStdString(name) + ".png");
}

QImage renderWidget(QWidget& widget, const std::string& name) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    keepImage(image, name);
    return image;
}

std::vector<QColor> coloursIn(const QImage& image, const QRect& area) {
    std::vector<QColor> colours;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (std::find(colours.begin(), colours.end(), colour) == colours.end())
                colours.push_back(colour);
        }
    return colours;
}

int runOf(const QImage& image, int x, int y, const QColor& colour) {
    int count = 0;
    while (x + count < image.width() && image.pixelColor(x + count, y) == colour)
        ++count;
    return count;
}

} // namespace testsupport
