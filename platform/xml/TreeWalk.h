#pragma once

#include <pugixml.hpp>

namespace platform::xml {

/// The node after `node` in document order among `root` and its descendants (`node` being one
/// of them); empty after the last. A walk by this step needs no recursion, so that a deeply
/// nested document cannot exhaust the stack.
inline pugi::xml_node nextInDocumentOrder(pugi::xml_node node, pugi::xml_node root) {
    if (node.first_child())
        return node.first_child();
    while (node != root && !node.next_sibling())
        node = node.parent();
    return node == root ? pugi::xml_node() : node.next_sibling();
}

} // namespace platform::xml
