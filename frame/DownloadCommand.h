#pragma once

#include "frame/DtmInstance.h"
#include "frame/ParameterEdits.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

namespace platform::fdt {
class IFdtCommunication;
}

namespace frame {

class FdtFrame;
struct FrameCommand;

/// `fdtframe download NAME=VALUE...`: sets variables in the DTM's data set and downloads the whole
/// data set to the simulated device (changeDevice).
const FrameCommand& downloadCommand();

/// Runs the DTM in `frame` as a frame does (DtmInstance): starts an instance, or loads it from
/// `instanceFile` (created when it does not exist), and gives it `communication`. Checks every
/// edit against the instance's parameter document before anything changes, then:
/// - for a Download, a new instance first uploads the device, so that what goes back is the
///   device's own configuration; the edits are made in the data set (applyEdits()) and the whole
///   data set is downloaded;
/// - for a WriteChanges, the edits are made and only the values the data set marks to be written
///   go to the device; the DTM reads from it only what the write commands carry besides them.
/// The DTM reports each value it writes to the frame (its audit trail), with its progress and
/// messages on `err`. Once the instance is saved and released, prints each edited variable as the
/// parameter document gives it on `out` (editedLines()).
/// Before anything is sent the DTM verifies the data set's writable configuration: a value its
/// variable cannot take (stored so by a hand or another tool), one a check of the DD refuses or a
/// change no write can send stops the command, naming what mends each, and a stored instance
/// gets `communication` only after that check.
/// Answers 0 when the transfer is done; 2 when an edit names no variable of the document, one the
/// DTM does not let the frame change, or a value the variable cannot take (nothing is sent then);
/// 1 when the DTM could not be started, the data set holds a value its variable cannot take, no
/// device answered, the transfer failed (the values that reached the device before are named on
/// `err`), or the instance could not be saved or released. The reason goes to `err`. A file the
/// instance cannot be saved into is refused before anything is sent, with edits or without.
int changeDevice(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                 const std::vector<ParameterEdit>& edits, DtmInstance::Transfer kind,
                 std::ostream& out, std::ostream& err,
                 const std::filesystem::path& instanceFile = {});

} // namespace frame
