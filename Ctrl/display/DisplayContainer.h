#pragma once

#include "Ctrl/PlatformNames.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QScrollArea;

namespace ctrl {

class DisplayButton;
class DisplayButtons;
class DisplayContainerEvents;
class DisplayItem;
class DisplayItems;
class DisplayTooltip;

/// One page of display items: parameter items and action items in a scrolling area, and a row
/// of buttons below them. The stack or the single display that created it owns it and hears its
/// events (DisplayContainerEvents). A page that its owner has let go raises nothing more.
///
/// Items are laid out in the order of the item collection, in `Columns` columns; the labels and
/// units of the parameter items line up in columns of their own.
class DisplayContainer final : public QWidget {
public:
    /// A page of `key` whose events go to `owner`. `kind` 0 is a menu page; any other kind a
    /// dialog page, whose lower pages stay out of reach until it is closed.
    DisplayContainer(std::string_view key, std::string_view caption, std::int32_t kind,
                     DisplayContainerEvents* owner, QWidget* parent);
    ~DisplayContainer() override;

    /// The page's key.
    std::string Name() const;
    std::string Caption() const { return m_caption; }
    void SetCaption(std::string_view caption);
    std::int32_t Kind() const { return m_kind; }
    /// Whatever the host keeps with the page (the DD menu or edit display it shows).
    const Variant& ExtraData() const { return m_extraData; }
    void SetExtraData(Variant data) { m_extraData = std::move(data); }
    DisplayItems& Items() const { return *m_items; }
    DisplayButtons& Buttons() const { return *m_buttons; }
    /// Whether the page shows its items and buttons; the stack decides which page is on top.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    /// While False the page is not drawn; True draws what changed meanwhile.
    bool Redraw() const { return updatesEnabled(); }
    void SetRedraw(bool redraw) { setUpdatesEnabled(redraw); }
    /// 0: the stack shows no title line above this page; 1: a title line with the captions of
    /// the pages from the bottom one to this one, each lower one a link back to it.
    std::int32_t TitleStyle() const { return m_titleStyle; }
    void SetTitleStyle(std::int32_t style);

    /// Lays the page out: items as wide as the page (`fitWidth`) or as wide as they need, in
    /// `columns` columns (at least 1), with a vertical scroll bar when they do not fit
    /// (`scroll`), labels `labelWidth` centimetres wide (0: as wide as the widest label). Items
    /// laid out for the first time are reported (ActionLayout, ParameterLayout).
    void Layout(bool fitWidth, std::int32_t columns, bool scroll, double labelWidth);
    /// Lays the page out again with the settings of the last Layout, after items were shown,
    /// hidden or changed; `flags` is not used. The work is done once control returns to the
    /// event loop, however many items asked for it meanwhile, so that updating every item of a
    /// long page costs one layout; Layout() does it at once.
    void ReLayout(std::int32_t flags);

    /// Gives item `index` the keyboard focus; ComError kSubscriptOutOfRange (9) when there is
    /// none.
    void SetItemFocus(std::int32_t index);
    /// With `focusedOnly` the number of the item that has the keyboard focus now (while a key
    /// that went down in an item is handled, that item: it has the focus of its window even
    /// where the application has no active window), else of the item that had it last
    /// (ActiveItem); 0 when there is none.
    std::int32_t GetActiveItem(bool focusedOnly) const;
    /// The number of the item that had the keyboard focus last; 0 when none or removed.
    std::int32_t ActiveItem() const;

    /// The page's tooltip window, emptied and shown for item `item` (0: the page) in `style`
    /// (DisplayTooltip bits; for example 9: below the item, closing at the next key or click,
    /// at most as high as the page). kSubscriptOutOfRange for an item that is not there.
    DisplayTooltip& DisplayToolTip(std::int32_t item, std::int32_t style);

    /// The window handle of the page.
    std::int32_t hWnd();

    /// The owner lets the page go: no event is raised any more.
    void detach() { m_owner = nullptr; }

    // Reports of the page's items and buttons.

    /// A key went down in `item`, or on a button or the page (nullptr); true when the owner's
    /// listener took it.
    bool keyPressed(QKeyEvent& event, DisplayItem* item = nullptr);
    /// A key went up in `item`: reported when it went down on this page. The release of a key
    /// pressed elsewhere (in a dialog that closed on it, handing the focus back) is no key the
    /// user pressed here.
    void keyReleasedIn(DisplayItem& item, QKeyEvent& event);
    void pressedIn(DisplayItem& item);
    void menuChosenIn(DisplayItem& item, std::int32_t entry);
    void actionClickedIn(DisplayItem& item);
    void icon2ClickedIn(DisplayItem& item);
    void parameterEditedIn(DisplayItem& item, bool statusChanged);
    void statusChangedIn(DisplayItem& item);
    void buttonClickedOn(DisplayButton& button);
    /// Items were added or removed: the page is laid out again when control returns to the
    /// event loop (or by the next Layout).
    void itemsChanged();
    /// Passes the key presses of `widget` to the owner as KeyDown.
    void watchKeys(QWidget& widget);
    /// watchKeys() for a button of the page's row, whose row shows only while a button does.
    void watchButton(QWidget& button);
    /// The size a parameter row whose widgets are not made yet takes (that of a made one).
    QSize unbuiltRowHint() const { return m_unbuiltRowHint; }

private:
    void arrange();
    void showButtonBar();
    void scheduleArrange(bool report);
    void reportNewItems();
    void buildShownRows();
    void focusChanged(QWidget* previous, QWidget* now);
    DisplayItem* itemOf(QWidget* widget) const;
    std::int32_t indexOf(const DisplayItem* item) const;

    std::string m_caption;
    std::int32_t m_kind;
    Variant m_extraData;
    std::int32_t m_titleStyle = 1;
    DisplayContainerEvents* m_owner;

    bool m_fitWidth = true;
    std::int32_t m_columns = 1;
    bool m_scrolls = true;
    double m_labelWidth = 0;

    bool m_visible = true;
    bool m_arrangePending = false;
    bool m_reportPending = false;
    QSize m_unbuiltRowHint;
    bool m_buildingRows = false;
    QScrollArea* m_scroll;
    QWidget* m_area;
    QWidget* m_buttonBar;
    QGridLayout* m_grid;
    QHBoxLayout* m_buttonRow;
    std::unique_ptr<DisplayItems> m_items;
    std::unique_ptr<DisplayButtons> m_buttons;
    QMetaObject::Connection m_focusWatch;
    QPointer<DisplayItem> m_activeItem;
    /// The keys that went down on the page and are not up yet.
    std::set<int> m_keysDown;
    /// The item a key went down in, while the key is handled.
    QPointer<DisplayItem> m_keyItem;
    QPointer<DisplayTooltip> m_tooltip;
};

} // namespace ctrl
