#include "Ctrl/monitor/widgets/ctrlIndicator.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/monitor/widgets/MarkerPictures.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/PropertyBag.h"

#include <QBuffer>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlIndicator::ProgID),
                                              platform::com::factoryOf<ctrlIndicator>());

constexpr int kDesignWidth = 39;
constexpr int kDesignHeight = 35;

/// The PNG text under which a picture drawn for a high-resolution screen keeps its ratio.
const QString kRatioKey = QStringLiteral("DevicePixelRatio");

/// A picture as PNG bytes, the form in which it is kept in a property bag.
Variant pictureBytes(const QImage& picture) {
    QImage saved = picture;
    if (picture.devicePixelRatio() != 1)
        saved.setText(kRatioKey, QString::number(picture.devicePixelRatio()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    saved.save(&buffer, "PNG");
    return Variant::bytes(std::vector<std::uint8_t>(png.begin(), png.end()));
}

/// The logical pixels of `picture` that show something: those with a device pixel of another
/// colour than `mask`.
QRegion opaqueRegion(const QImage& picture, QRgb mask) {
    const qreal ratio = picture.devicePixelRatio();
    const int width = static_cast<int>(std::ceil(picture.width() / ratio));
    const int height = static_cast<int>(std::ceil(picture.height() / ratio));
    QRegion region;
    for (int y = 0; y < height; ++y) {
        int runStart = -1;
        for (int x = 0; x <= width; ++x) {
            bool shows = false;
            for (int dy = int(y * ratio);
                 !shows && dy < std::min(int((y + 1) * ratio), picture.height()); ++dy)
                for (int dx = int(x * ratio);
                     !shows && dx < std::min(int((x + 1) * ratio), picture.width()); ++dx)
                    shows = (picture.pixel(dx, dy) & 0xFFFFFF) != (mask & 0xFFFFFF);
            if (shows && runStart < 0)
                runStart = x;
            if (!shows && runStart >= 0) {
                region += QRect(runStart, y, x - runStart, 1);
                runStart = -1;
            }
        }
    }
    return region;
}

} // namespace

ctrlIndicator::ctrlIndicator()
    : m_picture(MarkerPictures::marker(MarkerPictures::kYellow, /*plus=*/true,
                                       window()->devicePixelRatioF())),
      m_maskColor(MarkerPictures::kMaskColor) {
    window()->resize(kDesignWidth, kDesignHeight);
    applyMask();
}

ctrlIndicator::~ctrlIndicator() = default;

void ctrlIndicator::SetPicture(const QImage& value) {
    m_picture = value;
    applyMask();
}

void ctrlIndicator::SetMaskColor(std::int32_t value) {
    m_maskColor = value;
    applyMask();
}

void ctrlIndicator::applyMask() {
    QWidget* surface = window();
    if (!surface)
        return;
    // Only the picture's pixels of another colour than the mask colour belong to the control:
    // the rest neither hides what lies below nor takes the mouse. A window's mask is made of
    // whole logical pixels; where a picture drawn at a higher ratio fills one only in part, the
    // pixels of the mask colour are drawn see-through.
    const QRgb mask = OleColor::toQColor(m_maskColor).rgb();
    QImage opaque = m_picture.convertToFormat(QImage::Format_ARGB32);
    opaque.setDevicePixelRatio(m_picture.devicePixelRatio());
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x)
            if ((opaque.pixel(x, y) & 0xFFFFFF) == (mask & 0xFFFFFF))
                opaque.setPixel(x, y, qRgba(0, 0, 0, 0));
    m_shown = opaque;
    const QRegion region = m_picture.isNull() ? QRegion() : opaqueRegion(m_picture, mask);
    // An empty mask would mean "no mask at all"; a picture that is all mask colour shows
    // nothing, so the region is kept off the control instead.
    surface->setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
    surface->update();
}

void ctrlIndicator::onPaint(QPainter& painter) {
    painter.drawImage(QPoint(0, 0), m_shown);
}

void ctrlIndicator::onResize() {
    applyMask();
}

void ctrlIndicator::ReadProperties(const platform::com::PropertyBag& bag) {
    const Variant picture = bag.Read("Picture", Variant());
    if (!picture.isEmpty()) {
        const std::vector<std::uint8_t> bytes = picture.toBytes();
        QImage image;
        if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"))
            throw ComError(platform::com::E_FAIL, "ctrlIndicator",
                           "the property bag's picture is no PNG image");
        bool known = false;
        const double ratio = image.text(kRatioKey).toDouble(&known);
        if (known && ratio > 0)
            image.setDevicePixelRatio(ratio);
        SetPicture(image);
    }
    SetMaskColor(bag.Read("MaskColor", m_maskColor).toInt32());
}

void ctrlIndicator::WriteProperties(platform::com::PropertyBag& bag) const {
    bag.Write("Picture", pictureBytes(m_picture));
    bag.Write("MaskColor", m_maskColor);
}

} // namespace ctrl
