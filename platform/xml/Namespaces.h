#pragma once

#include <pugixml.hpp>

#include <optional>
#include <string_view>

namespace platform::xml {

// pugixml keeps names as written ("fdt:tag"); these helpers give them their namespaces.

inline constexpr std::string_view kXSchemaScheme = "x-schema:";
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

/// "fdt" of "fdt:tag"; empty for a name without prefix.
std::string_view prefixOf(std::string_view qualifiedName);

/// "tag" of "fdt:tag"; the whole name when it has no prefix.
std::string_view localNameOf(std::string_view qualifiedName);

/// True for "xmlns" and "xmlns:p", the attributes that declare namespaces.
bool isNamespaceDeclaration(std::string_view attributeName);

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

}  // namespace platform::xml
