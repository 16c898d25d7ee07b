#include "platform/ui/DrawnPicture.h"

#include <QApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <utility>

namespace platform::ui {

namespace {

/// Draws its picture for each request, at the size in device pixels that the request names.
class DrawingEngine final : public QIconEngine {
public:
    DrawingEngine(QSize size, DrawnPicture::Drawing draw) : m_size(size), m_draw(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatioF();
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        const QSizeF shown = picture.deviceIndependentSize();
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                                    rect.y() + (rect.height() - shown.height()) / 2),
                            picture);
    }

    /// Asked with a size in device pixels when the icon is shown on a screen of a higher ratio:
    /// the picture scaled to fit it, keeping its proportions.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        const QSize fitted = m_size.scaled(size, Qt::KeepAspectRatio);
        if (fitted.isEmpty())
            return {};
        const qreal scale = qreal(fitted.width()) / m_size.width();
        QPixmap picture(fitted);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.scale(scale, scale);
            m_draw(painter);
        }
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QApplication::palette();
            if (const QStyle* style = QApplication::style())
                picture = style->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        return m_size.width() <= size.width() && m_size.height() <= size.height()
                   ? m_size
                   : m_size.scaled(size, Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        return {m_size};
    }

    QIconEngine* clone() const override { return new DrawingEngine(m_size, m_draw); }
    QString key() const override { return QStringLiteral("DrawnPicture"); }

private:
    QSize m_size;
    DrawnPicture::Drawing m_draw;
};

} // namespace

QPixmap DrawnPicture::pixmap(QSize size, qreal ratio, const Drawing& draw) {
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter);
    return picture;
}

QIcon DrawnPicture::icon(QSize size, Drawing draw) {
    return QIcon(new DrawingEngine(size, std::move(draw)));
}

} // namespace platform::ui
