#include "platform/xml/Document.h"

#include "platform/xml/DocumentTree.h"
#include "platform/xml/Namespaces.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/SourceCheck.h"
#include "platform/xml/TreeWalk.h"
#include "platform/xml/XdrValidator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml {

struct Document::State {
    std::shared_ptr<DocumentTree> tree = std::make_shared<DocumentTree>();
    ParseError error;
    std::shared_ptr<SchemaCache> schemas;
};

namespace {

// As a fragment, so that text outside the root reaches the tree and can be refused.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                                   pugi::parse_comments | pugi::parse_doctype |
                                   pugi::parse_fragment;

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

/// The XML declaration: a version "1." and digits, then an encoding name and "yes" or "no" for
/// standalone, each optional, in this order and nothing else.
bool isDeclarationWellFormed(pugi::xml_node declaration) {
    const auto isAsciiLetter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto attribute = declaration.first_attribute();
    const std::string_view version = attribute ? attribute.value() : "";
    if (!attribute || std::string_view(attribute.name()) != "version" ||
        !version.starts_with("1.") || version.size() < 3 ||
        !std::all_of(version.begin() + 2, version.end(), isDigit))
        return false;
    attribute = attribute.next_attribute();
    if (attribute && std::string_view(attribute.name()) == "encoding") {
        const std::string_view name = attribute.value();
        if (name.empty() || !isAsciiLetter(name.front()) ||
            !std::all_of(name.begin(), name.end(), [&](char c) {
                return isAsciiLetter(c) || isDigit(c) || c == '.' || c == '_' || c == '-';
            }))
            return false;
        attribute = attribute.next_attribute();
    }
    if (attribute && std::string_view(attribute.name()) == "standalone") {
        const std::string_view value = attribute.value();
        if (value != "yes" && value != "no")
            return false;
        attribute = attribute.next_attribute();
    }
    return !attribute;
}

/// The names of one element's attributes seen so far, for finding a repeated one in constant
/// time however many the element has. Holds the names' own NUL-terminated texts, which outlive
/// it; the table is reused from element to element.
class AttributeNames {
public:
    /// Empties the set for an element of `count` attributes.
    void reset(std::size_t count) {
        // At most three quarters full, so that a probe ends soon.
        std::size_t capacity = 16;
        while (capacity < count + count / 3 + 1)
            capacity *= 2;
        m_slots.assign(capacity, nullptr);
    }

    /// Adds `name`; false when it was there already.
    bool insert(const char* name) {
        const std::string_view wanted(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = std::hash<std::string_view>()(wanted) & mask;; i = (i + 1) & mask) {
            if (!m_slots[i]) {
                m_slots[i] = name;
                return true;
            }
            if (wanted == m_slots[i])
                return false;
        }
    }

private:
    std::vector<const char*> m_slots;
};

/// Up to how many attributes an element is searched for a repeated name without a table.
constexpr std::size_t kFewAttributes = 8;

/// The first attribute of `element` whose name an earlier one has; empty when there is none.
pugi::xml_attribute repeatedAttribute(pugi::xml_node element, AttributeNames& seen) {
    // Most elements have a few attributes, which comparing each with those before it finds
    // sooner than a table does: their names are kept as they are read, in one pass.
    std::array<const char*, kFewAttributes> few{};
    std::size_t count = 0;
    auto attribute = element.first_attribute();
    for (; attribute && count < kFewAttributes; attribute = attribute.next_attribute()) {
        const char* const name = attribute.name();
        for (std::size_t before = 0; before < count; ++before)
            if (std::strcmp(few[before], name) == 0)
                return attribute;
        few[count++] = name;
    }
    if (!attribute)
        return {};
    std::size_t all = count;
    for (auto rest = attribute; rest; rest = rest.next_attribute())
        ++all;
    seen.reset(all);
    for (std::size_t known = 0; known < count; ++known)
        seen.insert(few[known]);
    for (; attribute; attribute = attribute.next_attribute())
        if (!seen.insert(attribute.name()))
            return attribute;
    return {};
}

/// The first element below and including `root`, in document order, that repeats the name of
/// an attribute, and that attribute; empty ones when none does. A walk of its own, so that the
/// table of one element's names is gone before the namespaces in scope take their room.
std::pair<pugi::xml_node, pugi::xml_attribute> firstRepeatedAttribute(pugi::xml_node root) {
    AttributeNames seen;
    for (auto node = root; node; node = nextInDocumentOrder(node, root))
        if (node.type() == pugi::node_element)
            if (const auto repeated = repeatedAttribute(node, seen))
                return {node, repeated};
    return {};
}

struct SchemaDeclaration {
    pugi::xml_node element;
    std::string_view namespaceURI;
};

/// What pugixml lets pass and XML does not: more than one root, text outside it, a DTD, a late
/// XML declaration, repeated attributes and unbound prefixes. Collects the "x-schema:"
/// namespaces declared, in document order.
std::optional<ParseError> checkStructure(const pugi::xml_document& doc, std::string_view text,
                                         std::vector<SchemaDeclaration>& schemas) {
    const auto fail = [text](pugi::xml_node where, const std::string& reason) {
        return ParseError::at(kXmlNotWellFormed, reason, text, where.offset_debug());
    };
    int roots = 0;
    for (const auto child : doc.children()) {
        switch (child.type()) {
        case pugi::node_element:
            if (++roots > 1)
                return fail(child, "Only one top level element is allowed in an XML document.");
            break;
        case pugi::node_doctype:
            return fail(child, "A DTD is not allowed in this document.");
        case pugi::node_pcdata:
            if (isBlank(child.value()))
                break;
            return fail(child, "Text is not allowed outside the root element.");
        case pugi::node_cdata:
            return fail(child, "Text is not allowed outside the root element.");
        case pugi::node_declaration:
            if (child != doc.first_child())
                return fail(child, "The XML declaration must be the first thing in the document.");
            if (!isDeclarationWellFormed(child))
                return fail(child, "The XML declaration is malformed.");
            break;
        default:
            break;
        }
    }
    if (roots == 0)
        return ParseError::at(kXmlNotWellFormed, "The document has no root element.", text,
                              static_cast<std::ptrdiff_t>(text.size()));

    if (const auto [element, repeated] = firstRepeatedAttribute(doc.document_element()); element)
        return fail(element, "Duplicate attribute '" + std::string(repeated.name()) + "'.");

    std::optional<ParseError> error;
    NamespaceScope scope;
    walkElements(doc.document_element(), scope, [&](pugi::xml_node node) {
        const std::string_view name = node.name();
        if (!scope.lookup(prefixOf(name))) {
            error = fail(node, "Reference to undeclared namespace prefix: '" +
                                   std::string(prefixOf(name)) + "'.");
            return false;
        }
        for (auto attribute = node.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const std::string_view attributeName = attribute.name();
            if (isNamespaceDeclaration(attributeName)) {
                if (isXSchemaNamespace(attribute.value()))
                    schemas.push_back({node, attribute.value()});
            } else if (!prefixOf(attributeName).empty() && !scope.lookup(prefixOf(attributeName))) {
                error = fail(node, "Reference to undeclared namespace prefix: '" +
                                       std::string(prefixOf(attributeName)) + "'.");
                return false;
            }
        }
        return true;
    });
    if (error)
        return error;
    return std::nullopt;
}

std::optional<ParseError> parseInto(DocumentTree& tree, std::string_view text,
                                    const SchemaCache* cache) {
    if (auto error = checkCharacters(text))
        return error;
    if (auto error = checkTreeSize(text))
        return error;
    const auto parsed =
        tree.doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!parsed)
        return ParseError::at(kXmlNotWellFormed, parsed.description(), text, parsed.offset);
    if (const auto root = tree.doc.document_element(); root && root.offset_debug() >= 0)
        tree.parsed = std::string_view(root.name() - root.offset_debug(), text.size());
    std::vector<SchemaDeclaration> declarations;
    if (auto error = checkStructure(tree.doc, text, declarations))
        return error;
    if (auto error = checkMarkup(text))
        return error;
    // Without an "x-schema:" namespace nothing in the text is declared by a schema.
    if (!cache || declarations.empty())
        return std::nullopt;

    for (const auto& declaration : declarations) {
        if (tree.schemaFor(declaration.namespaceURI))
            continue;
        const auto file = declaration.namespaceURI.substr(kXSchemaScheme.size());
        if (!isPlainSchemaFileName(file))
            return ParseError::at(kXmlSchemaRefused,
                                  "The schema name '" + std::string(file) +
                                      "' is not a plain file name.",
                                  text, declaration.element.offset_debug());
        auto schema = cache->get(declaration.namespaceURI);
        if (!schema) {
            auto error = ParseError::at(com::INET_E_OBJECT_NOT_FOUND,
                                        "The schema '" + std::string(declaration.namespaceURI) +
                                            "' is not in the schema cache.",
                                        text, declaration.element.offset_debug());
            error.url = std::string(file);
            return error;
        }
        tree.schemas.emplace_back(std::string(declaration.namespaceURI), std::move(schema));
    }
    return XdrValidator(tree, *cache, text).run();
}

} // namespace

Document::Document() : m_state(std::make_shared<State>()) {}

bool Document::loadXML(std::string_view text) {
    auto tree = std::make_shared<DocumentTree>();
    auto error = parseInto(*tree, text, m_state->schemas.get());
    if (error) {
        m_state->tree = std::make_shared<DocumentTree>();
        m_state->error = std::move(*error);
        return false;
    }
    m_state->tree = std::move(tree);
    m_state->error = ParseError();
    return true;
}

const ParseError& Document::parseError() const {
    return m_state->error;
}

void Document::setSchemas(std::shared_ptr<SchemaCache> cache) {
    m_state->schemas = std::move(cache);
}

std::shared_ptr<SchemaCache> Document::schemas() const {
    return m_state->schemas;
}

Node Document::node() const {
    return Node(m_state->tree, m_state->tree->doc);
}

void Document::appendXmlDeclaration() {
    auto& doc = m_state->tree->doc;
    if (doc.first_child().type() == pugi::node_declaration)
        return;
    auto declaration = doc.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
}

} // namespace platform::xml
