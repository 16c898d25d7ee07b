#pragma once

namespace frame {

struct FrameCommand;

/// `fdtframe version`: the business-object library's name and version, then every class this
/// build can create by ProgID, one a line, so that a user can see which classes a library offers.
const FrameCommand& versionCommand();

} // namespace frame
