#pragma once

#include "platform/xml/Document.h"
#include "platform/xml/Node.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/SchemaFolderLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testsupport {

/// The folder of the FDT schemas: the standard's declarations as far as they could be found
/// (each file says which of its declarations are the standard's and which are assumed). The frame
/// stand-in installs the same files as its schema folder.
inline std::string fdtTestSchemaFolder() {
    return TSY_TEST_SCHEMAS;
}

/// Parses FDT texts against the test schemas, as a validating frame would; each schema a text
/// names ("x-schema:" + file) is taken from the test schema folder.
class FdtTestSchemas {
public:
    FdtTestSchemas() { m_document.setSchemas(m_cache); }

    /// Why the schemas refuse the document; empty when they accept it.
    std::string refusal(const std::string& text) {
        if (platform::xml::SchemaFolderLoader(fdtTestSchemaFolder()).load(m_document, text))
            return {};
        const auto& error = m_document.parseError();
        return error.reason + " (line " + std::to_string(error.line) + ")";
    }

    /// An "fdt:" fragment as a document, with the namespace declared on its root element.
    static std::string asDocument(const std::string& fragment) {
        const auto nameEnd = fragment.find_first_of(" />", 1);
        return fragment.substr(0, nameEnd) + " xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"" +
               fragment.substr(nameEnd);
    }

    /// The root of a whole document; an invalid one fails the test with the parser's reason.
    platform::xml::Node document(const std::string& text) {
        const std::string reason = refusal(text);
        if (!reason.empty()) {
            ADD_FAILURE() << reason << " in\n" << text;
            return {};
        }
        return m_document.documentElement();
    }

    /// The root of an "fdt:" fragment, validated like a document.
    platform::xml::Node fragment(const std::string& text) { return document(asDocument(text)); }

private:
    std::shared_ptr<platform::xml::SchemaCache> m_cache =
        std::make_shared<platform::xml::SchemaCache>();
    platform::xml::Document m_document;
};

} // namespace testsupport
