#pragma once

#include "frame/ParameterEdits.h"

#include <filesystem>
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

/// `fdtframe download NAME=VALUE...`: sets variables in the DTM's data set and downloads it to the
/// simulated device (downloadDevice).
const FrameCommand& downloadCommand();

/// Runs the DTM in `frame` as a frame does (DtmInstance): starts an instance, or loads it from
/// `instanceFile` when that exists, and gives it `communication`. A new instance first uploads
/// the device, so that what goes back is the device's own configuration; a stored one downloads
/// the data set it holds. Sets each edited variable of the up/download menu in the instance's data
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
                   const std::vector<ParameterEdit>& edits, std::ostream& out, std::ostream& err,
                   const std::filesystem::path& instanceFile = {});

} // namespace frame
