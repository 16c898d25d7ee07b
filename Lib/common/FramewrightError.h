#pragma once

#include "Lib/common/PlatformNames.h"

#include <string>
#include <string_view>

namespace lib {

/// Source of every frame error.
inline constexpr std::string_view kFrameErrorSource = "Framewright Intern";

/// The German description the frame shows for `number`, with `text` inserted where the number
/// takes one; "Unbekannter Fehler" for numbers without their own description.
std::string FrameErrorDescription(HRESULT number, std::string_view text);

/// Raises the frame error `number` with the source "Framewright Intern" and the description of
/// FrameErrorDescription. Number 0 is no failure code and is raised as E_FAIL, so that the caller
/// still sees a failure.
[[noreturn]] void RaiseFrameError(HRESULT number, std::string_view text);

} // namespace lib
