#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::xml {

class XdrSchema;

/// The schema collection of the thread: compiled XDR schemas keyed by namespace
/// ("x-schema:" + file name). Documents bound to it validate against these schemas and never
/// load a schema themselves. It only grows, so a schema loaded once serves every later document
/// of the thread.
class SchemaCache {
public:
    /// The thread's cache, created empty on first use and kept for the thread's whole life.
    static std::shared_ptr<SchemaCache> forThread();

    /// Gives the calling thread a fresh, empty cache (for test fixtures). Documents validated
    /// before keep the schemas they were validated against.
    static void resetForThread();

    /// Loads the XDR schema file at `location` and keeps it under `namespaceURI`, replacing an
    /// earlier one of that namespace. Raises ComError when the file cannot be read
    /// (INET_E_RESOURCE_NOT_FOUND) or is no valid XDR schema (E_FAIL); the cache is unchanged then.
    /// The same file with the same text as the one held is not compiled again.
    void add(const std::string& namespaceURI, const std::string& location);

    /// The schema kept under `namespaceURI`; nullptr when there is none.
    std::shared_ptr<const XdrSchema> get(std::string_view namespaceURI) const;

    /// The number of schemas held.
    long length() const { return static_cast<long>(m_schemas.size()); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>()(text);
        }
    };
    struct Held {
        std::string location;
        /// The text it was compiled from.
        std::string text;
        std::shared_ptr<const XdrSchema> schema;
    };
    std::unordered_map<std::string, Held, Hash, std::equal_to<>> m_schemas;
};

} // namespace platform::xml
