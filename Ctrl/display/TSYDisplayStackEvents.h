#pragma once

#include <cstdint>

namespace ctrl {

/// The events of the display stack, for the view that listens to them, in their fixed order.
/// Pages are numbered from 1 (the bottom page) to the page count, items and buttons from 1 on
/// their page. A listener that raises is reported and the stack goes on.
class TSYDisplayStackEvents {
public:
    virtual ~TSYDisplayStackEvents() = default;

    /// The user clicked an action item (or pressed Space on it).
    virtual void ActionClick(std::int32_t page, std::int32_t item) = 0;
    /// An action item was laid out for the first time.
    virtual void ActionLayout(std::int32_t page, std::int32_t item) = 0;
    /// The user clicked a button of a page.
    virtual void ButtonClick(std::int32_t page, std::int32_t button) = 0;
    /// The keyboard focus went into an item; naming another item of the page moves it there.
    virtual void ItemGotFocus(std::int32_t& page, std::int32_t& item) = 0;
    /// A key went up in an item.
    virtual void ItemKeyUp(std::int32_t page, std::int32_t& item, std::int32_t key,
                           std::int32_t shift) = 0;
    /// The keyboard focus left an item.
    virtual void ItemLostFocus(std::int32_t page, std::int32_t item) = 0;
    /// The user chose entry `entry` (from 1) of an item's context menu.
    virtual void ItemMenuClick(std::int32_t page, std::int32_t item, std::int32_t entry) = 0;
    /// A key went down on a page; setting `key` to 0 keeps it from the item it was meant for.
    virtual void KeyDown(std::int32_t page, std::int16_t& key, std::int16_t& shift) = 0;
    /// A page became the top page again after the pages above it were closed.
    virtual void PageActivate(std::int32_t page) = 0;
    /// A page is about to close. Setting `Cancel` keeps it when the user closes it; pages the
    /// host cuts off close whatever the listener answers.
    virtual void PageClose(std::int32_t page, bool& Cancel) = 0;
    /// The user changed the value of a parameter item.
    virtual void ParameterChange(std::int32_t page, std::int32_t item) = 0;
    /// The user clicked into the value of a parameter item.
    virtual void ParameterClick(std::int32_t page, std::int32_t item) = 0;
    /// The user clicked the status icon of a parameter item.
    virtual void ParameterIcon2Click(std::int32_t page, std::int32_t item) = 0;
    /// A parameter item was laid out for the first time.
    virtual void ParameterLayout(std::int32_t page, std::int32_t item) = 0;
};

} // namespace ctrl
