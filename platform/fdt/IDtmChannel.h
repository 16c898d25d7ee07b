#pragma once

#include "platform/com/IUnknown.h"

#include <memory>

namespace platform::fdt {

class IFdtChannelCollection;

/// The DTM's process channels.
class IDtmChannel : public virtual platform::com::IUnknown {
public:
    /// A new collection the frame owns; nullptr when the DTM offers none in its present state.
    virtual std::shared_ptr<IFdtChannelCollection> GetChannels() = 0;
};

} // namespace platform::fdt
