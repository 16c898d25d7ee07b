#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/com/Collection.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDTransactionDef.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {
class IDDComponents;
} // namespace platform::hart

namespace lib {

class COptCommandData;

/// The array-command list of a DD in file order: what the optimisation file's reader hands to
/// the kernel, which asks the entries in this order.
using OptCommandList = platform::com::Collection<std::shared_ptr<COptCommandData>>;

/// One array command of the optimisation file: for the elements of a DD array, the command and
/// transaction that read or write one element once an index variable holds that element's
/// index. The entry is matched against the DD only when the kernel first asks it; an entry whose
/// names do not fit the DD is traced once and answers none from then on.
class COptCommandData {
public:
    enum State : std::int32_t { Empty = 0, Named = 1, Resolved = 2, Unusable = 3 };

    /// Names the entry (command, transaction, array and index variable); only an empty entry
    /// takes the names. A transaction number outside 16 bits raises overflow.
    void Initialize(const std::string& strCommand, std::int32_t lTransNo,
                    const std::string& strArray, const std::string& strArrayIndex);

    /// The read transaction for `Definition` when it is an element of the entry's array and the
    /// command reads; nullptr otherwise. Writes the element's index into the index variable
    /// first. Never raises: problems are traced on the set's GUI bridge.
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindReadCommand(platform::hart::IDDComponents& Comps,
                    const platform::hart::DDObjectRef& Definition);
    /// The same for a command that writes.
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindWriteCommand(platform::hart::IDDComponents& Comps,
                     const platform::hart::DDObjectRef& Definition);

    State CurrentState() const noexcept { return m_state; }
    const platform::hart::DDObjectRef& Command() const noexcept { return m_command; }
    std::int16_t TransactionNumber() const noexcept { return m_transactionNumber; }
    const platform::hart::DDObjectRef& Array() const noexcept { return m_array; }
    const platform::hart::DDObjectRef& IndexVariable() const noexcept { return m_indexVariable; }
    bool IsReadCommand() const noexcept { return m_readCommand; }
    bool IsWriteCommand() const noexcept { return m_writeCommand; }
    /// The last problem found; empty while there was none.
    const std::string& Message() const noexcept { return m_message; }

private:
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindCommand(platform::hart::IDDComponents& Comps, const platform::hart::DDObjectRef& Definition,
                bool forWrite);
    void Resolve(platform::hart::IDDComponents& Comps);
    std::shared_ptr<platform::hart::DDTransactionDef>
    BuildTransaction(platform::hart::IDDComponents& Comps,
                     const platform::hart::DDObjectRef& Definition);
    void reportProblem(std::string message);

    State m_state = Empty;
    platform::hart::DDObjectRef m_command;
    std::int16_t m_transactionNumber = 0;
    platform::hart::DDObjectRef m_array;
    platform::hart::DDObjectRef m_indexVariable;
    /// Element index by the DD name of the element's object.
    platform::com::Collection<std::int16_t> m_elements;
    bool m_readCommand = false;
    bool m_writeCommand = false;
    std::string m_message;
    bool m_reportFlag = false;
};

} // namespace lib
