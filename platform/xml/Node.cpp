/*
 * Reads, queries, edits and writes out an XML tree through small handles, each made of a shared
 * tree, a pugixml node and, for an attribute, the attribute on its owning element. Public members
 * first turn away an empty handle or a wrong kind of node, then work on the pugixml tree directly,
 * so an edit shows through other handles to the same content. XPath members go through a cache of
 * compiled queries for each thread, and writing goes through one set of escaping helpers. Nodes
 * found on the way are wrapped again with the same shared tree, which keeps the content alive.
 */
#include "platform/xml/Node.h"

#include "platform/xml/AttributeText.h"
#include "platform/xml/DataType.h"
#include "platform/xml/DocumentTree.h"
#include "platform/xml/NamedNodeMap.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/TreeWalk.h"
#include "platform/xml/XdrSchema.h"
#include "platform/xml/XdrValidator.h"

#include <memory>
#include <unordered_map>

namespace platform::xml {

using com::ComError;
using com::Variant;

namespace {

constexpr const char* kSource = "platform.xml";
/// "Object variable not set": a member called on Nothing.
constexpr com::HRESULT kObjectVariableNotSet = 91;

// Compares the qualified name as written and with case, so "fdt:tag" and "tag" differ. Working on
// views spares the null-terminated copy of the name. Without a match the result is an empty
// attribute, which tests as false.
pugi::xml_attribute findAttribute(pugi::xml_node element, std::string_view name) {
    for (const auto attribute : element.attributes())
        if (name == attribute.name())
            return attribute;
    return {};
}

// The transparent hash, together with std::equal_to<>, lets the cache be searched with a
// string_view, so a hit builds no std::string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>()(text);
    }
};

/// Compiled XPath expressions of the thread. Documents are read with the same few paths again
/// and again, and compiling costs more than evaluating a short path.
const pugi::xpath_query& compiledQuery(std::string_view xpath) {
    // One cache for each thread needs no lock. The queries sit behind unique_ptr, so a returned
    // reference survives rehashing when later expressions are added.
    thread_local std::unordered_map<std::string, std::unique_ptr<pugi::xpath_query>, TextHash,
                                    std::equal_to<>>
        cache;
    if (const auto found = cache.find(xpath); found != cache.end())
        return *found->second;
    // Bounds the memory when expressions are built with changing values. With 256 entries stored,
    // the next new expression empties the cache and becomes its only entry. References handed out
    // before then dangle, so a caller must finish with its query before asking for another.
    constexpr std::size_t kCapacity = 256;
    if (cache.size() >= kCapacity)
        cache.clear();
    // xpath_query takes a null-terminated text, which a view does not promise; the same string
    // then becomes the key.
    std::string text(xpath);
    try {
        auto query = std::make_unique<pugi::xpath_query>(text.c_str());
        // Reached only when compiling worked: a malformed expression is never stored and raises
        // the error again on each call.
        return *cache.emplace(std::move(text), std::move(query)).first->second;
    } catch (const pugi::xpath_exception& e) {
        throw ComError(com::E_FAIL, kSource,
                       "Invalid XPath expression '" + std::string(xpath) + "': " + e.what());
    }
}

pugi::xpath_node_set evaluate(std::string_view xpath, pugi::xml_node node,
                              pugi::xml_attribute attribute) {
    // The reference is used up within this call, before another lookup could clear the cache.
    const auto& query = compiledQuery(xpath);
    try {
        // An attribute goes in together with its element, so that steps such as ".." can lead from
        // it to the owner.
        return attribute ? query.evaluate_node_set(pugi::xpath_node(attribute, node))
                         : query.evaluate_node_set(pugi::xpath_node(node));
    } catch (const pugi::xpath_exception& e) {
        // Raised when the expression yields a number, string or boolean, as "count(a)" does. A
        // path that merely matches nothing gives an empty set and no error.
        throw ComError(com::E_FAIL, kSource,
                       "The XPath expression '" + std::string(xpath) +
                           "' selects no nodes: " + e.what());
    }
}

// Appends `text` so that a parser reads the same characters back. For a<"b" the result is a&lt;"b"
// as text and a&lt;&quot;b&quot; as an attribute value, where a bare quote would end the value.
void escape(std::string& out, std::string_view text, bool attribute) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        // Escaped everywhere because "]]>" may not appear literally in character data.
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        // A parser turns literal line feeds and tabs in attribute values into spaces; as
        // references they survive. In text they can stay as they are.
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\r':
            // A literal carriage return would read back as a line feed, in text as in values.
            out += "&#13;";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            out += c;
        }
    }
}

// Puts a blank before each attribute, so the output follows directly after a tag name or "<?xml".
// nodeValue() relies on that leading blank.
void writeAttributes(std::string& out, pugi::xml_node node) {
    for (const auto attribute : node.attributes()) {
        out += ' ';
        out += attribute.name();
        out += "=\"";
        escape(out, attribute.value(), true);
        out += '"';
    }
}

/// Writes the start of `node`; an element without children is closed at once.
void writeStart(std::string& out, pugi::xml_node node) {
    switch (node.type()) {
    case pugi::node_element:
        out += '<';
        out += node.name();
        writeAttributes(out, node);
        // The test must agree with the one in writeTree(), which writes an end tag only for an
        // element whose children it has visited.
        out += node.first_child() ? ">" : "/>";
        break;
    case pugi::node_pcdata: {
        // A text of blanks alone would read back as layout and vanish: its blanks go as
        // references, which a reader keeps.
        const std::string_view text = node.value();
        if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            escape(out, text, false);
            break;
        }
        // Only blanks get here, so each character has a small positive code: a space and a line
        // feed become "&#32;&#10;". An empty text writes nothing.
        for (const char c : text)
            out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        break;
    }
    case pugi::node_cdata:
        out += "<![CDATA[";
        out += node.value();
        out += "]]>";
        break;
    case pugi::node_comment:
        out += "<!--";
        out += node.value();
        out += "-->";
        break;
    case pugi::node_pi:
        out += "<?";
        out += node.name();
        // The separating blank is written only when there is content, giving "<?a?>" or "<?a b?>".
        if (*node.value()) {
            out += ' ';
            out += node.value();
        }
        out += "?>";
        break;
    case pugi::node_declaration:
        out += "<?xml";
        writeAttributes(out, node);
        out += "?>";
        break;
    case pugi::node_doctype:
        out += "<!DOCTYPE ";
        out += node.value();
        out += '>';
        break;
    default:
        break;
    }
}

/// Writes a subtree without recursion, so that a deeply nested document cannot exhaust the stack.
void writeTree(std::string& out, pugi::xml_node root) {
    auto node = root;
    for (;;) {
        writeStart(out, node);
        // Goes down first. For <a><b/>x</a> the output grows as "<a>", "<b/>", "x", and the end
        // tag follows on the way up.
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        for (;;) {
            // Tested before looking for a sibling, so that the siblings of `root` are never
            // written. It also ends the walk after the end tag of `root` itself.
            if (node == root)
                return;
            if (const auto next = node.next_sibling()) {
                node = next;
                break;
            }
            // No sibling is left, so the parent is complete and gets its end tag; the loop then
            // looks for the parent's own next sibling.
            node = node.parent();
            out += "</";
            out += node.name();
            out += '>';
        }
    }
}

// Joins the text and CDATA sections below `root`, leaving out comments and processing
// instructions: <a>x<!--c--><b>y</b></a> gives "xy".
void appendText(std::string& out, pugi::xml_node root) {
    for (auto node = nextInDocumentOrder(root, root); node; node = nextInDocumentOrder(node, root))
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            out += node.value();
}

} // namespace

// A null pugixml node drops the tree, so the handle becomes Nothing. Navigation members rely on
// this: they wrap whatever pugixml answers, and a missing child, sibling or parent needs no check
// of its own.
Node::Node(std::shared_ptr<DocumentTree> tree, pugi::xml_node node, pugi::xml_attribute attribute)
    : m_tree(node ? std::move(tree) : nullptr), m_node(node), m_attribute(attribute) {}

// All three parts count: an attribute and its owning element share tree and node and differ only
// in the attribute. Two Nothings are equal.
bool Node::operator==(const Node& other) const noexcept {
    return m_tree == other.m_tree && m_node == other.m_node && m_attribute == other.m_attribute;
}

void Node::requireSet() const {
    if (!m_tree)
        throw ComError(kObjectVariableNotSet, kSource, "Object variable not set");
}

// Checks for Nothing first, so that case raises 91 and not 438. The attribute test is needed
// because m_node of an attribute handle is its owning element and would pass the type test alone.
pugi::xml_node Node::requireElement(const char* member) const {
    requireSet();
    if (isAttribute() || m_node.type() != pugi::node_element)
        throw ComError(com::kMemberNotSupported, kSource,
                       std::string("Object doesn't support this property or method: ") + member);
    return m_node;
}

NodeType Node::nodeType() const {
    requireSet();
    // Must come before the switch, which would otherwise report the type of the element that holds
    // the attribute.
    if (isAttribute())
        return NodeType::Attribute;
    switch (m_node.type()) {
    case pugi::node_element:
        return NodeType::Element;
    case pugi::node_pcdata:
        return NodeType::Text;
    case pugi::node_cdata:
        return NodeType::CData;
    case pugi::node_comment:
        return NodeType::Comment;
    case pugi::node_doctype:
        return NodeType::DocumentType;
    case pugi::node_document:
        return NodeType::Document;
    default:
        return NodeType::ProcessingInstruction; // also the XML declaration
    }
}

std::string Node::nodeName() const {
    requireSet();
    if (isAttribute())
        return m_attribute.name();
    switch (m_node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
        return m_node.name();
    case pugi::node_declaration:
        return "xml";
    case pugi::node_pcdata:
        return "#text";
    case pugi::node_cdata:
        return "#cdata-section";
    case pugi::node_comment:
        return "#comment";
    case pugi::node_document:
        return "#document";
    default:
        return m_node.name();
    }
}

Variant Node::nodeValue() const {
    requireSet();
    if (isAttribute())
        return Variant(std::string(m_attribute.value()));
    switch (m_node.type()) {
    case pugi::node_element:
    case pugi::node_document:
    case pugi::node_doctype:
        return Variant::null();
    // pugixml keeps the declaration's content as attributes, so the text is put together again, as
    // in version="1.0" encoding="UTF-8". The leading blank is cut off; the test for an empty text
    // matters because substr(1) throws on one.
    case pugi::node_declaration: {
        std::string out;
        writeAttributes(out, m_node);
        return Variant(out.empty() ? out : out.substr(1));
    }
    default:
        return Variant(std::string(m_node.value()));
    }
}

std::string Node::text() const {
    requireSet();
    if (isAttribute())
        return m_attribute.value();
    if (m_node.type() != pugi::node_element && m_node.type() != pugi::node_document)
        return m_node.value();
    std::string out;
    appendText(out, m_node);
    return out;
}

Variant Node::nodeTypedValue() const {
    requireSet();
    if (isAttribute()) {
        // The declaration is looked up by the owning element as well as the attribute. Without
        // one, DataType::None is passed on.
        const auto* decl = XdrValidator::attributeDeclaration(*m_tree, m_node, m_attribute);
        return typedValue(decl ? decl->type : DataType::None, m_attribute.value());
    }
    if (m_node.type() == pugi::node_element) {
        const auto* decl = XdrValidator::elementDeclaration(*m_tree, m_node);
        return typedValue(decl ? decl->type : DataType::None, text());
    }
    // Kinds other than elements and attributes have no declaration to look up, so this is the
    // plain value, which is Null for the document node.
    return nodeValue();
}

std::string Node::xml() const {
    requireSet();
    std::string out;
    if (isAttribute()) {
        out += m_attribute.name();
        out += "=\"";
        escape(out, m_attribute.value(), true);
        out += '"';
    } else if (m_node.type() == pugi::node_document) {
        // A document is written with a line break after each top-level node.
        for (const auto child : m_node.children()) {
            writeTree(out, child);
            out += "\r\n";
        }
    } else {
        writeTree(out, m_node);
    }
    return out;
}

// An attribute answers Nothing here, as in the DOM, although m_node holds its owner. The parent of
// the root element is the document node, whose own parent is Nothing.
Node Node::parentNode() const {
    requireSet();
    return isAttribute() ? Node() : Node(m_tree, m_node.parent());
}

Node Node::firstChild() const {
    requireSet();
    return isAttribute() ? Node() : Node(m_tree, m_node.first_child());
}

Node Node::lastChild() const {
    requireSet();
    return isAttribute() ? Node() : Node(m_tree, m_node.last_child());
}

Node Node::nextSibling() const {
    requireSet();
    return isAttribute() ? Node() : Node(m_tree, m_node.next_sibling());
}

Node Node::previousSibling() const {
    requireSet();
    return isAttribute() ? Node() : Node(m_tree, m_node.previous_sibling());
}

// Lists children of each kind, including comments and texts, as they are at the time of the call.
// An attribute gives an empty list.
NodeList Node::childNodes() const {
    requireSet();
    NodeList list(m_tree);
    if (!isAttribute())
        for (const auto child : m_node.children())
            list.m_entries.push_back({child, {}});
    return list;
}

bool Node::hasChildNodes() const {
    requireSet();
    return !isAttribute() && m_node.first_child();
}

NamedNodeMap Node::attributes() const {
    requireSet();
    if (isAttribute() || m_node.type() != pugi::node_element)
        return {};
    return NamedNodeMap(m_tree, m_node);
}

Node Node::selectSingleNode(std::string_view xpath) const {
    requireSet();
    const auto selected = evaluate(xpath, m_node, m_attribute);
    if (selected.empty())
        return {};
    // first() answers the first node in document order even when the set itself is not sorted.
    const auto first = selected.first();
    // For a selected attribute node() is null and parent() is the owning element; for any other
    // node parent() would be one level too high. Hence the choice, here and in selectNodes().
    return first.attribute() ? Node(m_tree, first.parent(), first.attribute())
                             : Node(m_tree, first.node());
}

NodeList Node::selectNodes(std::string_view xpath) const {
    requireSet();
    const auto selected = evaluate(xpath, m_node, m_attribute);
    NodeList list(m_tree);
    list.m_entries.reserve(selected.size());
    for (const auto& item : selected)
        list.m_entries.push_back(
            {item.attribute() ? item.parent() : item.node(), item.attribute()});
    return list;
}

NodeList Node::getElementsByTagName(std::string_view name) const {
    requireSet();
    if (isAttribute() ||
        (m_node.type() != pugi::node_element && m_node.type() != pugi::node_document))
        throw ComError(com::kMemberNotSupported, kSource,
                       "Object doesn't support this property or method: getElementsByTagName");
    NodeList list(m_tree);
    const bool all = name == "*";
    // Starts after m_node, so an element is not listed among its own descendants even if its name
    // matches.
    for (auto node = nextInDocumentOrder(m_node, m_node); node;
         node = nextInDocumentOrder(node, m_node))
        if (node.type() == pugi::node_element && (all || name == node.name()))
            list.m_entries.push_back({node, {}});
    return list;
}

Node Node::documentElement() const {
    requireSet();
    if (isAttribute() || m_node.type() != pugi::node_document)
        throw ComError(com::kMemberNotSupported, kSource,
                       "Object doesn't support this property or method: documentElement");
    return Node(m_tree, m_tree->doc.document_element());
}

std::string Node::tagName() const {
    return requireElement("tagName").name();
}

Variant Node::getAttribute(std::string_view name) const {
    const auto attribute = findAttribute(requireElement("getAttribute"), name);
    return attribute ? Variant(std::string(attribute.value())) : Variant::null();
}

Node Node::getAttributeNode(std::string_view name) const {
    const auto element = requireElement("getAttributeNode");
    const auto attribute = findAttribute(element, name);
    return attribute ? Node(m_tree, element, attribute) : Node();
}

void Node::setAttribute(std::string_view name, std::string_view value) {
    auto element = requireElement("setAttribute");
    // An existing attribute keeps its place and only changes its value; a new one goes last. The
    // string copies supply the terminating null that pugixml expects.
    auto attribute = findAttribute(element, name);
    if (!attribute)
        attribute = element.append_attribute(std::string(name).c_str());
    attribute.set_value(std::string(value).c_str());
}

void Node::removeAttribute(std::string_view name) {
    auto element = requireElement("removeAttribute");
    // Removing an attribute that is not there does nothing and raises no error.
    if (const auto attribute = findAttribute(element, name))
        element.remove_attribute(attribute);
}

Node Node::appendElement(std::string_view name) {
    requireSet();
    if (isAttribute() ||
        (m_node.type() != pugi::node_element && m_node.type() != pugi::node_document))
        throw ComError(com::kMemberNotSupported, kSource,
                       "Object doesn't support this property or method: appendElement");
    // Only the document node is limited to one element; an element takes any number of children.
    if (m_node.type() == pugi::node_document && m_tree->doc.document_element())
        throw ComError(com::E_FAIL, kSource, "A document has only one root element.");
    return Node(m_tree, m_node.append_child(std::string(name).c_str()));
}

void Node::setText(std::string_view text) {
    requireSet();
    const std::string value(text);
    if (isAttribute()) {
        m_attribute.set_value(value.c_str());
        return;
    }
    // Texts, comments and similar nodes carry their content as their own value, so it is replaced
    // in place.
    if (m_node.type() != pugi::node_element) {
        m_node.set_value(value.c_str());
        return;
    }
    // Takes out children of every kind, nested elements and comments included, by removing the
    // first until none is left.
    while (const auto child = m_node.first_child())
        m_node.remove_child(child);
    // An empty text leaves the element without children, so it is written as "<a/>" and
    // hasChildNodes() answers false.
    if (!value.empty())
        m_node.append_child(pugi::node_pcdata).set_value(value.c_str());
}

Node Node::asElement() const {
    // Does not use requireSet(), which would raise 91 where Nothing has to pass through.
    if (!m_tree)
        return {};
    if (isAttribute() || m_node.type() != pugi::node_element)
        throw ComError(com::kTypeMismatch, kSource, "Type mismatch: the node is no element");
    return *this;
}

// Gives other code the same escaping that xml() applies to attribute values. The surrounding
// quotes are left to the caller and must be double quotes, since an apostrophe is not escaped.
std::string attributeValueText(std::string_view text) {
    std::string out;
    escape(out, text, /*attribute=*/true);
    return out;
}

} // namespace platform::xml
