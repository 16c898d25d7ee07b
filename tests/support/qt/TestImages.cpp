#include "tests/support/qt/TestImages.h"

#include "platform/ui/Contrast.h"

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

/// The device pixels from `logical` on, up to where the next logical pixel begins; at least one.
std::pair<int, int> deviceSpan(int logical, qreal ratio) {
    const int first = static_cast<int>(std::lround(logical * ratio));
    const int next = static_cast<int>(std::lround((logical + 1) * ratio));
    return {first, std::max(next, first + 1)};
}

/// The folder of this run's images: the look a run was given (scale factor, palette) names a
/// sub-folder of its own.
QString imageFolder() {
    QString look;
    if (const QByteArray scale = qgetenv("QT_SCALE_FACTOR"); !scale.isEmpty() && scale != "1")
        look += "scale" + QString::fromLatin1(scale);
    if (const QByteArray palette = qgetenv("TSY_TEST_PALETTE"); !palette.isEmpty())
        look += (look.isEmpty() ? "" : "-") + QString::fromLatin1(palette);
    const QString base = QStringLiteral(TSY_TEST_IMAGE_DIR);
    return look.isEmpty() ? base : base + "/" + look;
}

} // namespace

LogicalImage::LogicalImage(QImage device)
    : m_device(device.convertToFormat(QImage::Format_RGB32)),
      m_ratio(device.devicePixelRatio() > 0 ? device.devicePixelRatio() : 1),
      m_width(static_cast<int>(std::lround(device.width() / m_ratio))),
      m_height(static_cast<int>(std::lround(device.height() / m_ratio))) {}

QColor LogicalImage::pixelColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {};
    const auto [left, right] = deviceSpan(x, m_ratio);
    const auto [top, bottom] = deviceSpan(y, m_ratio);
    long red = 0, green = 0, blue = 0, count = 0;
    for (int dy = top; dy < std::min(bottom, m_device.height()); ++dy)
        for (int dx = left; dx < std::min(right, m_device.width()); ++dx) {
            const QRgb rgb = m_device.pixel(dx, dy);
            red += qRed(rgb);
            green += qGreen(rgb);
            blue += qBlue(rgb);
            ++count;
        }
    if (count == 0)
        return {};
    const auto mean = [count](long sum) { return static_cast<int>((sum + count / 2) / count); };
    return QColor(mean(red), mean(green), mean(blue));
}

QRect LogicalImage::deviceRect(const QRect& area) const {
    const QRect inside = area.intersected(rect());
    if (inside.isEmpty())
        return {};
    const int left = deviceSpan(inside.left(), m_ratio).first;
    const int top = deviceSpan(inside.top(), m_ratio).first;
    const int right = deviceSpan(inside.right(), m_ratio).second;
    const int bottom = deviceSpan(inside.bottom(), m_ratio).second;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(m_device.rect());
}

LogicalImage LogicalImage::copy(const QRect& area) const {
    QImage part = m_device.copy(deviceRect(area));
    part.setDevicePixelRatio(m_ratio);
    return LogicalImage(part);
}

void keepImage(const QImage& image, const std::string& name) {
    const QString folder = imageFolder();
    QDir().mkpath(folder);
    image.save(folder + "/" + QString::fromStdString(name) + ".png");
}

LogicalImage renderWidget(QWidget& widget, const std::string& name) {
    // grab() draws at the ratio of the widget's screen and says so in the pixmap.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    keepImage(image, name);
    return LogicalImage(image);
}

std::vector<QColor> coloursIn(const LogicalImage& image, const QRect& area) {
    std::vector<QColor> colours;
    const QRect pixels = image.deviceRect(area);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor colour = image.device().pixelColor(x, y);
            if (std::find(colours.begin(), colours.end(), colour) == colours.end())
                colours.push_back(colour);
        }
    return colours;
}

int runOf(const LogicalImage& image, int x, int y, const QColor& colour) {
    int count = 0;
    while (x + count < image.width() && image.pixelColor(x + count, y) == colour)
        ++count;
    return count;
}

bool filledWith(const LogicalImage& image, const QRect& area, const QColor& colour) {
    if (!image.rect().contains(area))
        return false;
    const QRect pixels = image.deviceRect(area);
    const QRgb wanted = colour.rgb();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (image.device().pixel(x, y) != wanted)
                return false;
    return true;
}

double contrastWithin(const LogicalImage& image, const QRect& area, const QColor& ground) {
    const QRect pixels = image.deviceRect(area);
    double best = 1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            best = std::max(best,
                            platform::ui::Contrast::ratio(image.device().pixelColor(x, y), ground));
    return best;
}

} // namespace testsupport
