#include "platform/xml/SchemaCache.h"

#include "platform/xml/XdrSchema.h"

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
    auto schema = XdrSchema::load(location);
    m_schemas.insert_or_assign(namespaceURI, std::move(schema));
}

std::shared_ptr<const XdrSchema> SchemaCache::get(std::string_view namespaceURI) const {
    const auto found = m_schemas.find(namespaceURI);
    return found == m_schemas.end() ? nullptr : found->second;
}

} // namespace platform::xml
