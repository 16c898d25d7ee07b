#pragma once

#include "Ctrl/PlatformNames.h"

#include <QPointer>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace ctrl {

class DisplayContainer;
class DisplayItem;
class DisplayItemPart;
class DisplayTextItem;

/// The items of one page, numbered from 1 in the order they stand on the page. Keys are unique
/// on a page and compare without regard to case. Owned by its page.
class DisplayItems {
public:
    DisplayItems(DisplayContainer& page, QWidget& area);
    DisplayItems(const DisplayItems&) = delete;
    DisplayItems& operator=(const DisplayItems&) = delete;

    /// Adds an action item of `kind` (0 sub-menu, 1 method, 2 edit display) so that it becomes
    /// item `position`; 0 (or a position past the end) appends it. ComError kDuplicateKey (457)
    /// for a key the page has, kInvalidProcedureCall (5) for a negative position.
    DisplayTextItem& AddActionItem(std::string_view key, std::int32_t kind,
                                   std::int32_t position = 0);
    /// Adds a parameter item as above. `kind` 4 shows label, value, unit and status icon; 2 the
    /// same for a page that is one message (the hosts give the kind they use, the row is the
    /// same).
    DisplayItemPart& AddParameterItem(std::string_view key, std::int32_t kind,
                                      std::int32_t position = 0);

    /// Removes item `index`; ComError kSubscriptOutOfRange (9) when there is none.
    void Remove(std::int32_t index);
    /// Removes the item of that key; kSubscriptOutOfRange when there is none.
    void Remove(std::string_view key);
    /// Removes every item.
    void Clear();

    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    /// Item `index` (from 1); kSubscriptOutOfRange when there is none.
    DisplayItem& Item(std::int32_t index) const;
    /// The item of that key; kSubscriptOutOfRange when there is none.
    DisplayItem& Item(std::string_view key) const;
    /// The number of the item of that key, or of `item`; 0 when it is not on the page.
    std::int32_t IndexOf(std::string_view key) const;
    std::int32_t IndexOf(const DisplayItem& item) const;

    /// The items in their order, for enumeration.
    std::vector<DisplayItem*> items() const;
    /// The items whose keys begin with `prefix` (compared with regard to case), in no particular
    /// order; found through the page's key index, so that a page of many items answers quickly.
    std::vector<DisplayItem*> withPrefix(std::string_view prefix) const;

private:
    template <class T> T& add(std::string_view key, std::int32_t kind, std::int32_t position);
    void removeAt(std::size_t offset);

    DisplayContainer& m_page;
    QPointer<QWidget> m_area;
    std::vector<QPointer<DisplayItem>> m_items;
    /// The items by their keys with case folded, for the duplicate test and prefix searches.
    std::map<std::string, QPointer<DisplayItem>, std::less<>> m_byKey;
};

} // namespace ctrl
