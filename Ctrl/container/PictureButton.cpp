#include "Ctrl/container/PictureButton.h"

#include <QEvent>
#include <QPalette>
#include <QPixmap>

#include <utility>

namespace ctrl {

PictureButton::PictureButton(Picture picture, QWidget* parent)
    : QToolButton(parent), m_picture(std::move(picture)) {
    setFocusPolicy(Qt::StrongFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    drawPicture();
}

PictureButton::PictureButton(const QImage& picture, QWidget* parent)
    : PictureButton([icon = QIcon(QPixmap::fromImage(picture))](const QColor&) { return icon; },
                    parent) {}

void PictureButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        drawPicture();
}

void PictureButton::drawPicture() {
    const QIcon icon = m_picture(palette().color(QPalette::Button));
    const QList<QSize> sizes = icon.availableSizes();
    if (!sizes.isEmpty())
        setIconSize(sizes.front());
    setIcon(icon);
}

} // namespace ctrl
