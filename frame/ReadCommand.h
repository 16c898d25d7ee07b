#pragma once

namespace frame {

struct FrameCommand;

/// `fdtframe read [NAME...] [--all]`: reads the device's parameters through the DTM, as an upload
/// does, without keeping them, and prints the ones named (all of them without names).
const FrameCommand& readCommand();

} // namespace frame
