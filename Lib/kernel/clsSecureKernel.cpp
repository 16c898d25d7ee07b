/*
 * Forwards kernel calls through trapped(), except that the three asynchronous ones are queued with
 * their argument while holdsCallsBack() is true. DoBufferedActions, which clsEntranceObj calls
 * once the entrance counter is down to zero, sends the queued calls through the same members again
 * in arrival order. The validity queries are answered from what GetVariable and GetMethod return.
 */
#include "Lib/kernel/clsSecureKernel.h"

#include "platform/com/ClassRegistry.h"

#include <utility>

namespace lib {

using platform::hart::DDObjectRef;
using platform::hart::DDTransactionDef;
using platform::hart::IDDKernel;

namespace {

const platform::com::ClassRegistration kRegistration(std::string(clsSecureKernel::ProgID),
                                                     platform::com::factoryOf<clsSecureKernel>());

} // namespace

void clsSecureKernel::SetDataModel(const std::shared_ptr<platform::hart::IDDDataModel>& Model) {
    trapped([&](IDDKernel& kernel) { kernel.SetDataModel(Model); });
}

std::shared_ptr<platform::hart::IDDDataModel> clsSecureKernel::DataModel() {
    return trapped([](IDDKernel& kernel) { return kernel.DataModel(); });
}

void clsSecureKernel::AsyncReadVariable(const DDObjectRef& Def) {
    if (holdsCallsBack()) {
        // The entry keeps its own DDObjectRef, since the caller's may be gone by the time of the
        // replay.
        m_pendingCalls.push_back({PendingMember::AsyncReadVariable, Def});
        return;
    }
    trapped([&](IDDKernel& kernel) { kernel.AsyncReadVariable(Def); });
}

void clsSecureKernel::AsyncExecuteCommandStart(const std::shared_ptr<DDTransactionDef>& Trans) {
    if (holdsCallsBack()) {
        // The queue shares the transaction rather than copying it, so changes made to it before
        // the replay are seen then.
        m_pendingCalls.push_back({PendingMember::AsyncExecuteCommandStart, Trans});
        return;
    }
    trapped([&](IDDKernel& kernel) { kernel.AsyncExecuteCommandStart(Trans); });
}

void clsSecureKernel::AsyncExecuteCommandEnd(const std::shared_ptr<DDTransactionDef>& Trans) {
    if (holdsCallsBack()) {
        m_pendingCalls.push_back({PendingMember::AsyncExecuteCommandEnd, Trans});
        return;
    }
    trapped([&](IDDKernel& kernel) { kernel.AsyncExecuteCommandEnd(Trans); });
}

void clsSecureKernel::DoBufferedActions() noexcept {
    // The queue is taken aside first: a replayed call may be queued again, and must land in the
    // new queue rather than in the one being walked.
    std::vector<PendingCall> calls;
    calls.swap(m_pendingCalls);
    // One ignoreErrors spans the whole walk: an error leaving a replayed call ends it, and later
    // entries go with the local queue.
    ignoreErrors([&] {
        for (auto& call : calls) {
            // The tag tells which type the argument holds; std::get throws when the two disagree,
            // so a new member needs a matching case.
            switch (call.member) {
            case PendingMember::AsyncExecuteCommandEnd:
                AsyncExecuteCommandEnd(std::get<std::shared_ptr<DDTransactionDef>>(call.argument));
                break;
            case PendingMember::AsyncExecuteCommandStart:
                AsyncExecuteCommandStart(
                    std::get<std::shared_ptr<DDTransactionDef>>(call.argument));
                break;
            case PendingMember::AsyncReadVariable:
                AsyncReadVariable(std::get<DDObjectRef>(call.argument));
                break;
            }
        }
    });
}

std::optional<platform::hart::DDVariable>
clsSecureKernel::CalculateVariableType(const DDObjectRef& Definition) {
    return GetVariable(Definition);
}

bool clsSecureKernel::GetVariableValidity(const DDObjectRef& Definition) {
    const auto variable = GetVariable(Definition);
    // No variable counts as not valid, and the test must come before Valid() is asked.
    return variable && variable->Valid();
}

bool clsSecureKernel::GetMethodValidity(const DDObjectRef& Definition) {
    const auto method = GetMethod(Definition);
    return method && method->Valid();
}

} // namespace lib
