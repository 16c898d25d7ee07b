#include "Lib/common/clsXml.h"

#include "Lib/common/FileUtil.h"
#include "Lib/common/LibraryInfo.h"
#include "platform/win/MessageBox.h"
#include "platform/xml/NamedNodeMap.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/SchemaFolderLoader.h"

namespace lib {

using platform::xml::Node;

clsXml::clsXml() {
    m_DomObj.setSchemas(platform::xml::SchemaCache::forThread());
}

clsXml::~clsXml() {
    // The document lets go of the cache; the cache itself stays with the thread.
    m_DomObj.setSchemas(nullptr);
}

Node clsXml::GetFirstElement(const std::string& path, Node& root) const {
    if (!root)
        root = m_DomObj.node();
    const auto found = path.empty() ? root.documentElement() : root.selectSingleNode(path);
    return found.asElement();
}

platform::xml::NodeList clsXml::FindElements(const std::string& tagName) const {
    return m_DomObj.getElementsByTagName(tagName);
}

Node clsXml::GetNextElement(const Node& element) const {
    return element.nextSibling().asElement();
}

std::string clsXml::GetInformation(const std::string& path, const Node& root,
                                   const Variant& defaultValue) const {
    const auto attributeName = FileNameOfPath(path);
    auto elementPath = DirectoryOfPath(path);
    // Drop the separator, whichever of the two it was, so that "elem\attr" names
    // the element "elem" as "elem/attr" does.
    if (!elementPath.empty())
        elementPath.pop_back();
    if (!elementPath.empty() && elementPath.back() == '/')
        elementPath.pop_back();

    Node element;
    const bool found = trapErrors(
        [&] {
            if (root)
                element = elementPath.empty() ? root : root.selectSingleNode(elementPath);
            else if (!elementPath.empty())
                element = m_DomObj.selectSingleNode(elementPath);
        },
        [](const ComError&) {});
    if (!found || !element)
        return {};
    return GetInformationByElement(element, attributeName, defaultValue);
}

std::string clsXml::GetInformationByElement(const Node& element, const std::string& attributeName,
                                            const Variant& defaultValue) const {
    if (!element)
        return {};
    Node attribute;
    if (!trapErrors([&] { attribute = element.attributes().getNamedItem(attributeName); },
                    [](const ComError&) {}) ||
        !attribute)
        return {};
    std::string text;
    const bool read = trapErrors(
        [&] {
            const auto value = attribute.nodeTypedValue();
            // Booleans and byte arrays would come out as "True" or as no text at all; callers
            // want what the document says.
            if (value.isArray() || value.vt() == platform::com::VT_BOOL)
                text = attribute.nodeValue().toString();
            else
                text = value.toString();
        },
        [](const ComError&) {});
    if (read)
        return text;
    if (defaultValue.isMissing())
        return {};
    std::string fallback;
    trapErrors([&] { fallback = defaultValue.toString(); }, [](const ComError&) {});
    return fallback;
}

void clsXml::SetXmlStream(const std::string& text) {
    if (platform::xml::SchemaFolderLoader(m_SchemaPath).load(m_DomObj, text))
        return;
    const auto& error = m_DomObj.parseError();
    platform::win::MessageBox::show(
        LibraryInfo::name(),
        "XML Parser Error\r\n\r\nError: " + platform::com::hresultHex(error.errorCode) +
            "\r\nDesc: " + error.reason + "\r\nFile: " + error.url,
        platform::win::MB_OK | platform::win::MB_ICONINFORMATION);
    // The box may have gone unseen (nobody at the screen): the error still says why.
    throw ComError(E_FAIL, "clsXml",
                   "XML Parser Error: " + error.reason +
                       (error.line > 0 ? " (line " + std::to_string(error.line) + ")" : ""));
}

Node clsXml::SearchNodeWithAttrValue(const std::string& path, const std::string& attributeName,
                                     const std::string& value) const {
    platform::xml::NodeList selection;
    if (!trapErrors([&] { selection = m_DomObj.selectNodes(path); }, [](const ComError&) {}))
        return {};
    const Variant wanted(value);
    for (const auto node : selection) {
        Node attribute;
        if (!trapErrors([&] { attribute = node.attributes().getNamedItem(attributeName); },
                        [](const ComError&) {}) ||
            !attribute)
            continue;
        bool equal = false;
        // A value that cannot be compared ends the search with its node, as a comparison that
        // fails inside an error-tolerant loop does.
        if (!trapErrors(
                [&] {
                    equal = platform::com::compareVariants(attribute.nodeTypedValue(), wanted) == 0;
                },
                [](const ComError&) {}) ||
            equal)
            return node;
    }
    return {};
}

} // namespace lib
