#pragma once

#include "platform/hart/DDObject.h"
#include "platform/hart/DDWriteAsOneItem.h"
#include "platform/hart/OneBasedList.h"

namespace platform::hart {

/// A write-as-one relation: variables that are edited together and written in one go.
class DDWriteAsOne : public TypedDDObject<DDWriteAsOne, DDObjectKind::WriteAsOne> {
public:
    DDWriteAsOne() = default;
    explicit DDWriteAsOne(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    const OneBasedList<DDWriteAsOneItem>& Items() const noexcept { return m_items; }
    OneBasedList<DDWriteAsOneItem>& Items() noexcept { return m_items; }
    /// An edit of the relation is in progress.
    bool Open() const noexcept { return m_open; }
    void SetOpen(bool open) noexcept { m_open = open; }
    /// Every member has been checked: the relation is complete and may be written.
    bool AllChecked() const noexcept { return m_allChecked; }
    void SetAllChecked(bool allChecked) noexcept { m_allChecked = allChecked; }
    /// Marks every bound member variable checked (or not).
    void SetChecked(bool checked) {
        for (auto& item : m_items)
            if (item.Variable())
                item.Variable()->SetChecked(checked);
    }

    bool operator==(const DDWriteAsOne&) const = default;

private:
    OneBasedList<DDWriteAsOneItem> m_items;
    bool m_open = false;
    bool m_allChecked = false;
};

} // namespace platform::hart
