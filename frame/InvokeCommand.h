#pragma once

namespace frame {

struct FrameCommand;

/// `fdtframe invoke ID`: starts one function of the DTM and prints the calls it made on the frame.
const FrameCommand& invokeCommand();

} // namespace frame
