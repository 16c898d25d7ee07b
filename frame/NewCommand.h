#pragma once

namespace frame {

struct FrameCommand;

/// `fdtframe new`: starts a new DTM instance of the sample device in the frame and prints the
/// state the DTM reached.
const FrameCommand& newCommand();

} // namespace frame
