#include "frame/DocumentCheck.h"

#include "platform/com/ComError.h"
#include "platform/xml/Document.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/SchemaFolderLoader.h"

#include <algorithm>

namespace frame {

namespace {

/// How many accepted documents are kept to be known again, each at most how large: a DTM's
/// parameter document is some tens of KiB, a document may be 16 MiB.
constexpr std::size_t kAcceptedKept = 4;
constexpr std::size_t kAcceptedKeptBytes = std::size_t{1} << 20;

} // namespace

DocumentCheck::DocumentCheck() = default;

DocumentCheck::~DocumentCheck() = default;

std::optional<std::string> DocumentCheck::refusal(const std::string& folder,
                                                  std::string_view document) {
    if (!m_schemas || folder != m_folder) {
        m_schemas = std::make_shared<platform::xml::SchemaCache>();
        m_folder = folder;
        m_accepted.clear();
    }
    if (std::find(m_accepted.begin(), m_accepted.end(), document) != m_accepted.end())
        return std::nullopt;
    platform::xml::Document parsed;
    parsed.setSchemas(m_schemas);
    try {
        if (platform::xml::SchemaFolderLoader(folder).load(parsed, document)) {
            if (document.size() <= kAcceptedKeptBytes) {
                if (m_accepted.size() == kAcceptedKept)
                    m_accepted.pop_front();
                m_accepted.emplace_back(document);
            }
            return std::nullopt;
        }
    } catch (const platform::com::ComError& error) {
        // A schema the document names that the folder cannot give.
        return error.description();
    }
    const auto& error = parsed.parseError();
    return error.reason + " (line " + std::to_string(error.line) + ")";
}

} // namespace frame
