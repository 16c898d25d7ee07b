/*
 * Couples the definition passed to the typed base with a list of elements, where position and DD
 * index are separate numbers, so a lookup by index goes through ItemByIndex.
 */
#pragma once

#include "platform/hart/DDArrayElementList.h"
#include "platform/hart/DDObject.h"

namespace platform::hart {

/// A DD array: its elements, each standing for another DD object.
class DDArray : public TypedDDObject<DDArray, DDObjectKind::Array> {
public:
    DDArray() = default;
    explicit DDArray(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    const DDArrayElementList& Elements() const noexcept { return m_elements; }
    DDArrayElementList& Elements() noexcept { return m_elements; }
    // Don't keep a pointer from ItemByIndex across this call.
    void SetElements(DDArrayElementList elements) { m_elements = std::move(elements); }

    bool operator==(const DDArray&) const = default;

private:
    DDArrayElementList m_elements;
};

} // namespace platform::hart
