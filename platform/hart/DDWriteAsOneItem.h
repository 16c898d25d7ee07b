#pragma once

#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"

#include <optional>

namespace platform::hart {

/// One member of a write-as-one relation: the variable it names and the copy bound to it.
class DDWriteAsOneItem {
public:
    DDWriteAsOneItem() = default;
    explicit DDWriteAsOneItem(DDObjectRef reference) : m_reference(std::move(reference)) {}

    const DDObjectRef& Reference() const noexcept { return m_reference; }
    void SetReference(DDObjectRef reference) { m_reference = std::move(reference); }
    const std::optional<DDVariable>& Variable() const noexcept { return m_variable; }
    std::optional<DDVariable>& Variable() noexcept { return m_variable; }
    void SetVariable(std::optional<DDVariable> variable) { m_variable = std::move(variable); }

    bool operator==(const DDWriteAsOneItem&) const = default;

private:
    DDObjectRef m_reference;
    std::optional<DDVariable> m_variable;
};

} // namespace platform::hart
