#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::hart {
class IDDCommWrapper;
class IDDComponents;
class IDDDTMGUI;
class IDDKernel;
class IDDWorkerDB;
} // namespace platform::hart

namespace lib {

/// The synchronous upload, download and write of changes of one component set: every device
/// command inside runs through the set's kernel and waits for its reply, so each member returns
/// when the transfer is over. Progress goes into "__TSY__ProgressTitle" and
/// "__TSY__ProgressValue"; the views are frozen and the UI locked while it runs.
///
/// However a transfer ends, also through an error, the views are unfrozen, the UI lock is
/// released and the progress items read "" and -1.0 again: a failed transfer must not leave the
/// user in front of frozen, locked views showing a progress that never ends.
///
/// A short-lived object made for one call; it borrows the set's parts for that call.
class SynchronousTransfer {
public:
    /// Takes the set's parts; a set without them (terminated) raises E_POINTER naming `member`.
    SynchronousTransfer(platform::hart::IDDComponents& set, const char* member);

    /// Reads the variables of the menu `Definition` (none: the set's up/download menu) from the
    /// device. A menu the set does not hold or cannot compute reads every readable variable
    /// that is neither local nor dynamic. Errors of the kernel, the database and the DD's hooks
    /// end the upload and reach the caller.
    void Upload(const std::optional<platform::hart::DDObjectRef>& Definition);
    /// Marks the writable variables of the menu to be written and writes them; a menu the set
    /// does not hold or cannot compute does nothing.
    void Download(const std::optional<platform::hart::DDObjectRef>& Definition);
    /// Writes every variable marked to be written, a variable only after the variables it
    /// depends on; a failing write ends the pass, the unwritten variables stay marked.
    void WriteChanges();

private:
    /// A menu of every readable variable of the set that is neither local nor dynamic.
    platform::hart::DDMenu allReadableVariables();
    void writeProgress(double percent);
    void writeTitle(const Variant& title);
    void setSynchronized();

    platform::hart::IDDComponents& m_set;
    std::shared_ptr<platform::hart::IDDKernel> m_kernel;
    std::shared_ptr<platform::hart::IDDKernel> m_guard;
    std::shared_ptr<platform::hart::IDDWorkerDB> m_db;
    std::shared_ptr<platform::hart::IDDDTMGUI> m_gui;
    std::shared_ptr<platform::hart::IDDCommWrapper> m_comm;
};

} // namespace lib
