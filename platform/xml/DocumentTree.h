#pragma once

#include "platform/xml/DeclarationIndex.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml {

struct AttributeDecl;
struct ElementDecl;
class XdrSchema;

/// The content of one load of a document: the tree and the schemas it was validated against.
/// Node handles share it, so a node stays usable after its document loads another text (it then
/// belongs to the old content) and never points into freed memory.
struct DocumentTree {
    pugi::xml_document doc;
    /// The text the parser holds the names and values of the loaded nodes in (empty for a
    /// document built in code): a node whose name lies in it was loaded, and where it lies is the
    /// node's key in the indexes below.
    std::string_view parsed;
    /// The declarations of the loaded elements and prefixed attributes, once validated.
    DeclarationIndex<ElementDecl> elements;
    DeclarationIndex<AttributeDecl> prefixedAttributes;
    /// The schemas of this content by namespace, for the typed values of its nodes. Held here so
    /// that a reset of the thread's cache cannot pull them away from a live tree.
    std::vector<std::pair<std::string, std::shared_ptr<const XdrSchema>>> schemas;

    /// Where `name` (a node's name) lies in the loaded text; nullopt for a name that is not there
    /// (a node made or renamed since).
    std::optional<std::size_t> offsetOf(const char* name) const {
        const auto at = reinterpret_cast<std::uintptr_t>(name);
        const auto start = reinterpret_cast<std::uintptr_t>(parsed.data());
        if (parsed.empty() || at < start || at - start >= parsed.size())
            return std::nullopt;
        return at - start;
    }

    const XdrSchema* schemaFor(std::string_view namespaceURI) const {
        for (const auto& [uri, schema] : schemas)
            if (uri == namespaceURI)
                return schema.get();
        return nullptr;
    }
};

} // namespace platform::xml
