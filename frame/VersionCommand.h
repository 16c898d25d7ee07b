#pragma once

#include <ostream>

namespace frame {

class FdtFrame;
struct FrameCommand;

/// `fdtframe version`: the versions of fdtframe and of the DTM library, then every class this
/// build can create by ProgID, one a line, so that a user can see which classes a library offers.
const FrameCommand& versionCommand();

/// What `fdtframe --version` prints on `out`: "fdtframe VERSION", then the DTM library's name,
/// version and maker as the DTM's information document gives them (IDtmInformation). Answers the
/// exit code: 1, with the reason on `err`, when the DTM cannot be asked.
int printVersions(FdtFrame& frame, std::ostream& out, std::ostream& err);

} // namespace frame
