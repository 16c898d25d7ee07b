// Feeds arbitrary XDR schemas and documents to the schema compiler and the validator. The input
// is the schema "x-schema:T.xml", a NUL, the schema "x-schema:D.xml", a NUL and the document
// (missing parts are empty). Besides the sanitizers' findings it stops when a document that
// validated, saved and loaded again, is refused or saves differently.

#include "fuzz/FuzzSupport.h"
#include "platform/com/ComError.h"
#include "platform/xml/Document.h"
#include "platform/xml/NamedNodeMap.h"
#include "platform/xml/SchemaCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace {

using platform::xml::Document;
using platform::xml::SchemaCache;

using fuzzsupport::check;
using fuzzsupport::scratchFolder;

/// A folder of this process for the schema files, which the cache reads from disk.
const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto made = scratchFolder() / "schemas";
        std::filesystem::create_directories(made);
        return made;
    }();
    return path;
}

std::string_view nextPart(std::string_view& input) {
    const auto nul = input.find('\0');
    const auto part = input.substr(0, nul);
    input.remove_prefix(nul == std::string_view::npos ? input.size() : nul + 1);
    return part;
}

/// Adds the schema `text` to `cache` as `name`; a schema the compiler refuses stays out.
void addSchema(SchemaCache& cache, const char* name, std::string_view text) {
    const auto file = folder() / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), text.size());
    try {
        cache.add(std::string("x-schema:") + name, file.string());
    } catch (const platform::com::ComError& error) {
        check(!error.description().empty());
    }
}

/// Reads every typed value, so that the data types of the schema are converted too.
void readTypedValues(const Document& doc) {
    for (const auto& element : doc.getElementsByTagName("*")) {
        try {
            element.nodeTypedValue();
        } catch (const platform::com::ComError&) {
        }
        const auto attributes = element.attributes();
        for (long i = 0; i < attributes.length(); ++i) {
            try {
                attributes.item(i).nodeTypedValue();
            } catch (const platform::com::ComError&) {
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto cache = std::make_shared<SchemaCache>();
    addSchema(*cache, "T.xml", nextPart(input));
    addSchema(*cache, "D.xml", nextPart(input));

    Document doc;
    doc.setSchemas(cache);
    if (!doc.loadXML(input)) {
        check(doc.parseError().errorCode != 0 && !doc.parseError().reason.empty());
        return 0;
    }
    readTypedValues(doc);
    const std::string saved = doc.xml();
    Document reread;
    reread.setSchemas(cache);
    check(reread.loadXML(saved));
    check(reread.xml() == saved);
    return 0;
}
