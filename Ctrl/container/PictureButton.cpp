#include "Ctrl/container/PictureButton.h"

#include <QPainter>
#include <QPalette>

namespace ctrl {

namespace {

// The disabled look: every drawn pixel in the shadow colour, the transparent ones kept.
QImage greyed(const QImage& picture, const QColor& shadow) {
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (qAlpha(grey.pixel(x, y)) != 0)
                grey.setPixel(x, y, shadow.rgb());
    return grey;
}

} // namespace

PictureButton::PictureButton(const QImage& picture, QWidget* parent)
    : QAbstractButton(parent), m_picture(picture),
      m_disabledPicture(
          greyed(picture, palette().color(QPalette::Disabled, QPalette::ButtonText))) {
    setFocusPolicy(Qt::StrongFocus);
}

QSize PictureButton::sizeHint() const {
    return m_picture.size() + QSize(6, 6);
}

void PictureButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect face = rect();
    const QPalette& colours = palette();
    painter.fillRect(face, colours.color(QPalette::Button));
    const bool sunken = isDown() || isChecked();
    const QColor topLeft = colours.color(sunken ? QPalette::Dark : QPalette::Light);
    const QColor bottomRight = colours.color(sunken ? QPalette::Light : QPalette::Dark);
    painter.setPen(topLeft);
    painter.drawLine(face.topLeft(), face.topRight());
    painter.drawLine(face.topLeft(), face.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(face.bottomLeft(), face.bottomRight());
    painter.drawLine(face.topRight(), face.bottomRight());

    const QImage& picture = isEnabled() ? m_picture : m_disabledPicture;
    const int shift = sunken ? 1 : 0;
    painter.drawImage((width() - picture.width()) / 2 + shift,
                      (height() - picture.height()) / 2 + shift, picture);

    if (hasFocus()) {
        QPen dotted(colours.color(QPalette::ButtonText));
        dotted.setStyle(Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(face.adjusted(3, 3, -4, -4));
    }
}

} // namespace ctrl
