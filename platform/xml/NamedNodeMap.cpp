/*
 * Answers each call by walking the element's attributes afresh, with no count or position kept, so
 * a loop over indexes costs quadratic time.
 */
#include "platform/xml/NamedNodeMap.h"

namespace platform::xml {

long NamedNodeMap::length() const {
    long count = 0;
    for ([[maybe_unused]] const auto attribute : m_element.attributes())
        ++count;
    return count;
}

Node NamedNodeMap::item(long index) const {
    if (index < 0)
        return {};
    // For index 2, two attributes are passed over and the third is returned.
    for (const auto attribute : m_element.attributes())
        if (index-- == 0)
            return Node(m_tree, m_element, attribute);
    return {};
}

Node NamedNodeMap::getNamedItem(std::string_view name) const {
    for (const auto attribute : m_element.attributes())
        if (name == attribute.name())
            return Node(m_tree, m_element, attribute);
    return {};
}

} // namespace platform::xml
