#pragma once

#include <QAbstractButton>
#include <QImage>

namespace ctrl {

/// A graphical command button: a raised face with a picture in its middle instead of a caption,
/// sunken while pressed, the picture greyed while disabled, a dotted frame while it has the
/// focus. Its look does not depend on the style, so that its pixels are the same everywhere.
class PictureButton final : public QAbstractButton {
public:
    PictureButton(const QImage& picture, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QImage m_disabledPicture;
};

} // namespace ctrl
