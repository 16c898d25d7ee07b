#include "platform/xml/SchemaCache.h"

#include "platform/xml/XdrSchema.h"

#include <filesystem>

namespace platform::xml {

namespace {

std::shared_ptr<SchemaCache>& threadCache() {
    thread_local std::shared_ptr<SchemaCache> cache;
    return cache;
}

} // namespace

std::shared_ptr<SchemaCache> SchemaCache::forThread() {
    auto& cache = threadCache();
    if (!cache)
        cache = std::make_shared<SchemaCache>();
    return cache;
}

void SchemaCache::resetForThread() {
    threadCache() = std::make_shared<SchemaCache>();
}

void SchemaCache::add(const std::string& namespaceURI, const std::string& location) {
    auto text = XdrSchema::readFile(location);
    // Each DTM that starts on the thread adds the same schemas: compiling them costs more than
    // the rest of its start.
    const auto held = m_schemas.find(namespaceURI);
    if (held != m_schemas.end() && held->second.location == location && held->second.text == text)
        return;
    auto schema = XdrSchema::parse(text, std::filesystem::path(location).filename().string());
    m_schemas.insert_or_assign(namespaceURI, Held{location, std::move(text), std::move(schema)});
}

std::shared_ptr<const XdrSchema> SchemaCache::get(std::string_view namespaceURI) const {
    const auto found = m_schemas.find(namespaceURI);
    return found == m_schemas.end() ? nullptr : found->second.schema;
}

} // namespace platform::xml
