/*
 * Keeps a menu's items and three flags beside the definition and texts of its base. The class
 * passes itself to TypedDDObject, which needs the concrete type to clone, move and compare whole
 * menus.
 */
#pragma once

#include "platform/hart/DDMenuItemList.h"
#include "platform/hart/DDObject.h"

namespace platform::hart {

/// A DD menu: its items, validity, read-only and review flags.
class DDMenu : public TypedDDObject<DDMenu, DDObjectKind::Menu> {
public:
    DDMenu() = default;
    explicit DDMenu(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    const DDMenuItemList& Items() const noexcept { return m_items; }
    DDMenuItemList& Items() noexcept { return m_items; }
    void SetItems(DDMenuItemList items) { m_items = std::move(items); }
    bool Valid() const noexcept { return m_valid; }
    void SetValid(bool valid) noexcept { m_valid = valid; }
    bool ReadOnly() const noexcept { return m_readOnly; }
    void SetReadOnly(bool readOnly) noexcept { m_readOnly = readOnly; }
    /// A review menu shows its variables read-only.
    bool Review() const noexcept { return m_review; }
    // Leaves m_readOnly as it is, so ReadOnly() can still answer false for a review menu.
    void SetReview(bool review) noexcept { m_review = review; }

    // Includes the base comparison, so definition, label and help count as well.
    bool operator==(const DDMenu&) const = default;

private:
    DDMenuItemList m_items;
    bool m_valid = true;
    bool m_readOnly = false;
    bool m_review = false;
};

} // namespace platform::hart
