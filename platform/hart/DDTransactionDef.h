#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDCommand.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::hart {

/// The command and transaction chosen for one execution. It holds its own copy of the command,
/// so the items bound for this execution belong to it alone. It travels inside a Variant as the
/// signal object of a finished asynchronous transaction, so it derives from IUnknown.
class DDTransactionDef : public virtual com::IUnknown {
public:
    DDTransactionDef() = default;
    DDTransactionDef(DDCommand command, std::int16_t transactionNumber)
        : m_command(std::move(command)), m_transactionNumber(transactionNumber) {}
    DDTransactionDef(const DDTransactionDef&) = default;
    DDTransactionDef(DDTransactionDef&&) = default;
    DDTransactionDef& operator=(const DDTransactionDef&) = default;
    DDTransactionDef& operator=(DDTransactionDef&&) = default;

    const DDCommand& Command() const noexcept { return m_command; }
    DDCommand& Command() noexcept { return m_command; }
    void SetCommand(DDCommand command) { m_command = std::move(command); }
    std::int16_t TransactionNumber() const noexcept { return m_transactionNumber; }
    void SetTransactionNumber(std::int16_t number) noexcept { m_transactionNumber = number; }

    /// The command's transaction with the chosen number; nullptr when the command has none.
    const DDTransaction* Transaction() const noexcept {
        return m_command.Transactions().ItemByNumber(m_transactionNumber);
    }
    DDTransaction* Transaction() {
        return m_command.Transactions().ItemByNumber(m_transactionNumber);
    }

    /// The transaction as its reply left it, before the reply's relations ran further commands
    /// that rebind its items to later values; nullptr until a reply was taken.
    const DDTransaction* Answered() const noexcept { return m_answered ? &*m_answered : nullptr; }
    /// Keeps the transaction as it stands now as the answered one (Answered()).
    void KeepAnswered() {
        if (const auto* transaction = Transaction())
            m_answered = *transaction;
    }
    /// Forgets the answered transaction: the request goes out again.
    void ForgetAnswered() noexcept { m_answered.reset(); }

    /// "<command trace text> Tno: <n>".
    std::string TraceText(std::int32_t level = 0) const {
        return m_command.TraceText(level) + " Tno: " + std::to_string(m_transactionNumber);
    }

    bool operator==(const DDTransactionDef& other) const {
        return m_command == other.m_command && m_transactionNumber == other.m_transactionNumber;
    }

private:
    DDCommand m_command;
    std::int16_t m_transactionNumber = 0;
    std::optional<DDTransaction> m_answered;
};

} // namespace platform::hart
