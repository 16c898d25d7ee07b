#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/ui/Control.h"

#include <QImage>

#include <cstdint>
#include <string_view>

namespace platform::com {
class PropertyBag;
}

namespace ctrl {

/// A small picture of which one colour is see-through, so that a marker of any outline can lie
/// over other controls: the see-through pixels, and the whole control beyond the picture, show
/// what lies below and let the mouse through to it. The bar graph creates four of them by ProgID
/// as its markers. At creation a yellow marker with a plus sign on the red mask colour, in a
/// control of 39 x 35 pixels.
class ctrlIndicator final : public platform::ui::Control {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlIndicator";

    ctrlIndicator();
    ~ctrlIndicator() override;

    /// The picture, drawn unscaled at the top-left corner (in logical pixels: a picture drawn
    /// for a high-resolution screen says so by its devicePixelRatio()); it is also the mask
    /// picture.
    QImage Picture() const { return m_picture; }
    void SetPicture(const QImage& value);
    /// The see-through colour, 0x00BBGGRR.
    std::int32_t MaskColor() const { return m_maskColor; }
    void SetMaskColor(std::int32_t value);

    /// Restores "Picture" and "MaskColor" from `bag`; a missing entry keeps the current one.
    void ReadProperties(const platform::com::PropertyBag& bag);
    /// Saves both, always.
    void WriteProperties(platform::com::PropertyBag& bag) const;

protected:
    void onPaint(QPainter& painter) override;
    void onResize() override;

private:
    void applyMask();

    QImage m_picture;
    QImage m_shown; // the picture with its mask colour see-through
    std::int32_t m_maskColor;
};

} // namespace ctrl
