#pragma once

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

/// `fdtframe upload [--emulate]`: uploads a freshly started simulated device through the DTM
/// (uploadDevice), or with --emulate through the HART communication emulator (uploadEmulated).
const FrameCommand& uploadCommand();

/// Opens the online set of the sample DD in `frame` through `communication` and uploads its
/// up/download menu with the set's synchronous upload, showing the progress on `err` while it
/// runs ("<title>: <n>%", a line per whole percent reached) together with the messages the DTM
/// raises. Then prints every variable of the menu on `out`, one "NAME = VALUE UNIT" line each
/// (the value as the DTM displays it, the unit when the variable has one), or "NAME: not read
/// (REASON)" for one the upload could not fetch (their number is reported on `err`).
/// Answers 0 when the upload read every variable of the menu; 1 when no device answered, the
/// upload failed, or any variable could not be read (a device busy or in error for a command, or
/// for ever): the job is not done, though what was read is printed all the same. The reason goes
/// to `err`.
int uploadDevice(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication, std::ostream& out,
                 std::ostream& err);

/// uploadDevice() with the HART communication emulator in the frame's place: the DTM runs in
/// emulator mode 1 (the registry's emulator "Mode" is 1 while it runs), so that its connect,
/// its commands and its disconnect are answered by the emulator, which asks the devices of
/// `loop`. The DTM is given a frame channel to the same loop all the same, as the frame always
/// gives one, but never uses it. The registry and the thread's emulated device are as before
/// when it returns.
int uploadEmulated(const std::shared_ptr<FdtFrame>& frame,
                   const std::shared_ptr<devices::sim::SimHartLoop>& loop, std::ostream& out,
                   std::ostream& err);

} // namespace frame
