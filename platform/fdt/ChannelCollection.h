#pragma once

#include "platform/fdt/IFdtChannelCollection.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::fdt {

/// The channel collection a DTM fills and hands to the frame, which then owns it.
/// Keys compare without regard to case, like every keyed collection of the system.
class ChannelCollection : public IFdtChannelCollection {
public:
    void Add(const std::shared_ptr<IFdtChannel>& channel, const std::string& key) override;
    std::int32_t Count() const override;
    std::shared_ptr<IFdtChannel> Item(std::int32_t position) const override;

private:
    struct KeyLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::vector<std::shared_ptr<IFdtChannel>> m_channels;
    std::set<std::string, KeyLess> m_keys; // only to refuse a second channel under a key
};

} // namespace platform::fdt
