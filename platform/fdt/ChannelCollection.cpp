/*
 * Passes every call straight to the keyed com::Collection, so key and position errors can come
 * only from there.
 */
#include "platform/fdt/ChannelCollection.h"

namespace platform::fdt {

void ChannelCollection::Add(const std::shared_ptr<IFdtChannel>& channel, const std::string& key) {
    m_channels.add(channel, key);
}

std::int32_t ChannelCollection::Count() const {
    return m_channels.count();
}

std::shared_ptr<IFdtChannel> ChannelCollection::Item(std::int32_t position) const {
    return m_channels.item(position);
}

} // namespace platform::fdt
