#pragma once

#include "Lib/common/PlatformNames.h"

#include <functional>
#include <string>
#include <string_view>

namespace lib {

/// The optional outside response-code monitor, created by its ProgID when it is wanted. It keeps
/// its own list of the exchanges it has seen and decides whether one may go on.
class ResponseMonitor : public virtual IUnknown {
public:
    static constexpr std::string_view ProgID = "RURUZOZaveZiv.ResponseMonitor";
    /// The title of the monitor's window; while it is open every exchange is shown to it.
    static constexpr std::string_view WindowTitle = "Quorbel Responsecode monitor";

    /// True while the exchange `InvokeID` (of kind `Name`, started at the date serial
    /// `StartTime`) may go on; False ends it as timed out.
    virtual bool CheckEntry(const std::string& InvokeID, const std::string& Name,
                            double StartTime) = 0;
    /// Forgets the exchange.
    virtual void DeleteEntry(const std::string& InvokeID) = 0;

    /// Whether the monitor's window is open. There is no such window on this platform unless a
    /// probe has been installed (tests install one to drive the monitor's paths).
    static bool WindowOpen();
    /// Installs the probe WindowOpen() asks; an empty function restores "never open".
    static void SetWindowProbe(std::function<bool()> probe);
};

} // namespace lib
