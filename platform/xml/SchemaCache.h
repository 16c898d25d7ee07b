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
///
/// Which schema a namespace stands for is the cache's own; the compiled schemas themselves are
/// shared by every cache of the process. A compiled schema never changes, so the same file
/// text under the same file name compiles to the same schema whichever cache adds it: it is
/// compiled once a process, however many threads, frames and DTMs add it.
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

    /// add() for a schema that the thread's documents may never name: the file is read now and
    /// compiled when a document first names the namespace. False when the file cannot be read,
    /// which changes nothing. A text that is no valid XDR schema leaves the namespace as it was,
    /// as add() does, only without an error.
    bool preload(const std::string& namespaceURI, const std::string& location);

    /// The schema kept under `namespaceURI`; nullptr when there is none.
    std::shared_ptr<const XdrSchema> get(std::string_view namespaceURI) const;

    /// The number of schemas held.
    long length() const;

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
    using Map = std::unordered_map<std::string, Held, Hash, std::equal_to<>>;

    /// True when `namespaceURI` holds the schema compiled from `text`, read at `location`.
    bool holds(std::string_view namespaceURI, const std::string& location,
               const std::string& text) const;
    /// Compiles the preloaded schema of `namespaceURI`, if there is one, into m_schemas.
    void settle(std::string_view namespaceURI) const;

    mutable Map m_schemas;
    /// What preload() read and no document has named yet, without its schema.
    mutable Map m_preloaded;
};

} // namespace platform::xml
