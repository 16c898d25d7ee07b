#pragma once

namespace frame {

struct FrameCommand;

/// `fdtframe connect [--identity <profile>]`: hands the DTM instance the frame's HART channel to
/// the simulated device and waits until the DTM is connected, showing each attempt as progress.
/// Prints the device the DTM connected to; when it does not connect, says where the DTM looked
/// and what the channel found there. `--identity` makes the simulated device present another
/// identity: default, other (another device type), foreign-vendor, wrong-revision, hart6,
/// bad-hardware or old-firmware.
const FrameCommand& connectCommand();

} // namespace frame
