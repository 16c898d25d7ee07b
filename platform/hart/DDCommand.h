/*
 * Keeps what a DD command declares next to one piece of run-time state, the recursion flag. Number
 * and operation are stored unchecked, while transactions and response codes can be filled in place
 * through the non-const accessors. The trace text starts with the definition's and adds the
 * command's own numbers.
 */
#pragma once

#include "platform/hart/DDObject.h"
#include "platform/hart/DDResponseCodeList.h"
#include "platform/hart/DDTransactionList.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// A DD command: its HART number, operation (0 read, 1 write, 2 command), transactions and the
/// response codes common to them.
class DDCommand : public TypedDDObject<DDCommand, DDObjectKind::Command> {
public:
    DDCommand() = default;
    explicit DDCommand(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    std::int16_t Number() const noexcept { return m_number; }
    void SetNumber(std::int16_t number) noexcept { m_number = number; }
    std::int32_t Operation() const noexcept { return m_operation; }
    void SetOperation(std::int32_t operation) noexcept { m_operation = operation; }
    const DDTransactionList& Transactions() const noexcept { return m_transactions; }
    DDTransactionList& Transactions() noexcept { return m_transactions; }
    void SetTransactions(DDTransactionList transactions) {
        m_transactions = std::move(transactions);
    }
    const DDResponseCodeList& ResponseCodes() const noexcept { return m_responseCodes; }
    DDResponseCodeList& ResponseCodes() noexcept { return m_responseCodes; }
    /// The attributes are being computed (kernel re-entry guard).
    bool InRecursion() const noexcept { return m_inRecursion; }
    // A plain flag without a nesting count: one call with false clears it, however often it was
    // set.
    void SetInRecursion(bool on) noexcept { m_inRecursion = on; }

    /// Name; from level 1 with the command number and operation.
    void AppendTraceText(std::string& out, std::int32_t level) const override {
        Definition().AppendTraceText(out, level);
        // Number 3 with operation 0 adds " Number: 3 Operation: 0" at level 1; at level 0 only the
        // definition's text is appended.
        if (level >= 1)
            out.append(" Number: ")
                .append(std::to_string(m_number))
                .append(" Operation: ")
                .append(std::to_string(m_operation));
    }

    // The recursion flag is compared too, so a command differs from its copy while only one has it
    // set.
    bool operator==(const DDCommand&) const = default;

private:
    std::int16_t m_number = 0;
    std::int32_t m_operation = 0;
    DDTransactionList m_transactions;
    DDResponseCodeList m_responseCodes;
    bool m_inRecursion = false;
};

} // namespace platform::hart
