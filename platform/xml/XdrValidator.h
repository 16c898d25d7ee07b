#pragma once

#include "platform/xml/ContentAutomaton.h"
#include "platform/xml/Namespaces.h"
#include "platform/xml/ParseError.h"

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform::xml {

struct AttributeDecl;
struct DocumentTree;
struct ElementDecl;
class SchemaCache;
class XdrSchema;

/// Checks a parsed document against the XDR schemas of its "x-schema:" namespaces: declared
/// elements, content models, attributes and the data types of texts and values. It also adds the
/// schema defaults of absent attributes to the tree, as a validating parser does.
///
/// Every element of an "x-schema:" namespace is checked against its ElementType; attributes with
/// the prefix of such a namespace are checked against that schema's AttributeType wherever they
/// stand. Elements of other namespaces are checked only as children of a closed content model.
class XdrValidator {
public:
    /// `tree.schemas` must hold the schema of every "x-schema:" namespace the document declares;
    /// schemas that only a schema refers to are taken from `cache` and added to the tree.
    /// `text` is the parsed text, for the line numbers of errors.
    XdrValidator(DocumentTree& tree, const SchemaCache& cache, std::string_view text);

    /// The first fault, or nullopt for a valid document. A schema that a schema refers to and
    /// that the cache lacks gives INET_E_OBJECT_NOT_FOUND with its file name as url.
    std::optional<ParseError> run();

    /// The ElementType of an element of a validated tree; nullptr when it has none.
    static const ElementDecl* elementDeclaration(const DocumentTree& tree, pugi::xml_node element);

    /// The AttributeType of an attribute of a validated tree; nullptr when it has none.
    static const AttributeDecl* attributeDeclaration(const DocumentTree& tree,
                                                     pugi::xml_node element,
                                                     pugi::xml_attribute attribute);

private:
    struct PendingReference {
        pugi::xml_node element;
        std::string value;
    };

    const XdrSchema* findSchema(std::string_view namespaceURI);
    std::optional<ParseError> validateElement(pugi::xml_node element);
    std::optional<ParseError> validateAttributes(pugi::xml_node element,
                                                 std::string_view namespaceURI,
                                                 const ElementDecl* decl);
    std::optional<ParseError> applyAttributeUses(pugi::xml_node element,
                                                 std::string_view namespaceURI,
                                                 const ElementDecl& decl);
    std::optional<ParseError> checkValue(pugi::xml_node element, const AttributeDecl& decl,
                                         std::string_view name, std::string_view value);
    std::optional<ParseError> validateContent(pugi::xml_node element, std::string_view namespaceURI,
                                              const ElementDecl& decl);
    std::optional<ParseError> checkReferences();

    ParseError invalid(pugi::xml_node where, std::string reason) const;
    ParseError missingSchema(pugi::xml_node where, std::string_view namespaceURI) const;

    DocumentTree& m_tree;
    const SchemaCache& m_cache;
    std::string_view m_text;
    std::unordered_set<std::string> m_ids;
    std::vector<PendingReference> m_references;
    NamespaceScope m_scope;
    /// What reading the order of an element's children takes, kept from element to element.
    ContentAutomaton::Scratch m_runScratch;
    /// The children of the element whose content is read: each with its namespace (empty for
    /// the element's own) and local name.
    struct Child {
        pugi::xml_node node;
        std::string_view namespaceURI;
        std::string_view localName;
    };
    std::vector<Child> m_children;
};

} // namespace platform::xml
