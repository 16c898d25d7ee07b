#pragma once

#include "platform/hart/DDCollectionMember.h"
#include "platform/hart/DDObject.h"
#include "platform/hart/OneBasedList.h"

#include <algorithm>
#include <string>

namespace platform::hart {

/// A DD collection: named members, each standing for another DD object.
class DDCollection : public TypedDDObject<DDCollection, DDObjectKind::Collection> {
public:
    DDCollection() = default;
    explicit DDCollection(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    const OneBasedList<DDCollectionMember>& Members() const noexcept { return m_members; }
    OneBasedList<DDCollectionMember>& Members() noexcept { return m_members; }
    /// The member of exactly that name (case included), nullptr when there is none (a borrow).
    const DDCollectionMember* MemberByName(const std::string& name) const noexcept {
        const auto found = std::find_if(
            m_members.begin(), m_members.end(),
            [&name](const DDCollectionMember& member) { return member.Name() == name; });
        return found == m_members.end() ? nullptr : &*found;
    }

    bool operator==(const DDCollection&) const = default;

private:
    OneBasedList<DDCollectionMember> m_members;
};

} // namespace platform::hart
