/*
 * Turns one array command of the optimisation file into a transaction the kernel can run for a
 * single array element. Initialize stores the names and moves the entry from Empty to Named; the
 * first Find call then resolves them through the kernel and keeps a map from element name to index
 * plus the read and write flags. Later calls only look the element up, write its index to the
 * worker database and fetch the command again. Problems met on the way are recorded in the entry
 * and traced by FindCommand just before it returns.
 */
#include "Lib/database/COptCommandData.h"

#include "platform/hart/DDArray.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <limits>
#include <optional>

namespace lib {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;

namespace {} // namespace

void COptCommandData::Initialize(const std::string& strCommand, std::int32_t lTransNo,
                                 const std::string& strArray, const std::string& strArrayIndex) {
    // This test comes before the range check, so an entry that already has names ignores even an
    // invalid transaction number.
    if (m_state != Empty)
        return;
    // Checked before a member is assigned, so a throw leaves the entry Empty and it can still be
    // named. 32767 passes and 32768 raises; the cast below would otherwise store a different
    // number.
    if (lTransNo < std::numeric_limits<std::int16_t>::min() ||
        lTransNo > std::numeric_limits<std::int16_t>::max())
        throw ComError(kOverflow, "COptCommandData",
                       "transaction number " + std::to_string(lTransNo) + " is out of range");
    m_command = DDObjectRef(strCommand, DDObjectKind::Command);
    m_transactionNumber = static_cast<std::int16_t>(lTransNo);
    m_array = DDObjectRef(strArray, DDObjectKind::Array);
    m_indexVariable = DDObjectRef(strArrayIndex, DDObjectKind::Variable);
    m_state = Named;
}

std::shared_ptr<DDTransactionDef>
COptCommandData::FindReadCommand(platform::hart::IDDComponents& Comps,
                                 const DDObjectRef& Definition) {
    return FindCommand(Comps, Definition, /*forWrite=*/false);
}

std::shared_ptr<DDTransactionDef>
COptCommandData::FindWriteCommand(platform::hart::IDDComponents& Comps,
                                  const DDObjectRef& Definition) {
    return FindCommand(Comps, Definition, /*forWrite=*/true);
}

std::shared_ptr<DDTransactionDef> COptCommandData::FindCommand(platform::hart::IDDComponents& Comps,
                                                               const DDObjectRef& Definition,
                                                               bool forWrite) {
    // Cleared on each call so that a problem is traced only by the call that met it, while
    // m_message keeps the last text. An Unusable entry therefore stays silent afterwards.
    m_reportFlag = false;
    if (m_state == Named)
        Resolve(Comps);
    std::shared_ptr<DDTransactionDef> found;
    // An Empty entry also ends here with nullptr. A command that is neither a read nor a write has
    // both flags False and answers neither direction.
    if (m_state == Resolved && (forWrite ? m_writeCommand : m_readCommand))
        found = BuildTransaction(Comps, Definition);
    if (m_reportFlag) {
        // The kernel goes on with its own command search whatever happens here, so a trace
        // that cannot be written is no reason to fail it.
        ignoreErrors([&] {
            Comps.DDGUI()->TraceObject()->TraceText(platform::hart::kTraceError,
                                                    "Command Optimization: " + m_message);
        });
    }
    return found;
}

void COptCommandData::Resolve(platform::hart::IDDComponents& Comps) {
    m_elements.clear();
    std::optional<platform::hart::DDArray> array;
    std::optional<platform::hart::DDCommand> command;
    std::optional<platform::hart::DDVariable> indexVariable;
    ignoreErrors([&] {
        // The direct kernel: a guard would report a name the DD does not know to the user.
        const auto kernel = Comps.DDKernel();
        if (!kernel)
            return;
        // Each lookup is guarded on its own: a failure leaves just that optional empty, and the
        // test below treats it like a missing kernel.
        ignoreErrors([&] { array = kernel->GetArray(m_array); });
        ignoreErrors([&] { command = kernel->GetCommand(m_command); });
        ignoreErrors([&] { indexVariable = kernel->GetVariable(m_indexVariable); });
    });
    if (!array || !command || !indexVariable) {
        // Unusable for good: the DD does not change its names while the set lives.
        reportProblem("Wrong Identifiers: Identifiers not found or referencing the wrong type");
        m_state = Unusable;
        return;
    }
    for (const auto& element : array->Elements()) {
        const std::string& name = element.Reference().Name();
        // An object listed twice keeps its first index: with the same name at 3 and then 7, the
        // map holds 3.
        if (!m_elements.contains(name))
            m_elements.add(element.Index(), name);
    }
    m_readCommand = command->Operation() == platform::hart::kOperationRead;
    m_writeCommand = command->Operation() == platform::hart::kOperationWrite;
    m_state = Resolved;
}

std::shared_ptr<DDTransactionDef>
COptCommandData::BuildTransaction(platform::hart::IDDComponents& Comps,
                                  const DDObjectRef& Definition) {
    const std::int16_t* elementIndex = m_elements.find(Definition.Name());
    // Not being an element is an ordinary answer, so nothing is traced and the index variable
    // stays untouched.
    if (!elementIndex)
        return nullptr;
    try {
        const auto workerDB = Comps.DDWorkerDB();
        if (!workerDB)
            throw ComError(E_POINTER, "COptCommandData",
                           "the component set has no worker database");
        // The command's request carries the index: it must hold the element's index before
        // the kernel builds the frame. It keeps the value whatever follows.
        workerDB->WriteValue(m_indexVariable, Variant(static_cast<std::int32_t>(*elementIndex)));

        // Declared outside the inner try so that the transaction is still held while `chosen`,
        // obtained from it, is read below.
        std::shared_ptr<DDTransactionDef> transaction;
        const platform::hart::DDTransaction* chosen = nullptr;
        try {
            const auto kernel = Comps.DDKernel();
            std::optional<platform::hart::DDCommand> command;
            if (kernel)
                command = kernel->GetCommand(m_command);
            if (command) {
                transaction =
                    std::make_shared<DDTransactionDef>(std::move(*command), m_transactionNumber);
                chosen = transaction->Transaction();
            }
        } catch (const std::exception&) {
            // A failed fetch is reported as a missing transaction, whereas a failed index write
            // reaches the outer handler and is traced with its own description.
            chosen = nullptr;
        }
        if (!chosen) {
            reportProblem("Referenced Transaction not found");
            return nullptr;
        }

        // A read delivers the variable in the reply, a write sends it in the request. FindCommand
        // comes here only with the matching flag set, so not reading means writing.
        const auto& items = m_readCommand ? chosen->ReplyItems() : chosen->RequestItems();
        // The file names array and command separately, so only this search shows that the
        // transaction really carries the element.
        for (const auto& item : items) {
            if (item.Kind() == platform::hart::DDDataItemKind::Reference && item.Reference() &&
                item.Reference()->Compare(Definition))
                return transaction;
        }
        reportProblem("Transaction found, but searched variable not part of the operation");
        return nullptr;
    } catch (const std::exception&) {
        reportProblem(currentError().description());
        return nullptr;
    }
}

// Only records the problem. Each path that reports ends the search, so one message per call is
// enough.
void COptCommandData::reportProblem(std::string message) {
    m_message = std::move(message);
    m_reportFlag = true;
}

} // namespace lib
