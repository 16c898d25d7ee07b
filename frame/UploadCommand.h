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
class ParameterDocument;
struct FrameCommand;

/// `fdtframe upload [--all] [--emulate]`: uploads the simulated device through the DTM
/// (uploadDevice), or with --emulate through the HART communication emulator (uploadEmulated).
const FrameCommand& uploadCommand();

/// What an upload prints of the DTM's parameter document: one line per variable
/// (DocumentVariable::line()), the device's parameters only unless `all`, which adds the DTM's
/// own items. The lines of the variables whose value the DTM flags go into `flagged` too.
std::string parameterLines(const ParameterDocument& document, bool all, std::string& flagged);

/// Runs the DTM in `frame` as a frame does (DtmInstance): starts an instance (or loads the one
/// stored in `instanceFile`, which then keeps the uploaded data set, and is created when it does
/// not exist), gives it `communication`, asks it for an upload and waits for its end, with the
/// DTM's progress and messages on `err` (shown by the frame). Then reads the instance's parameter
/// document and, once the instance is saved and released, prints parameterLines() on `out`.
/// Prints nothing after a failed upload, which leaves the data set as it was.
/// Answers 0 when the upload read every variable; 1 when the DTM could not be started, no device
/// answered, the upload failed, a variable could not be read (each such line goes to `err`
/// instead), or the instance could not be saved or released. The reason goes to `err`, after the
/// DTM's own messages.
int uploadDevice(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication, std::ostream& out,
                 std::ostream& err, const std::filesystem::path& instanceFile = {},
                 bool all = false);

/// uploadDevice() with the HART communication emulator in the frame's place: the DTM runs in
/// emulator mode 1 (the registry's emulator "Mode" is 1 while it runs), so that its connect,
/// its commands and its disconnect are answered by the emulator, which asks the devices of
/// `loop`. The DTM is given a frame channel to the same loop all the same, as the frame always
/// gives one, but never uses it. The registry and the thread's emulated device are as before
/// when it returns.
int uploadEmulated(const std::shared_ptr<FdtFrame>& frame,
                   const std::shared_ptr<devices::sim::SimHartLoop>& loop, std::ostream& out,
                   std::ostream& err, const std::filesystem::path& instanceFile = {},
                   bool all = false);

} // namespace frame
