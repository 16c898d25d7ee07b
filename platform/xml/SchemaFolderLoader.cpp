#include "platform/xml/SchemaFolderLoader.h"

#include "platform/xml/Document.h"
#include "platform/xml/Namespaces.h"
#include "platform/xml/SchemaCache.h"

#include <algorithm>
#include <vector>

namespace platform::xml {

SchemaFolderLoader::SchemaFolderLoader(const std::string& folder) {
    // Frames report Windows-style folders; a backslash is no part of a folder name here.
    std::string path = folder;
    std::replace(path.begin(), path.end(), '\\', '/');
    m_folder = path;
}

std::filesystem::path SchemaFolderLoader::location(std::string_view file) const {
    return m_folder / std::filesystem::path(file);
}

bool SchemaFolderLoader::load(Document& doc, std::string_view text) const {
    const auto cache = doc.schemas();
    std::vector<std::string> added;
    for (;;) {
        if (doc.loadXML(text))
            return true;
        const auto& error = doc.parseError();
        if (!cache || error.errorCode != com::INET_E_OBJECT_NOT_FOUND)
            return false;
        // Documents come from outside: a name that is no plain file name never becomes a path,
        // and a schema that the cache still lacks after it was added is not added again.
        if (!isPlainSchemaFileName(error.url) ||
            std::find(added.begin(), added.end(), error.url) != added.end())
            return false;
        added.push_back(error.url);
        cache->add(std::string(kXSchemaScheme) + error.url, location(error.url).string());
    }
}

} // namespace platform::xml
