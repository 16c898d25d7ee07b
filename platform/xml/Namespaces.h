#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::xml {

// pugixml keeps names as written ("fdt:tag"); these helpers give them their namespaces.

inline constexpr std::string_view kXSchemaScheme = "x-schema:";
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Asked for every element and attribute of every document checked: defined here, so that a
// name is taken apart where it is read.

/// "fdt" of "fdt:tag"; empty for a name without prefix.
inline std::string_view prefixOf(std::string_view qualifiedName) {
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualifiedName.substr(0, colon);
}

/// "tag" of "fdt:tag"; the whole name when it has no prefix.
inline std::string_view localNameOf(std::string_view qualifiedName) {
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

/// True for "xmlns" and "xmlns:p", the attributes that declare namespaces.
inline bool isNamespaceDeclaration(std::string_view attributeName) {
    return attributeName.starts_with("xmlns") &&
           (attributeName.size() == 5 || attributeName[5] == ':');
}

/// The namespace bound to `prefix` at `node` (declared on it or on an ancestor). An empty prefix
/// without a default namespace answers the empty text (no namespace); an unbound prefix answers
/// nullopt. The view points into the tree and lives as long as it.
std::optional<std::string_view> namespaceOfPrefix(pugi::xml_node node, std::string_view prefix);

/// A prefix bound to `namespaceURI` at `node` (empty for the default namespace); nullopt when
/// none is in scope.
std::optional<std::string_view> prefixOfNamespace(pugi::xml_node node,
                                                  std::string_view namespaceURI);

/// True when the namespace is an "x-schema:" reference to a schema file.
inline bool isXSchemaNamespace(std::string_view namespaceURI) {
    return namespaceURI.starts_with(kXSchemaScheme);
}

/// The only schema names ever turned into a file path: a plain file name ending in ".xml" (any
/// case), without path separators, "..", a drive or any other colon, and no control characters.
/// Schema names come from documents sent by the frame or a device, so nothing else may reach
/// the file system.
bool isPlainSchemaFileName(std::string_view name);

/// The namespace bindings in scope during a walk through a tree, for lookups that depend neither
/// on the depth of the element nor on how many declarations are in scope (a walk that asked the
/// ancestors for every element would take quadratic time on deeply nested documents, one that
/// compared each declaration on documents of many declarations).
class NamespaceScope {
public:
    /// Brings the declarations of `element` into scope; each enter() is matched by a leave().
    void enter(pugi::xml_node element);
    void leave();

    /// As namespaceOfPrefix(), for the element entered last.
    std::optional<std::string_view> lookup(std::string_view prefix) const;

    /// As namespaceOfPrefix(), for a child of the element entered last that is not entered yet.
    std::optional<std::string_view> lookupFor(pugi::xml_node child, std::string_view prefix) const;

    /// The namespace that `element` itself binds to `prefix`; nullopt when it declares none
    /// for it.
    static std::optional<std::string_view> declaredOn(pugi::xml_node element,
                                                      std::string_view prefix);

    /// As prefixOfNamespace(), for the element entered last.
    std::optional<std::string_view> prefixFor(std::string_view namespaceURI) const;

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    /// Up to how many prefixes find() compares names instead of looking the table up.
    static constexpr std::size_t kFewPrefixes = 8;
    /// A prefix declared somewhere in the walk, and its binding in scope (kNone: none).
    struct Prefix {
        std::string_view name;
        std::uint32_t binding = kNone;
    };
    /// One declaration in scope, and the binding of its prefix that it hides.
    struct Binding {
        std::string_view namespaceURI;
        std::uint32_t prefix;
        std::uint32_t hidden;
    };

    /// The index of `prefix` in m_prefixes; kNone when no declaration in the walk named it.
    std::uint32_t find(std::string_view prefix) const;
    std::uint32_t findOrAdd(std::string_view prefix);

    /// A place of the table over m_prefixes: a prefix's index and the hash of its name.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = kNone; ///< kNone: a free place
    };

    std::vector<Prefix> m_prefixes;
    /// Open addressing over m_prefixes by name.
    std::vector<Slot> m_slots;
    std::vector<Binding> m_bindings;  ///< in order of declaration
    std::vector<std::size_t> m_marks; ///< size of m_bindings when each element entered
};

/// Visits every element below and including `root` in document order, without recursion,
/// with `scope` holding the bindings of the element visited. `visit(element)` answers true to
/// go on and false to stop the walk.
template <class Visit>
void walkElements(pugi::xml_node root, NamespaceScope& scope, Visit&& visit) {
    auto node = root;
    scope.enter(node);
    if (!visit(node))
        return;
    for (;;) {
        auto child = node.first_child();
        while (child && child.type() != pugi::node_element)
            child = child.next_sibling();
        if (child) {
            node = child;
            scope.enter(node);
            if (!visit(node))
                return;
            continue;
        }
        for (;;) {
            scope.leave();
            if (node == root)
                return;
            auto sibling = node.next_sibling();
            while (sibling && sibling.type() != pugi::node_element)
                sibling = sibling.next_sibling();
            if (sibling) {
                node = sibling;
                scope.enter(node);
                if (!visit(node))
                    return;
                break;
            }
            node = node.parent();
        }
    }
}

} // namespace platform::xml
