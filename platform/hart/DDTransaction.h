/*
 * Groups a transaction's number with its item lists and response codes. DDTransactionDef finds a
 * transaction by its number and can keep a copy of it as the answered one, so the class has to
 * stay copyable as a whole.
 */
#pragma once

#include "platform/hart/DDDataItemList.h"
#include "platform/hart/DDResponseCodeList.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// One transaction of a DD command: its number, request and reply items and response codes.
class DDTransaction {
public:
    DDTransaction() = default;
    // Explicit, so that a bare number does not silently turn into a transaction without items.
    explicit DDTransaction(std::int16_t number) : m_number(number) {}

    std::int16_t Number() const noexcept { return m_number; }
    void SetNumber(std::int16_t number) noexcept { m_number = number; }
    const DDDataItemList& RequestItems() const noexcept { return m_requestItems; }
    DDDataItemList& RequestItems() noexcept { return m_requestItems; }
    void SetRequestItems(DDDataItemList items) { m_requestItems = std::move(items); }
    const DDDataItemList& ReplyItems() const noexcept { return m_replyItems; }
    DDDataItemList& ReplyItems() noexcept { return m_replyItems; }
    void SetReplyItems(DDDataItemList items) { m_replyItems = std::move(items); }
    const DDResponseCodeList& ResponseCodes() const noexcept { return m_responseCodes; }
    // Codes are filled in through this reference, as there is no setter. Adding a code that is
    // already listed replaces its entry.
    DDResponseCodeList& ResponseCodes() noexcept { return m_responseCodes; }

    /// "Transaction <n>"; from level 1 with the item counts.
    std::string TraceText(std::int32_t level = 0) const;

    // Equal numbers are not enough: both item lists and the response codes must match too.
    bool operator==(const DDTransaction&) const = default;

private:
    std::int16_t m_number = 0;
    DDDataItemList m_requestItems;
    DDDataItemList m_replyItems;
    DDResponseCodeList m_responseCodes;
};

} // namespace platform::hart
