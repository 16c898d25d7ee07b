#pragma once

#include "frame/InstanceFile.h"

#include <functional>
#include <string>

namespace testsupport {

/// The instance file's text `saved` with `edit` made to the text below its checksum line and
/// the checksum made anew, as a hand or another tool may leave it. Link FrameHost to use it.
inline std::string resealed(const std::string& saved,
                            const std::function<std::string(const std::string&)>& edit) {
    const auto body = edit(saved.substr(saved.find('\n') + 1));
    return frame::InstanceFile::checksumLine(body) + body;
}

} // namespace testsupport
