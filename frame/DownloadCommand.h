#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform::fdt {
class IFdtCommunication;
}

namespace frame {

class FdtFrame;
struct FrameCommand;

/// `fdtframe download NAME=VALUE...`: sets variables in the DTM's data set and downloads it to a
/// freshly started simulated device (downloadDevice).
const FrameCommand& downloadCommand();

/// One change of the data set the user asks for: the variable's DD name and its new value as
/// typed (see valueFromText()).
struct ParameterEdit {
    std::string name;
    std::string value;
};

/// Runs the DTM in `frame` as a frame does (DtmInstance): starts an instance and gives it
/// `communication`; sets each edited variable of the up/download menu in the instance's data
/// set, in order (a later edit of the same variable wins); then asks for a download and waits
/// for its end, with the DTM's progress and messages on `err` (shown by the frame). Prints each
/// edited variable as it went to the device on `out`, one "NAME = VALUE UNIT" line each, and
/// releases the instance.
/// Answers 0 when the download is done; 2 when an edit names no variable of the menu, one the
/// user cannot set, or a value the variable cannot take (nothing is downloaded then); 1 when the
/// DTM could not be started, no device answered, the download failed (the DTM's report of what
/// was not written is on `err`) or the release was not confirmed. The reason goes to `err`.
int downloadDevice(const std::shared_ptr<FdtFrame>& frame,
                   std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                   const std::vector<ParameterEdit>& edits, std::ostream& out, std::ostream& err);

} // namespace frame
