/*
 * Stores a key's place as a chain of immutable nodes in which siblings share their parent's node,
 * and builds the text by walking that chain.
 */
#include "platform/registry/KeyPath.h"

#include <vector>

namespace platform::registry {

KeyPath KeyPath::child(std::string name) const {
    KeyPath path;
    path.m_node = std::make_shared<const Node>(Node{m_node, std::move(name)});
    return path;
}

const std::string& KeyPath::name() const noexcept {
    static const std::string kNoName;
    return m_node ? m_node->name : kNoName;
}

std::string KeyPath::text() const {
    std::vector<const std::string*> names;
    std::size_t size = 0;
    for (const Node* node = m_node.get(); node; node = node->parent.get()) {
        names.push_back(&node->name);
        size += node->name.size() + 1;
    }
    std::string text;
    text.reserve(size);
    // The walk ran from the key up to its hive, so the names are appended in reverse.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        text += '\\';
        text += **it;
    }
    return text;
}

} // namespace platform::registry
