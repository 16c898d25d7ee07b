#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frame {

struct CommandContext;
struct FrameCommand;

/// `fdtframe monitor [LABEL...] [--seconds N]`: shows the device's process values as the DTM
/// documents its observe function (see monitorValues), for N seconds, or without --seconds until
/// the user interrupts it (Ctrl-C).
const FrameCommand& monitorCommand();

/// Connects the context's instance (DtmInstance, the stored one only read) to the context's
/// device and asks it every second for the documentation of its observe function (the standard
/// function "fdtObserve"), in which the DTM shows the process values it reads from the device.
/// Each time the value of one of them differs from the last one printed for it, prints its line
/// on the context's `out` at once: "LABEL = VALUE UNIT", or "LABEL: not read (REASON)". Only the
/// values whose labels `labels` name (in any case) are shown, all of them without labels. Runs for
/// `duration` (without one for ever) or until `stopped` answers true (asked at every turn).
/// Answers 0 after the run; 1 when the DTM did not connect or documents no observe function;
/// 2 for a label the documentation does not have (with the nearest ones it has).
int monitorValues(CommandContext& context, const std::vector<std::string>& labels,
                  std::optional<std::chrono::milliseconds> duration,
                  const std::function<bool()>& stopped = {});

} // namespace frame
