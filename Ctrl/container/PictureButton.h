#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QToolButton>

#include <functional>

namespace ctrl {

/// A graphical command button: the style's button with a picture instead of a caption. The
/// picture is drawn for the button's face colour and again whenever the palette changes, so
/// that it stands out from the face in light and dark palettes alike, and at the device pixel
/// ratio of the screen; the style greys it while the button is disabled.
class PictureButton final : public QToolButton {
public:
    /// Makes the button's picture for a face of the given colour.
    using Picture = std::function<QIcon(const QColor& face)>;

    PictureButton(Picture picture, QWidget* parent);
    /// A button showing a fixed image, whatever the face.
    PictureButton(const QImage& picture, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawPicture();

    Picture m_picture;
};

} // namespace ctrl
