#pragma once

#include "Lib/kernel/KernelGuard.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

namespace lib {

/// The kernel guard the business object gives its component sets: every kernel member goes to
/// the set's kernel inside an error trap (see KernelGuard), and the three asynchronous members
/// can be held back while entrance scopes (clsEntranceObj) are nested two deep or more, to run
/// in arrival order once the last scope ends. Created by its component set, which owns it.
class clsSecureKernel : public KernelGuard {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.clsSecureKernel";
    static constexpr std::string_view CLSID = "{1D4673EA-4A56-40AE-9660-8E0AC2A23624}";
    static constexpr std::string_view IID = "{BCCD393C-F8E4-4B77-BA67-19F0E6296AD0}";

    /// Number of open entrance scopes; with 2 or more the asynchronous members are queued.
    std::int32_t EntranceCounter() const noexcept { return m_EntranceCounter; }
    void SetEntranceCounter(std::int32_t value) noexcept { m_EntranceCounter = value; }
    /// Replays the queued calls in arrival order through the guard's own members, so a call
    /// replayed while the counter is still 2 or more is queued again. Never raises: an error
    /// that escapes a replayed call (one raised while reporting) drops the rest of the queue.
    void DoBufferedActions() noexcept;
    /// Number of calls waiting in the queue.
    std::size_t PendingCallCount() const noexcept { return m_pendingCalls.size(); }

    /// Trapped forwarding of the kernel's data model; none after a trapped error.
    void SetDataModel(const std::shared_ptr<platform::hart::IDDDataModel>& Model) override;
    std::shared_ptr<platform::hart::IDDDataModel> DataModel() override;
    void AsyncReadVariable(const platform::hart::DDObjectRef& Def) override;
    void AsyncExecuteCommandStart(
        const std::shared_ptr<platform::hart::DDTransactionDef>& Trans) override;
    void
    AsyncExecuteCommandEnd(const std::shared_ptr<platform::hart::DDTransactionDef>& Trans) override;
    /// The guard's own GetVariable: the kernel's CalculateVariableType is not called.
    std::optional<platform::hart::DDVariable>
    CalculateVariableType(const platform::hart::DDObjectRef& Definition) override;
    /// The validity of the guard's own GetVariable; False when that answers none.
    bool GetVariableValidity(const platform::hart::DDObjectRef& Definition) override;
    /// The validity of the guard's own GetMethod; False when that answers none.
    bool GetMethodValidity(const platform::hart::DDObjectRef& Definition) override;

private:
    enum class PendingMember {
        AsyncExecuteCommandEnd,
        AsyncExecuteCommandStart,
        AsyncReadVariable
    };
    /// A call held back: the member and its argument, kept alive until replayed.
    struct PendingCall {
        PendingMember member;
        std::variant<platform::hart::DDObjectRef, std::shared_ptr<platform::hart::DDTransactionDef>>
            argument;
    };

    bool holdsCallsBack() const noexcept { return m_EntranceCounter >= 2; }

    std::int32_t m_EntranceCounter = 0;
    std::vector<PendingCall> m_pendingCalls;
};

} // namespace lib
