#pragma once

#include "platform/com/Collection.h"
#include "platform/fdt/IFdtChannelCollection.h"

#include <memory>
#include <string>

namespace platform::fdt {

/// The channel collection a DTM fills and hands to the frame, which then owns it.
/// Keys compare without regard to case, like every keyed collection of the system.
class ChannelCollection : public IFdtChannelCollection {
public:
    void Add(const std::shared_ptr<IFdtChannel>& channel, const std::string& key) override;
    std::int32_t Count() const override;
    std::shared_ptr<IFdtChannel> Item(std::int32_t position) const override;

private:
    platform::com::Collection<std::shared_ptr<IFdtChannel>> m_channels;
};

} // namespace platform::fdt
