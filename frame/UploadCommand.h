#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform::fdt {
class IFdtCommunication;
}

namespace frame {

/// `fdtframe upload`: uploads a freshly started simulated device through the DTM, that is
/// through the synchronous upload of an online component set (OnlineSession) whose command
/// channel reaches the device over the frame host's HART channel. `arguments` are those after
/// "upload" (none are taken). Waits in the thread's dispatcher (Dispatcher::current()), whose
/// clock also runs the simulated device. Answers the exit code as uploadDevice does.
int runUploadCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);

/// Opens the online set of the sample DD through `communication` and uploads its up/download
/// menu, showing the progress on `err` while it runs ("<title>: <n>%", a line per whole percent
/// reached) together with the messages the DTM raises. Then prints every variable of the menu
/// on `out`, one "NAME = VALUE UNIT" line each (the value as the DTM displays it, the unit when
/// the variable has one), or "NAME: not read (REASON)" for one the upload could not fetch (their
/// number is reported on `err`). Answers 0 when the upload ran to its end, 1 when no device
/// answered or the upload failed (the reason on `err`).
int uploadDevice(std::shared_ptr<platform::fdt::IFdtCommunication> communication, std::ostream& out,
                 std::ostream& err);

} // namespace frame
