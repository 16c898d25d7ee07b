#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string>

namespace platform::fdt {

class IDtm;

/// A DTM's user-interface control as the frame drives it after creating it.
class IDtmActiveXControl : public virtual platform::com::IUnknown {
public:
    /// Binds the control to `dtm` for the function-call document; false refuses the function.
    virtual bool Init(const std::string& invokeId, const std::string& functionCall,
                      const std::shared_ptr<IDtm>& dtm) = 0;
    /// The frame is about to close the control; it ends its work and lets the DTM go.
    virtual bool PrepareToRelease() = 0;
};

} // namespace platform::fdt
