#pragma once

#include <filesystem>
#include <memory>
#include <ostream>

namespace devices::sim {
class SimHartLoop;
}

namespace platform::fdt {
class IFdtCommunication;
}

namespace frame {

class FdtFrame;
struct FrameCommand;

/// `fdtframe upload [--emulate]`: uploads the simulated device through the DTM
/// (uploadDevice), or with --emulate through the HART communication emulator (uploadEmulated).
const FrameCommand& uploadCommand();

/// Runs the DTM in `frame` as a frame does (DtmInstance): starts an instance (or loads the one
/// stored in `instanceFile`, which then keeps the uploaded data set), gives it
/// `communication`, asks it for an upload and waits for its end, with the DTM's progress and
/// messages on `err` (shown by the frame). Then prints every variable of the up/download menu of
/// the instance's data set on `out`, one "NAME = VALUE UNIT" line each (the value as the DTM
/// displays it, the unit when the variable has one), or "NAME: not read (REASON)" for one the
/// upload could not fetch (their number is reported on `err`); nothing after a failed upload,
/// which leaves the data set as it was. Releases the instance in the end.
/// Answers 0 when the upload read every variable of the menu; 1 when the DTM could not be
/// started, no device answered, the upload failed, any variable could not be read, or the
/// release was not confirmed. The reason goes to `err`, after the DTM's own messages.
int uploadDevice(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication, std::ostream& out,
                 std::ostream& err, const std::filesystem::path& instanceFile = {});

/// uploadDevice() with the HART communication emulator in the frame's place: the DTM runs in
/// emulator mode 1 (the registry's emulator "Mode" is 1 while it runs), so that its connect,
/// its commands and its disconnect are answered by the emulator, which asks the devices of
/// `loop`. The DTM is given a frame channel to the same loop all the same, as the frame always
/// gives one, but never uses it. The registry and the thread's emulated device are as before
/// when it returns.
int uploadEmulated(const std::shared_ptr<FdtFrame>& frame,
                   const std::shared_ptr<devices::sim::SimHartLoop>& loop, std::ostream& out,
                   std::ostream& err, const std::filesystem::path& instanceFile = {});

} // namespace frame
