/*
 * Keeps the two reference lists of the relation and a recursion flag; it stores this state but
 * does no refreshing itself. Callers fill both lists through the non-const getters, as there are
 * no setters for them.
 */
#pragma once

#include "platform/hart/DDObject.h"
#include "platform/hart/DDReferenceList.h"

namespace platform::hart {

/// A REFRESH relation: a change of a watched variable makes the updated variables stale.
class DDRefreshRelation : public TypedDDObject<DDRefreshRelation, DDObjectKind::RefreshRelation> {
public:
    DDRefreshRelation() = default;
    explicit DDRefreshRelation(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    const DDReferenceList& WatchedItems() const noexcept { return m_watchedItems; }
    DDReferenceList& WatchedItems() noexcept { return m_watchedItems; }
    const DDReferenceList& UpdatedItems() const noexcept { return m_updatedItems; }
    DDReferenceList& UpdatedItems() noexcept { return m_updatedItems; }
    bool InRecursion() const noexcept { return m_inRecursion; }
    void SetInRecursion(bool on) noexcept { m_inRecursion = on; }

    // The recursion flag takes part: a relation marked as in recursion differs from an otherwise
    // equal one, and copies carry the mark along.
    bool operator==(const DDRefreshRelation&) const = default;

private:
    DDReferenceList m_watchedItems;
    DDReferenceList m_updatedItems;
    bool m_inRecursion = false;
};

} // namespace platform::hart
