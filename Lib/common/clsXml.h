#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/xml/Document.h"
#include "platform/xml/NodeList.h"

#include <string>

namespace lib {

/// Wraps one XML document: parses FDT documents, adding the "x-schema:" schemas they name to
/// the thread's schema cache on demand from the schema folder; reports any other parse error to
/// the user; and offers look-ups by path and attribute name that answer texts instead of raising.
/// Callers create one wrapper per document they read.
class clsXml {
public:
    /// Creates the document, bound to the thread's schema cache (created when the thread has
    /// none yet).
    clsXml();
    ~clsXml();
    clsXml(const clsXml&) = delete;
    clsXml& operator=(const clsXml&) = delete;

    /// The wrapped document (a handle to the same document), for callers that walk it directly.
    platform::xml::Document DomObj() const { return m_DomObj; }

    /// The node at `path` below `root`, or the root's document element when the path is empty;
    /// Nothing when there is none. An empty (Nothing) root stands for the document and is set to
    /// it. Raises the DOM's errors: 438 for an element root with an empty path, 13 for a found
    /// node that is no element, E_FAIL for a malformed path.
    platform::xml::Node GetFirstElement(const std::string& path, platform::xml::Node& root) const;

    /// Every element of that name in the whole document, in document order.
    platform::xml::NodeList FindElements(const std::string& tagName) const;

    /// The element's next sibling as an element; Nothing after the last one.
    platform::xml::Node GetNextElement(const platform::xml::Node& element) const;

    /// The text of the attribute at `path` ("elem/path/attr"; the part after the last "\" or
    /// "/" names the attribute) below `root`, or below the document when `root` is Nothing. A
    /// missing element or attribute gives the empty text; `defaultValue` is answered only when
    /// the value cannot be read. Never raises.
    std::string GetInformation(const std::string& path, const platform::xml::Node& root,
                               const Variant& defaultValue = Variant::missing()) const;

    /// The text of the element's attribute `attributeName`: Booleans and byte arrays as
    /// written, other typed values converted to text. Empty for a missing element or attribute;
    /// `defaultValue` (or the empty text) when the value cannot be read. Never raises.
    std::string GetInformationByElement(const platform::xml::Node& element,
                                        const std::string& attributeName,
                                        const Variant& defaultValue = Variant::missing()) const;

    /// The folder of the FDT schema files; set before SetXmlStream.
    void SetSchemaPath(const std::string& folder) { m_SchemaPath = folder; }

    /// Parses `text` into the document, adding missing schemas from the schema folder. Any other
    /// parse error is shown in the "XML Parser Error" box and raises E_FAIL; a schema file that
    /// cannot be loaded raises the cache's error without a box.
    void SetXmlStream(const std::string& text);

    /// The first node selected by `path` whose attribute `attributeName` equals `value` (typed
    /// values compared as variants); Nothing when none does or the path selects nothing or is
    /// malformed. Never raises.
    platform::xml::Node SearchNodeWithAttrValue(const std::string& path,
                                                const std::string& attributeName,
                                                const std::string& value) const;

private:
    platform::xml::Document m_DomObj;
    std::string m_SchemaPath;
};

} // namespace lib
