#pragma once

#include <cstdint>
#include <string>

namespace ctrl {

/// The events of the slider button, for the slider that owns it. Mouse events carry the mouse
/// buttons (1 left, 2 right, 4 middle), the shift keys (1 shift, 2 control, 4 alt) and the
/// position in the button's pixels.
class ctrlSliderButtonEvents {
public:
    virtual ~ctrlSliderButtonEvents() = default;
    /// A changed text is committed.
    virtual void ValueChange(const std::string& text) = 0;
    virtual void MouseDown(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
    virtual void MouseMove(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
    virtual void MouseUp(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
    /// Asks whether a changed text is acceptable; `bCorrect` arrives false.
    virtual void ValidateValue(const std::string& text, bool& bCorrect) = 0;
};

} // namespace ctrl
