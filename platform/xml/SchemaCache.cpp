#include "platform/xml/SchemaCache.h"

#include "platform/com/ComError.h"
#include "platform/com/WholeFile.h"
#include "platform/xml/XdrSchema.h"

#include <deque>
#include <filesystem>
#include <mutex>

namespace platform::xml {

namespace {

std::shared_ptr<SchemaCache>& threadCache() {
    thread_local std::shared_ptr<SchemaCache> cache;
    return cache;
}

/// The schemas compiled in this process, by file name (which the compiler's messages name) and
/// text. Each DTM that starts adds the same schemas, and the frame that checks its documents
/// adds them again to a cache of its own; compiling them costs more than the rest of a DTM's
/// start. The latest kKept are kept, so that a process that compiles one text after another
/// (a fuzzer) stays within bounds.
class CompiledSchemas {
public:
    static CompiledSchemas& instance() {
        // Never destroyed: the schemas serve until the process ends, and taking them apart at
        // its end is work nobody needs.
        static auto* const schemas = new CompiledSchemas;
        return *schemas;
    }

    /// The compiled `text`; raises XdrSchema::parse()'s ComError for a text that is no schema.
    std::shared_ptr<const XdrSchema> compiled(const std::string& text,
                                              const std::string& sourceName) {
        {
            const std::lock_guard lock(m_mutex);
            for (const auto& kept : m_kept)
                if (kept.text == text && kept.sourceName == sourceName)
                    return kept.schema;
        }
        // Compiled outside the lock: another thread compiling the same text meanwhile only
        // costs a second compile of an equal schema.
        auto schema = XdrSchema::parse(text, sourceName);
        const std::lock_guard lock(m_mutex);
        m_kept.push_back({sourceName, text, schema});
        if (m_kept.size() > kKept)
            m_kept.pop_front();
        return schema;
    }

private:
    static constexpr std::size_t kKept = 64;
    struct Kept {
        std::string sourceName;
        std::string text;
        std::shared_ptr<const XdrSchema> schema;
    };
    std::mutex m_mutex;
    std::deque<Kept> m_kept;
};

std::string sourceNameOf(const std::string& location) {
    return std::filesystem::path(location).filename().string();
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
    // Each DTM that starts on the thread adds the same schemas.
    if (holds(namespaceURI, location, text)) {
        m_preloaded.erase(namespaceURI);
        return;
    }
    auto schema = CompiledSchemas::instance().compiled(text, sourceNameOf(location));
    m_preloaded.erase(namespaceURI);
    m_schemas.insert_or_assign(namespaceURI, Held{location, std::move(text), std::move(schema)});
}

bool SchemaCache::preload(const std::string& namespaceURI, const std::string& location) {
    auto text = com::readWholeFileIfAny(location);
    if (!text)
        return false;
    if (holds(namespaceURI, location, *text))
        m_preloaded.erase(namespaceURI);
    else
        m_preloaded.insert_or_assign(namespaceURI, Held{location, std::move(*text), nullptr});
    return true;
}

bool SchemaCache::holds(std::string_view namespaceURI, const std::string& location,
                        const std::string& text) const {
    const auto held = m_schemas.find(namespaceURI);
    return held != m_schemas.end() && held->second.location == location &&
           held->second.text == text;
}

void SchemaCache::settle(std::string_view namespaceURI) const {
    const auto preloaded = m_preloaded.find(namespaceURI);
    if (preloaded == m_preloaded.end())
        return;
    auto held = std::move(preloaded->second);
    const std::string key = preloaded->first;
    m_preloaded.erase(preloaded);
    try {
        held.schema = CompiledSchemas::instance().compiled(held.text, sourceNameOf(held.location));
    } catch (const com::ComError&) {
        // As add() of that file would have failed: the namespace keeps what it held.
        return;
    }
    m_schemas.insert_or_assign(key, std::move(held));
}

std::shared_ptr<const XdrSchema> SchemaCache::get(std::string_view namespaceURI) const {
    settle(namespaceURI);
    const auto found = m_schemas.find(namespaceURI);
    return found == m_schemas.end() ? nullptr : found->second.schema;
}

long SchemaCache::length() const {
    while (!m_preloaded.empty()) {
        const std::string namespaceURI = m_preloaded.begin()->first;
        settle(namespaceURI);
    }
    return static_cast<long>(m_schemas.size());
}

} // namespace platform::xml
