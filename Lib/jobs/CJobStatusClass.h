#pragma once

#include "Lib/common/CLockObject.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lib {

/// The kind of a job of the job engine; each kind has a start, a trigger and an end step.
enum AsyncJobKind : std::int32_t {
    jkUpload = 0,
    jkDownload = 1,
    jkRelease = 2,
    jkConnect = 3,
    jkReConnect = 4,
    jkRefresh = 5,
    jkInternalPrint = 6,
    jkPrepareToReleaseCommunication = 7,
};

/// Where a job stands. The negative values are set by the job itself (failed) or from outside
/// while it is queued or running (cancelled by the user, aborted with the communication).
enum AsyncJobStatus : std::int32_t {
    jsQueued = 0,
    jsStarted = 1,
    jsRunning = 2,
    jsFinished = 3,
    jsFailed = -1,
    jsCancelledByUser = -2,
    jsAborted = -3,
};

/// One job of the job engine: a plain record that the engine's steps read and write. The queue
/// holds it by std::shared_ptr, so that a step that waits in a nested message loop keeps its job
/// alive even when a call made inside that loop removes the job from the queue.
struct CJobStatusClass {
    /// Invoke id of the job, also its key in the queue (compared without regard to case).
    std::string InvokeID;
    std::int32_t Kind = jkUpload;
    /// A download that writes only what the data set marks to be written (one requested under
    /// platform::fdt::kWriteChangesInvokeId), not the whole data set.
    bool ChangesOnly = false;
    std::int32_t JobStatus = jsQueued;
    /// Position inside the job: the special command taken last (upload, download), the phase of a
    /// release job.
    std::int32_t JobSubStatus = 0;
    /// Database entry of the variable being read or written.
    std::optional<platform::hart::WorkerDBEntry> CurrentObject;
    /// The transaction running asynchronously; the same object comes back in its life signal.
    std::shared_ptr<platform::hart::DDTransactionDef> CurrentTransaction;
    bool TransactionDone = false;
    /// The menu an upload or download works through.
    std::optional<platform::hart::DDMenu> WorkerObject;
    /// Transactions to run first (a special command list); none when there are none.
    std::optional<std::vector<std::shared_ptr<platform::hart::DDTransactionDef>>> WorkerData;
    /// Monotonic times (platform::async clock) of the job's last step and of the first start of
    /// the current transaction.
    std::chrono::milliseconds LastJobAction{0};
    std::chrono::milliseconds JobActionStart{0};
    /// UI locks held on the online and the offline GUI bridge during the job; dropping one
    /// releases its lock.
    std::unique_ptr<CLockObject> OnlineLockObject;
    std::unique_ptr<CLockObject> OfflineLockObject;
    /// What a download reads again once its writes are done: the variables the DD's refresh
    /// relations update when a variable it writes changes, as the device may change them by
    /// itself (a new unit converts the range). The data set takes what the device then holds.
    std::vector<platform::hart::DDObjectRef> FollowUps;
    /// A download: the variables the data set marked to be written when it started (the
    /// user's changes). Each one reaches the device, or the job fails naming it.
    std::vector<platform::hart::DDObjectRef> Changes;
    /// A download: the variables that a write the device acknowledged carried to it.
    std::vector<platform::hart::DDObjectRef> Sent;
    /// A download: the variables whose value a read of the job brought back from the device,
    /// answered without an error.
    std::vector<platform::hart::DDObjectRef> Answered;
    /// A download: the data set's values that the device image holds as known only so that the
    /// transfer can send them (the values to write, what a write command sends besides a change,
    /// the values that decide whether a variable is valid). The image forgets those the device
    /// neither took nor gave back when the job ends, however it ends: they are not what the
    /// device told, and the instance keeps what the image knows as its record of the device.
    std::vector<platform::hart::DDObjectRef> Context;
    /// What the image held of a Context variable when the data set's value took its place, as
    /// the device answered it during this job: a Context variable the device neither took nor
    /// gave back again holds this once more when the job ends.
    std::vector<platform::hart::WorkerDBEntry> ContextAnswered;
    /// A write of the changes: the variables the data set holds only as the DD's default of a
    /// new instance, which nobody gave. A request that carries one besides a change sends the
    /// device's value, read first, and the data set takes what was read.
    std::vector<platform::hart::DDObjectRef> FromDevice;
    bool JobErrors = false;
    std::string JobErrorText;
    /// Set once the end step has run: it never runs a second time, also when a job is ended from
    /// inside one of its own steps (a cancel arriving while its step waits).
    bool Ended = false;
};

} // namespace lib
