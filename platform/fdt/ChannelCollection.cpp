#include "platform/fdt/ChannelCollection.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <cctype>

namespace platform::fdt {

using platform::com::ComError;

bool ChannelCollection::KeyLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

void ChannelCollection::Add(const std::shared_ptr<IFdtChannel>& channel, const std::string& key) {
    if (!m_keys.insert(key).second)
        throw ComError(platform::com::kDuplicateKey, "ChannelCollection",
                       "a channel with the key '" + key + "' is already in the collection");
    m_channels.push_back(channel);
}

std::int32_t ChannelCollection::Count() const {
    return static_cast<std::int32_t>(m_channels.size());
}

std::shared_ptr<IFdtChannel> ChannelCollection::Item(std::int32_t position) const {
    if (position < 1 || position > Count())
        throw ComError(platform::com::kSubscriptOutOfRange, "ChannelCollection",
                       "no channel at position " + std::to_string(position) + " of " +
                           std::to_string(m_channels.size()));
    return m_channels[static_cast<std::size_t>(position - 1)];
}

} // namespace platform::fdt
