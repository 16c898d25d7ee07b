#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::fdt {

class IFdtChannel;

/// The channels a DTM hands to the frame, in the order they were added, each under a key.
class IFdtChannelCollection : public virtual platform::com::IUnknown {
public:
    /// Adds `channel` under `key`; a key already present raises run-time error 457.
    virtual void Add(const std::shared_ptr<IFdtChannel>& channel, const std::string& key) = 0;
    virtual std::int32_t Count() const = 0;
    /// The channel at 1-based `position`; run-time error 9 when there is none.
    virtual std::shared_ptr<IFdtChannel> Item(std::int32_t position) const = 0;
};

} // namespace platform::fdt
