#pragma once

#include "platform/com/Variant.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"

#include <cstdint>
#include <optional>

namespace platform::hart {

/// One request or reply item of a transaction: a variable reference (with the variable bound to
/// it for one execution) or a constant, with its mask and the INFO and INDEX qualifiers.
class DDDataItem {
public:
    DDDataItem() = default;
    /// A variable item.
    explicit DDDataItem(DDObjectRef reference)
        : m_kind(DDDataItemKind::Reference), m_reference(std::move(reference)) {}
    /// A constant item.
    explicit DDDataItem(com::Variant constantValue)
        : m_kind(DDDataItemKind::Constant), m_constantValue(std::move(constantValue)) {}

    DDDataItemKind Kind() const noexcept { return m_kind; }
    void SetKind(DDDataItemKind kind) noexcept { m_kind = kind; }
    /// The variable a reference item names; none for a constant.
    const std::optional<DDObjectRef>& Reference() const noexcept { return m_reference; }
    void SetReference(std::optional<DDObjectRef> reference) { m_reference = std::move(reference); }
    /// The variable bound to the item for one execution; none until bound.
    const std::optional<DDVariable>& Variable() const noexcept { return m_variable; }
    std::optional<DDVariable>& Variable() noexcept { return m_variable; }
    void SetVariable(std::optional<DDVariable> variable) { m_variable = std::move(variable); }
    const com::Variant& ConstantValue() const noexcept { return m_constantValue; }
    void SetConstantValue(com::Variant value) { m_constantValue = std::move(value); }
    /// Bit mask of a masked field; 0 = the item is no masked field.
    std::int32_t Mask() const noexcept { return m_mask; }
    void SetMask(std::int32_t mask) noexcept { m_mask = mask; }
    /// INFO: the value belongs to this transaction only (not read before, not stored after).
    bool Info() const noexcept { return m_info; }
    void SetInfo(bool info) noexcept { m_info = info; }
    /// INDEX: the item carries an array index.
    bool Index() const noexcept { return m_index; }
    void SetIndex(bool index) noexcept { m_index = index; }

    bool operator==(const DDDataItem&) const = default;

private:
    DDDataItemKind m_kind = DDDataItemKind::Constant;
    std::optional<DDObjectRef> m_reference;
    std::optional<DDVariable> m_variable;
    com::Variant m_constantValue;
    std::int32_t m_mask = 0;
    bool m_info = false;
    bool m_index = false;
};

} // namespace platform::hart
