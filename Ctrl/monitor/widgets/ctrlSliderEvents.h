#pragma once

namespace ctrl {

/// The event of the slider, for its owner.
class ctrlSliderEvents {
public:
    virtual ~ctrlSliderEvents() = default;
    /// The user committed a typed or dragged value inside the shown range.
    virtual void ValueChanged(double Value) = 0;
};

} // namespace ctrl
