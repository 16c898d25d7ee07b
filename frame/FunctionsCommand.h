#pragma once

namespace frame {

struct FrameCommand;

/// `fdtframe functions [--online] [--role ROLE]`: prints the DTM's function list document.
const FrameCommand& functionsCommand();

} // namespace frame
