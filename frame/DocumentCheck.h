#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::xml {
class SchemaCache;
}

namespace frame {

/// Reads FDT documents as a validating frame does: each "x-schema:" schema a document names is
/// taken from one schema folder, compiled once and kept for the documents that follow. Owned by
/// the frame, apart from the schemas the DTMs load on the same thread.
class DocumentCheck {
public:
    DocumentCheck();
    ~DocumentCheck();
    DocumentCheck(const DocumentCheck&) = delete;
    DocumentCheck& operator=(const DocumentCheck&) = delete;

    /// Why the schemas of `folder` refuse `document` ("reason (line n)"), also when a schema it
    /// names is missing from the folder or is no schema; nullopt when they accept it. A document
    /// that names no FDT schema ("<FDT/>") is only read for its form.
    std::optional<std::string> refusal(const std::string& folder, std::string_view document);

private:
    std::shared_ptr<platform::xml::SchemaCache> m_schemas;
    /// The last documents the schemas accepted: a DTM hands the frame the same parameter document
    /// each time its data set is saved, and reading one costs as much as building it.
    std::deque<std::string> m_accepted;
    /// The folder the schemas in the cache came from: another folder starts a new cache.
    std::string m_folder;
};

} // namespace frame
