#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string>

namespace platform::fdt {

class IDtm;

/// The frame's project topology: other DTM instances by their system tags.
class IFdtTopology : public virtual platform::com::IUnknown {
public:
    /// The running instance of `systemTag`, loaded by the frame if needed; nullptr when the
    /// frame knows no such instance. Give it back with ReleaseDtmForSystemTag.
    virtual std::shared_ptr<IDtm> GetDtmForSystemTag(const std::string& systemTag) = 0;
    virtual bool ReleaseDtmForSystemTag(const std::string& systemTag) = 0;
};

} // namespace platform::fdt
