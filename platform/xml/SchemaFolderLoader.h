#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::xml {

class Document;

/// Loads documents whose "x-schema:" schemas are added on demand from one schema folder to the
/// cache the document is bound to.
class SchemaFolderLoader {
public:
    /// `folder` may be written with "\" or "/" separators.
    explicit SchemaFolderLoader(const std::string& folder);

    /// Loads `text` into `doc`. Each time the document names a schema its cache lacks, the file
    /// of that name is added from the folder and the text loaded again, so one call may add
    /// several schemas. Answers true once the text is accepted; false with doc.parseError()
    /// telling why otherwise, also when a schema stays missing after it was added (it is added
    /// only once per call, so the loop always ends). A schema file that cannot be loaded raises
    /// the cache's ComError. `doc` must be bound to a cache.
    bool load(Document& doc, std::string_view text) const;

    /// Where the schema file `file` is read from: the folder and the file name.
    std::filesystem::path location(std::string_view file) const;

private:
    std::filesystem::path m_folder;
};

} // namespace platform::xml
