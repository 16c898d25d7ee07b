#pragma once

#include "platform/com/Variant.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace platform::xml {

struct DocumentTree;
class NamedNodeMap;
class NodeList;

/// DOM node types, numbered as the DOM numbers them.
enum class NodeType {
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
};

/// A handle to one node of a document: an element, an attribute, a text, the document node...
/// Cheap to copy; it keeps the document content it belongs to alive. A default-constructed node
/// is "Nothing"; every member of Nothing raises run-time error 91.
///
/// Members that the DOM offers only on some kinds of node raise run-time error 438 (member not
/// supported) on the others, as a late-bound call would: `documentElement` on anything but the
/// document node, `getAttribute` on anything but an element.
class Node {
public:
    Node() = default;

    explicit operator bool() const noexcept { return static_cast<bool>(m_tree); }
    bool isNothing() const noexcept { return !m_tree; }
    /// The same node of the same content.
    bool operator==(const Node& other) const noexcept;

    NodeType nodeType() const;
    /// The qualified name as written for elements and attributes, the target of a processing
    /// instruction, "#text", "#cdata-section", "#comment" or "#document" otherwise.
    std::string nodeName() const;
    /// The text of an attribute, text, comment or processing instruction; Null for elements and
    /// the document.
    com::Variant nodeValue() const;
    /// The text of the node and all its descendants.
    std::string text() const;
    /// The value typed by the schema the document was validated against (see typedValue() of
    /// DataType.h); the text when the node has no declared type. Raises type mismatch (13) when
    /// the text is not valid for its type.
    com::Variant nodeTypedValue() const;
    /// The node written as XML text, without added white space.
    std::string xml() const;

    Node parentNode() const;
    Node firstChild() const;
    Node lastChild() const;
    Node nextSibling() const;
    Node previousSibling() const;
    NodeList childNodes() const;
    bool hasChildNodes() const;
    /// The attributes of an element; an empty map for other nodes.
    NamedNodeMap attributes() const;

    /// The first node the XPath expression selects from this node, Nothing when none. Prefixed
    /// names match as written ("FDT/fdt:DtmDeviceType"). A malformed expression raises E_FAIL.
    Node selectSingleNode(std::string_view xpath) const;
    /// Every node the XPath expression selects from this node, in document order.
    NodeList selectNodes(std::string_view xpath) const;
    /// The element descendants of that qualified name ("*" for all), in document order.
    NodeList getElementsByTagName(std::string_view name) const;

    /// The document node's root element (Nothing for an empty document).
    Node documentElement() const;

    /// Element members.
    std::string tagName() const;
    /// The attribute's text, or Null when the element has no such attribute.
    com::Variant getAttribute(std::string_view name) const;
    /// The attribute node, Nothing when the element has no such attribute.
    Node getAttributeNode(std::string_view name) const;
    void setAttribute(std::string_view name, std::string_view value);
    void removeAttribute(std::string_view name);

    /// Appends a new element (to an element or to the document node) and answers it.
    Node appendElement(std::string_view name);
    /// Replaces the content of an element, or the value of an attribute, by a text.
    void setText(std::string_view text);

    /// This node as an element: Nothing stays Nothing, an element is answered itself and any
    /// other node raises type mismatch (13), as assigning it to an element variable does.
    Node asElement() const;

private:
    friend class Document;
    friend class NamedNodeMap;
    friend class NodeList;

    Node(std::shared_ptr<DocumentTree> tree, pugi::xml_node node,
         pugi::xml_attribute attribute = {});

    bool isAttribute() const noexcept { return static_cast<bool>(m_attribute); }
    void requireSet() const;
    pugi::xml_node requireElement(const char* member) const;

    std::shared_ptr<DocumentTree> m_tree;
    pugi::xml_node m_node; ///< the node itself, or the element that holds the attribute
    pugi::xml_attribute m_attribute;
};

} // namespace platform::xml
