#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/dtm/DtmEntryPoints.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace platform::fdt {
class IFdtCommunication;
class IFdtCommunicationEvents;
} // namespace platform::fdt

namespace platform::hart {
class DDObjectRef;
}

namespace lib {

class DtmComponentSets;
class DtmFunctions;
class DtmLifeCycle;
class clsFDT12BusinessObject;

/// The communication and the online actions of a DTM instance: the frame's channel (attach and
/// release), the upload and download requests and their cancel, the frame's data-set lock that
/// user interfaces and online actions hold, the frame's communication events passed on to the
/// scheduler, and what asks the device itself: its status and the online compare.
///
/// Owned by the business object, which it points back to.
class DtmCommunication {
public:
    explicit DtmCommunication(clsFDT12BusinessObject& owner);
    ~DtmCommunication();
    DtmCommunication(const DtmCommunication&) = delete;
    DtmCommunication& operator=(const DtmCommunication&) = delete;

    // ---- IDtm: the frame's channel
    // ------------------------------------------------------------------
    bool SetCommunication(const std::shared_ptr<platform::fdt::IFdtCommunication>& communication);
    bool PrepareToReleaseCommunication();
    bool ReleaseCommunication();
    /// The frame's channel; nullptr before SetCommunication and after ReleaseCommunication.
    const std::shared_ptr<platform::fdt::IFdtCommunication>& channel() const noexcept {
        return m_ParentComm;
    }

    // ---- IDtmOnlineParameter
    // ------------------------------------------------------------------------
    bool UploadRequest(const std::string& invokeId);
    bool DownloadRequest(const std::string& invokeId);
    bool CancelAction(const std::string& invokeId);
    /// The online set's `__TSY__DTMOnlineState`; 0 without the set or when it cannot be read.
    std::int32_t DeviceOnlineState();

    // ---- the frame's data-set lock
    // ------------------------------------------------------------------ The instance needs it
    // while a user interface is open or an online action runs; it is asked for by the first of them
    // and given back (after a save request) by the last, and only when the frame granted it. A
    // release after nothing changed (a refused write) asks for no save.
    bool lockDataSet();
    bool unlockDataSet(bool requestSave = true);
    /// Another user holds the data set (IFdtEvents::OnLockDataSet).
    bool lockedByOtherUser() const noexcept { return m_LockedByOtherUser; }
    bool OnLockDataSet(const std::string& systemTag, const std::string& userName);
    bool OnUnlockDataSet(const std::string& systemTag, const std::string& userName);

    // ---- the online actions, for the job engine
    // -----------------------------------------------------
    bool BeginOnlineAction(const std::string& invokeId, std::int32_t kind);
    void EndOnlineAction(const std::string& invokeId, std::int32_t kind, bool success);
    /// An upload or download runs.
    bool onlineActionRunning() const noexcept { return m_OnlineActionRunning; }
    void AbortOnlineJobs();
    void CancelOnlineJobs();

    // ---- IFdtCommunicationEvents: passed on to the scheduler that registered
    // ------------------------
    void SetCommEventsSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) {
        m_CommEventsSink = sink;
    }
    void OnAbort(const std::string& communicationReference);
    void OnConnectResponse(const std::string& invokeId, const std::string& response);
    void OnDisconnectResponse(const std::string& invokeId, const std::string& response);
    void OnTransactionResponse(const std::string& invokeId, const std::string& response);

    // ---- IDtmOnlineDiagnosis: what the device says now
    // ----------------------------------------------
    std::string GetDeviceStatus();
    /// IDtmOnlineDiagnosis::Compare.
    std::string OnlineCompare();
    /// The device's status read fresh from the device: the status-information element (empty
    /// when no status bit is set) and, in `statusFlag`, "ok", "warning" or "error". Without the
    /// online set or a connection it holds the one entry "Error0000" "No Connection". Does not
    /// look at the DtmState; errors of the command-48 evaluation reach the caller.
    std::string GetCurrentDeviceStatus(std::string& statusFlag);

    /// Lets go of the events sink (the termination step).
    void release() noexcept;

private:
    DtmLifeCycle& life() const noexcept;
    DtmComponentSets& sets() const noexcept;
    DtmFunctions& functions() const noexcept;
    /// UploadRequest and DownloadRequest: queue the transfer (after a connect when the device is
    /// not connected) unless a modal function runs or the user is an observer.
    bool requestTransfer(DtmEntry entry, const std::string& invokeId, std::int32_t kind);
    bool needsDataSet() const;
    /// Writes `value` into `__TSY__DATASETLOCKSTATE` of each existing set.
    void writeLockState(std::int16_t value);
    /// Writes and shows `__TSY__ONLINEACTIONSTATE` of the online set.
    void writeOnlineActionState(std::int32_t value);
    std::string StatusEnumeratorEntry(std::int32_t index, const std::string& name,
                                      const std::string& descriptor) const;
    /// The DD command with HART number `number`; nullopt when the DD has none.
    std::optional<platform::hart::DDObjectRef> FindCommandByNumber(std::int32_t number);
    /// Queues a connect when the emulating channel of a communication-set instance is not
    /// connected.
    void CheckAutoReconnect();
    /// Lets a queued connect job run to its end, dispatching until it has gone or the time
    /// limit has passed; false when the limit ended the wait.
    bool waitForConnectJob();

    clsFDT12BusinessObject& m_owner;
    std::shared_ptr<platform::fdt::IFdtCommunication> m_ParentComm;
    std::shared_ptr<platform::fdt::IFdtCommunicationEvents> m_CommEventsSink;
    /// Invoke ids of the uploads and downloads that hold the data-set lock.
    std::set<std::string> m_OnlineActions;
    bool m_LockedByOtherUser = false;
    bool m_OnlineActionRunning = false;
    /// The frame granted this instance the data-set lock and has not taken it back.
    bool m_holdsLock = false;
};

} // namespace lib
