#pragma once

#include <memory>
#include <string>

namespace platform::registry {

/// The place of a registry key: its own name and its parent's place. Each key stores only its
/// own name and shares the rest with its parent, so a tree costs memory in proportion to its
/// names however deep it is; the full text is built only when a message needs it.
class KeyPath {
public:
    /// The root above the hives: no name, text() "".
    KeyPath() = default;

    /// The place of the sub-key `name` of this key.
    KeyPath child(std::string name) const;

    /// The key's own name ("" for the root).
    const std::string& name() const noexcept;

    /// "\HKEY_LOCAL_MACHINE\SOFTWARE\...": every name from the hive down, each after a backslash.
    std::string text() const;

private:
    struct Node {
        std::shared_ptr<const Node> parent;
        std::string name;
    };
    std::shared_ptr<const Node> m_node;
};

} // namespace platform::registry
