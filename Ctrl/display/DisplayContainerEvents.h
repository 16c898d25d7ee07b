#pragma once

#include <cstdint>

namespace ctrl {

class DisplayContainer;

/// What a page tells the control that shows it (the stack or the single display), which turns it
/// into its own events. Items and buttons are numbered from 1 on the page; `item` and `key`
/// arguments by reference may be changed by the owner's listener and are read back.
class DisplayContainerEvents {
public:
    virtual ~DisplayContainerEvents() = default;

    virtual void actionClick(DisplayContainer& page, std::int32_t item) = 0;
    /// An item is laid out for the first time; `action` tells an action item from a parameter.
    virtual void itemLayout(DisplayContainer& page, std::int32_t item, bool action) = 0;
    virtual void buttonClick(DisplayContainer& page, std::int32_t button) = 0;
    virtual void itemGotFocus(DisplayContainer& page, std::int32_t& item) = 0;
    virtual void itemKeyUp(DisplayContainer& page, std::int32_t& item, std::int32_t key,
                           std::int32_t shift) = 0;
    virtual void itemLostFocus(DisplayContainer& page, std::int32_t item) = 0;
    virtual void itemMenuClick(DisplayContainer& page, std::int32_t item, std::int32_t entry) = 0;
    /// A key went down on the page; setting `key` to 0 keeps it from the widget it was meant for.
    virtual void keyDown(DisplayContainer& page, std::int16_t& key, std::int16_t& shift) = 0;
    /// The user changed the value of a parameter item.
    virtual void parameterChange(DisplayContainer& page, std::int32_t item) = 0;
    virtual void parameterClick(DisplayContainer& page, std::int32_t item) = 0;
    virtual void parameterIcon2Click(DisplayContainer& page, std::int32_t item) = 0;
    /// The result of a parameter item's input check changed.
    virtual void parameterStatusChange(DisplayContainer& page, std::int32_t item) = 0;
    /// Caption, title style or kind of the page changed.
    virtual void pageChanged(DisplayContainer& page) = 0;
};

} // namespace ctrl
