#pragma once

#include "platform/hart/DDObjectRef.h"

#include <string>

namespace platform::hart {

/// One member of a DD collection: its member name and the object it stands for.
class DDCollectionMember {
public:
    DDCollectionMember() = default;
    DDCollectionMember(std::string name, DDObjectRef reference)
        : m_name(std::move(name)), m_reference(std::move(reference)) {}

    const std::string& Name() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const DDObjectRef& Reference() const noexcept { return m_reference; }
    void SetReference(DDObjectRef reference) { m_reference = std::move(reference); }

    bool operator==(const DDCollectionMember&) const = default;

private:
    std::string m_name;
    DDObjectRef m_reference;
};

} // namespace platform::hart
