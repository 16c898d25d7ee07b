#pragma once

#include <cstdint>

namespace ctrl {

/// The events of the single display, for the message box that listens to them. Items and
/// buttons are numbered from 1. A listener that raises is reported and the display goes on.
class TSYDisplayEvents {
public:
    virtual ~TSYDisplayEvents() = default;

    /// The user clicked an action item (or pressed Space on it).
    virtual void ActionClick(std::int32_t item) = 0;
    /// The user clicked a button.
    virtual void ButtonClick(std::int32_t button) = 0;
    /// A key went down in the display; setting `KeyCode` to 0 keeps it from the item it was
    /// meant for.
    virtual void KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) = 0;
    /// The user changed the value of a parameter item.
    virtual void ParameterChange(std::int32_t item) = 0;
    /// The input check of a parameter item came to another result (its InputCheckError).
    virtual void ParameterStatusChange(std::int32_t item) = 0;
};

} // namespace ctrl
