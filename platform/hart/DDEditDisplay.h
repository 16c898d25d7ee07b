/*
 * Keeps four separate lists beside the definition passed to the typed base: items to show, items
 * to edit, and the actions before and after the edit. The class itself runs no action and binds no
 * entry; callers fill and change the lists through the non-const accessors, as there are no
 * setters.
 */
#pragma once

#include "platform/hart/DDEditDisplayItem.h"
#include "platform/hart/DDObject.h"
#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/OneBasedList.h"

namespace platform::hart {

/// A DD edit display: items shown read-only, items edited, and the actions around the edit.
class DDEditDisplay : public TypedDDObject<DDEditDisplay, DDObjectKind::EditDisplay> {
public:
    DDEditDisplay() = default;
    explicit DDEditDisplay(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    const OneBasedList<DDEditDisplayItem>& DisplayItems() const noexcept { return m_displayItems; }
    OneBasedList<DDEditDisplayItem>& DisplayItems() noexcept { return m_displayItems; }
    const OneBasedList<DDEditDisplayItem>& EditItems() const noexcept { return m_editItems; }
    OneBasedList<DDEditDisplayItem>& EditItems() noexcept { return m_editItems; }
    const DDObjectCollection& PreEditActions() const noexcept { return m_preEditActions; }
    DDObjectCollection& PreEditActions() noexcept { return m_preEditActions; }
    const DDObjectCollection& PostEditActions() const noexcept { return m_postEditActions; }
    DDObjectCollection& PostEditActions() noexcept { return m_postEditActions; }

    // An item's bound entry is part of that item's equality, so binding one in a copy can make two
    // displays differ.
    bool operator==(const DDEditDisplay&) const = default;

private:
    OneBasedList<DDEditDisplayItem> m_displayItems;
    OneBasedList<DDEditDisplayItem> m_editItems;
    DDObjectCollection m_preEditActions;
    DDObjectCollection m_postEditActions;
};

} // namespace platform::hart
