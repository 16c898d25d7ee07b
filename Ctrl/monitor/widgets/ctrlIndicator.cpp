#include "Ctrl/monitor/widgets/ctrlIndicator.h"

#include "Ctrl/chart/OleColor.h"
#include "Ctrl/monitor/widgets/MarkerPictures.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/PropertyBag.h"

#include <QBitmap>
#include <QBuffer>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <string>
#include <vector>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlIndicator::ProgID),
                                              platform::com::factoryOf<ctrlIndicator>());

constexpr int kDesignWidth = 39;
constexpr int kDesignHeight = 35;

/// A picture as PNG bytes, the form in which it is kept in a property bag.
Variant pictureBytes(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return Variant::bytes(std::vector<std::uint8_t>(png.begin(), png.end()));
}

} // namespace

ctrlIndicator::ctrlIndicator()
    : m_picture(MarkerPictures::marker(MarkerPictures::kYellow, /*plus=*/true)),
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
    // the rest neither hides what lies below nor takes the mouse.
    const QImage opaque = m_picture.convertToFormat(QImage::Format_RGB32);
    QRegion region;
    if (!opaque.isNull()) {
        const QBitmap mask = QBitmap::fromImage(
            opaque.createMaskFromColor(OleColor::toQColor(m_maskColor).rgb(), Qt::MaskInColor));
        region = QRegion(mask);
    }
    // An empty mask would mean "no mask at all"; a picture that is all mask colour shows
    // nothing, so the region is kept off the control instead.
    surface->setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
    surface->update();
}

void ctrlIndicator::onPaint(QPainter& painter) {
    painter.drawImage(0, 0, m_picture);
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
        SetPicture(image);
    }
    SetMaskColor(bag.Read("MaskColor", m_maskColor).toInt32());
}

void ctrlIndicator::WriteProperties(platform::com::PropertyBag& bag) const {
    bag.Write("Picture", pictureBytes(m_picture));
    bag.Write("MaskColor", m_maskColor);
}

} // namespace ctrl
