#pragma once

namespace ctrl {

/// The event of the bar graph, for its owner.
class ctrlBarGraphEvents {
public:
    virtual ~ctrlBarGraphEvents() = default;
    /// The user set a new value with the slider.
    virtual void SliderValueChange(double& newValue) = 0;
};

} // namespace ctrl
