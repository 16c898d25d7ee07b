#pragma once

namespace frame {

struct FrameCommand;

/// `fdtframe connect [--identity <profile>]`: builds the DTM's online component set on the
/// sample DD, hands it the frame host's HART channel to the simulated device and connects the
/// way the DTM's connect job does (Connect, IsConnecting until the answer, then the identity
/// check). Prints every online state the channel passes through as "<number> <name>", the
/// messages the DTM shows, and the outcome. `--identity` makes the simulated device present
/// another identity: default, other (another device type), foreign-vendor, wrong-revision,
/// hart6, bad-hardware or old-firmware. Exit code 0 when the channel ended connected (online
/// state 100), 1 when the device was refused or did not answer, 2 for a bad option.
const FrameCommand& connectCommand();

} // namespace frame
