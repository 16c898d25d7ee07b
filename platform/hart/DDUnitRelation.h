/*
 * Stores which variable gives the unit and which ones follow it, plus a flag for callers; it
 * converts no values itself.
 */
#pragma once

#include "platform/hart/DDObject.h"
#include "platform/hart/DDReferenceList.h"

namespace platform::hart {

/// A UNIT relation: the dependent variables take their unit from the unit variable.
class DDUnitRelation : public TypedDDObject<DDUnitRelation, DDObjectKind::UnitRelation> {
public:
    DDUnitRelation() = default;
    explicit DDUnitRelation(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    const DDObjectRef& UnitVariable() const noexcept { return m_unitVariable; }
    void SetUnitVariable(DDObjectRef reference) { m_unitVariable = std::move(reference); }
    const DDReferenceList& DependentItems() const noexcept { return m_dependentItems; }
    DDReferenceList& DependentItems() noexcept { return m_dependentItems; }
    // Nothing in this class sets or tests the flag: once a caller turns it on, it stays on until a
    // caller clears it.
    bool InRecursion() const noexcept { return m_inRecursion; }
    void SetInRecursion(bool on) noexcept { m_inRecursion = on; }

    // The flag counts too: relations with equal references differ while only one has it set.
    bool operator==(const DDUnitRelation&) const = default;

private:
    DDObjectRef m_unitVariable;
    DDReferenceList m_dependentItems;
    bool m_inRecursion = false;
};

} // namespace platform::hart
