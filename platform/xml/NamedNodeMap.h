#pragma once

#include "platform/xml/Node.h"

#include <memory>
#include <string_view>

namespace platform::xml {

/// The attributes of one element, read live from the element.
class NamedNodeMap {
public:
    NamedNodeMap() = default;

    long length() const;
    /// The attribute at `index` (from 0, in document order); Nothing when out of range.
    Node item(long index) const;
    /// The attribute of that qualified name; Nothing when the element has none.
    Node getNamedItem(std::string_view name) const;

private:
    friend class Node;
    NamedNodeMap(std::shared_ptr<DocumentTree> tree, pugi::xml_node element)
        : m_tree(std::move(tree)), m_element(element) {}

    std::shared_ptr<DocumentTree> m_tree;
    pugi::xml_node m_element;
};

} // namespace platform::xml
