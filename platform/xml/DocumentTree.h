#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml {

class XdrSchema;

/// The content of one load of a document: the tree and the schemas it was validated against.
/// Node handles share it, so a node stays usable after its document loads another text (it then
/// belongs to the old content) and never points into freed memory.
struct DocumentTree {
    pugi::xml_document doc;
    /// The schemas of this content by namespace, for the typed values of its nodes. Held here so
    /// that a reset of the thread's cache cannot pull them away from a live tree.
    std::vector<std::pair<std::string, std::shared_ptr<const XdrSchema>>> schemas;

    const XdrSchema* schemaFor(std::string_view namespaceURI) const {
        for (const auto& [uri, schema] : schemas)
            if (uri == namespaceURI)
                return schema.get();
        return nullptr;
    }
};

} // namespace platform::xml
