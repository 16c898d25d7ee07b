#pragma once

#include "Ctrl/PlatformNames.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMenu;

namespace ctrl {

class DisplayContainer;

/// One item of a page: a row that shows a DD object, either an action item (DisplayTextItem) or
/// a parameter item (DisplayItemPart). Its key is also its name. The page's item collection
/// creates it and its page owns it; a removed item is hidden at once and deleted when control
/// returns to the event loop, so that an item whose own event removes it stays usable until
/// that event has ended.
///
/// Keys, clicks, context-menu choices and focus changes inside the row reach the page, which
/// raises them as the owner's events with the item's number.
class DisplayItem : public QWidget {
public:
    ~DisplayItem() override;

    /// The item's key.
    std::string Name() const;
    /// The page the item is on.
    DisplayContainer& Parent() const { return m_page; }
    /// Whatever the host keeps with the item (a DD object's database entry, a text, a code).
    const Variant& Tag() const { return m_tag; }
    void SetTag(Variant tag) { m_tag = std::move(tag); }
    /// State bits of the item's action, the host's; bit kActionRunning is the item's own and is
    /// set while the host handles a click on an action item.
    std::int32_t ActionState() const { return m_actionState; }
    void SetActionState(std::int32_t state) { m_actionState = state; }
    static constexpr std::int32_t kActionRunning = 0x100;
    /// The kind given when the item was added.
    std::int32_t Kind() const { return m_kind; }
    /// The item's own visibility flag, whatever its page shows; a hidden item takes no room.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }

    /// The text the item shows: an action item's caption, a parameter item's label.
    virtual std::string Caption() const = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    /// Gives the item's editor or button the keyboard focus.
    void SetFocus();

    /// Adds an entry to the item's context menu; choosing it raises ItemMenuClick with the
    /// entry's number (from 1).
    void AddMenuItem(std::string_view text);
    const std::vector<std::string>& MenuItems() const { return m_menuItems; }

    /// The window handle of the item.
    std::int32_t hWnd();

    /// Whether this is an action item.
    virtual bool isAction() const = 0;
    /// Whether the page has laid the item out once and told its owner.
    bool laidOut() const { return m_laidOut; }
    void setLaidOut() { m_laidOut = true; }

protected:
    DisplayItem(DisplayContainer& page, std::string_view key, std::int32_t kind, QWidget* parent);

    /// The widget that takes the focus.
    virtual QWidget* focusTarget() const = 0;
    /// Passes the keys, context-menu requests and (for `reportPress`) mouse presses of `widget`
    /// to the page.
    void watch(QWidget& widget, bool reportPress);

private:
    bool inputEvent(QObject& watched, QEvent& event, bool reportPress);
    void showMenu(const QPoint& globalPosition);

    DisplayContainer& m_page;
    Variant m_tag;
    std::int32_t m_actionState = 0;
    std::int32_t m_kind;
    std::vector<std::string> m_menuItems;
    bool m_laidOut = false;
    bool m_visible = true;
    /// False once the item is being destroyed; the filters of its children watch it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ctrl
