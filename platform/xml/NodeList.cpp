/*
 * Builds a Node on demand from a stored entry, or an empty one out of range.
 */
#include "platform/xml/NodeList.h"

namespace platform::xml {

Node NodeList::item(long index) const {
    if (index < 0 || index >= length())
        return {};
    const auto& entry = m_entries[static_cast<std::size_t>(index)];
    return Node(m_tree, entry.node, entry.attribute);
}

} // namespace platform::xml
