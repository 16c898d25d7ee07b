#include "platform/xml/XdrValidator.h"

#include "platform/xml/DocumentTree.h"
#include "platform/xml/Namespaces.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/XdrSchema.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

namespace platform::xml {

namespace {

/// What an attribute of an element is declared as.
struct AttributeMatch {
    const AttributeDecl* decl = nullptr;
    std::string_view namespaceURI;     ///< of a prefixed attribute
    std::string_view missingNamespace; ///< a schema the lookup needed and did not find
};

/// Finds the declaration of the attribute `name` of `element` (whose ElementType is `decl`, or
/// nullptr). An unprefixed attribute is declared only by the ElementType; a prefixed one of an
/// "x-schema:" namespace by the ElementType's use of it or else by that schema's AttributeType.
template <class Resolve, class FindSchema>
AttributeMatch matchAttribute(std::string_view elementNamespace, const ElementDecl* decl,
                              std::string_view name, Resolve&& resolvePrefix,
                              FindSchema&& findSchema) {
    AttributeMatch match;
    const auto prefix = prefixOf(name);
    if (prefix.empty()) {
        if (decl)
            if (const auto* use = decl->findAttribute({}, name))
                match.decl = use->decl;
        return match;
    }
    const std::optional<std::string_view> ns = resolvePrefix(prefix);
    if (!ns || !isXSchemaNamespace(*ns))
        return match;
    match.namespaceURI = *ns;
    const auto local = localNameOf(name);
    if (decl) {
        const bool own = *ns == elementNamespace;
        const auto* use = decl->findAttribute(own ? std::string_view() : *ns, local);
        if (!use && own)
            use = decl->findAttribute(*ns, local); // the schema spelt its own namespace out
        if (use && use->decl) {
            match.decl = use->decl;
            return match;
        }
    }
    const XdrSchema* schema = findSchema(*ns);
    if (!schema)
        match.missingNamespace = *ns;
    else
        match.decl = schema->findAttribute(local);
    return match;
}

std::string_view elementNamespace(pugi::xml_node element) {
    return namespaceOfPrefix(element, prefixOf(element.name())).value_or(std::string_view());
}

bool isBlank(std::string_view text) {
    return trimXmlSpace(text).empty();
}

bool isText(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

} // namespace

XdrValidator::XdrValidator(DocumentTree& tree, const SchemaCache& cache, std::string_view text)
    : m_tree(tree), m_cache(cache), m_text(text) {}

const XdrSchema* XdrValidator::findSchema(std::string_view namespaceURI) {
    if (const auto* schema = m_tree.schemaFor(namespaceURI))
        return schema;
    auto schema = m_cache.get(namespaceURI);
    if (!schema)
        return nullptr;
    m_tree.schemas.emplace_back(std::string(namespaceURI), schema);
    return schema.get();
}

ParseError XdrValidator::invalid(pugi::xml_node where, std::string reason) const {
    return ParseError::at(kXmlNotValid, std::move(reason), m_text, where.offset_debug());
}

ParseError XdrValidator::missingSchema(pugi::xml_node where, std::string_view namespaceURI) const {
    const auto file = namespaceURI.substr(kXSchemaScheme.size());
    if (!isPlainSchemaFileName(file))
        return ParseError::at(kXmlSchemaRefused,
                              "The schema name '" + std::string(file) +
                                  "' is not a plain file name.",
                              m_text, where.offset_debug());
    auto error =
        ParseError::at(com::INET_E_OBJECT_NOT_FOUND,
                       "The schema '" + std::string(namespaceURI) + "' is not in the schema cache.",
                       m_text, where.offset_debug());
    error.url = std::string(file);
    return error;
}

std::optional<ParseError> XdrValidator::run() {
    std::optional<ParseError> error;
    walkElements(m_tree.doc.document_element(), m_scope, [&](pugi::xml_node element) {
        error = validateElement(element);
        return !error;
    });
    m_tree.elements.done();
    m_tree.prefixedAttributes.done();
    if (error)
        return error;
    return checkReferences();
}

std::optional<ParseError> XdrValidator::validateElement(pugi::xml_node element) {
    const char* const name = element.name();
    const auto ns = m_scope.lookup(prefixOf(name)).value_or(std::string_view());
    const ElementDecl* decl = nullptr;
    if (isXSchemaNamespace(ns)) {
        const auto* schema = findSchema(ns);
        if (!schema)
            return missingSchema(element, ns);
        decl = schema->findElement(localNameOf(name));
        if (!decl)
            return invalid(element, "Element '" + std::string(name) +
                                        "' is not declared in the schema '" + std::string(ns) +
                                        "'.");
    }
    if (const auto offset = m_tree.offsetOf(name))
        m_tree.elements.add(*offset, decl);
    if (auto error = validateAttributes(element, ns, decl))
        return error;
    if (!decl)
        return std::nullopt;
    if (auto error = applyAttributeUses(element, ns, *decl))
        return error;
    return validateContent(element, ns, *decl);
}

std::optional<ParseError> XdrValidator::validateAttributes(pugi::xml_node element,
                                                           std::string_view namespaceURI,
                                                           const ElementDecl* decl) {
    for (auto attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* const raw = attribute.name();
        const std::string_view name = raw;
        const auto prefix = prefixOf(name);
        if (prefix == "xml" || isNamespaceDeclaration(name))
            continue;
        const auto match = matchAttribute(
            namespaceURI, decl, name, [this](std::string_view p) { return m_scope.lookup(p); },
            [this](std::string_view ns) { return findSchema(ns); });
        if (!match.missingNamespace.empty())
            return missingSchema(element, match.missingNamespace);
        if (!prefix.empty())
            if (const auto offset = m_tree.offsetOf(raw))
                m_tree.prefixedAttributes.add(*offset, match.decl);
        if (match.decl) {
            if (auto error = checkValue(element, *match.decl, name, attribute.value()))
                return error;
        } else if (!match.namespaceURI.empty()) {
            return invalid(element, "Attribute '" + std::string(name) +
                                        "' is not declared in the schema '" +
                                        std::string(match.namespaceURI) + "'.");
        } else if (decl && !decl->open) {
            return invalid(element, "Attribute '" + std::string(name) +
                                        "' is not declared for element '" + element.name() + "'.");
        }
    }
    return std::nullopt;
}

std::optional<ParseError> XdrValidator::applyAttributeUses(pugi::xml_node element,
                                                           std::string_view namespaceURI,
                                                           const ElementDecl& decl) {
    for (const auto& use : decl.attributes) {
        const AttributeDecl* type = use.decl;
        const std::string_view useNamespace = use.type.namespaceURI;
        if (!type) {
            const auto* schema = findSchema(useNamespace);
            if (!schema)
                return missingSchema(element, useNamespace);
            type = schema->findAttribute(use.type.localName);
            if (!type)
                return invalid(element, "The schema '" + use.type.namespaceURI +
                                            "' declares no attribute '" + use.type.localName +
                                            "'.");
        }
        pugi::xml_attribute present;
        if (useNamespace.empty() || useNamespace == namespaceURI) {
            present = element.attribute(use.type.localName.c_str());
        }
        if (!present && !useNamespace.empty()) {
            for (auto attribute = element.first_attribute(); attribute;
                 attribute = attribute.next_attribute()) {
                const std::string_view name = attribute.name();
                const auto prefix = prefixOf(name);
                if (prefix.empty() || isNamespaceDeclaration(name) ||
                    localNameOf(name) != use.type.localName)
                    continue;
                const auto ns = m_scope.lookup(prefix);
                if (ns && *ns == useNamespace) {
                    present = attribute;
                    break;
                }
            }
        }
        if (present)
            continue;
        if (use.required.value_or(type->required))
            return invalid(element, "Required attribute '" + use.type.localName +
                                        "' is missing on element '" + element.name() + "'.");
        const auto& fallback = use.defaultValue ? use.defaultValue : type->defaultValue;
        if (!fallback)
            continue;
        if (useNamespace.empty()) {
            element.append_attribute(use.type.localName.c_str()).set_value(fallback->c_str());
        } else if (const auto prefix = m_scope.prefixFor(useNamespace);
                   prefix && !prefix->empty()) {
            const auto name = std::string(*prefix) + ":" + use.type.localName;
            element.append_attribute(name.c_str()).set_value(fallback->c_str());
        }
    }
    return std::nullopt;
}

std::optional<ParseError> XdrValidator::checkValue(pugi::xml_node element,
                                                   const AttributeDecl& decl, std::string_view name,
                                                   std::string_view value) {
    if (!isValidAttributeValue(decl.type, value, decl.values))
        return invalid(element, "The value '" + std::string(value) + "' of attribute '" +
                                    std::string(name) + "' is no valid " +
                                    std::string(dataTypeName(decl.type)) + ".");
    switch (decl.type) {
    case DataType::Id:
        if (!m_ids.emplace(trimXmlSpace(value)).second)
            return invalid(element,
                           "The id '" + std::string(trimXmlSpace(value)) + "' is used twice.");
        break;
    case DataType::IdRef:
    case DataType::IdRefs:
        m_references.push_back({element, std::string(value)});
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<ParseError> XdrValidator::validateContent(pugi::xml_node element,
                                                        std::string_view namespaceURI,
                                                        const ElementDecl& decl) {
    const char* const name = element.name();
    // A child's namespace, empty for the parent's own, and its local name. The children that
    // declare no namespace of their own share the bindings in scope here, where each prefix
    // they use answers the same.
    std::optional<std::string_view> lastPrefix;
    std::string_view lastNamespace;
    const auto nameOf = [&](pugi::xml_node child) {
        const std::string_view qualified = child.name();
        const auto prefix = prefixOf(qualified);
        std::string_view ns;
        if (const auto own = NamespaceScope::declaredOn(child, prefix)) {
            ns = *own;
        } else {
            if (lastPrefix != prefix) {
                lastNamespace = m_scope.lookup(prefix).value_or(std::string_view());
                lastPrefix = prefix;
            }
            ns = lastNamespace;
        }
        if (ns == namespaceURI)
            ns = {};
        return std::pair(ns, localNameOf(qualified));
    };
    // Every child is checked against the names the model gives before the order is read, so
    // that a child the model does not name at all is what an error reports first. The names of
    // the children that the order then reads are kept from that first pass.
    const bool namesChecked = !decl.open || decl.content == ContentKind::Empty;
    const bool orderRead = decl.content == ContentKind::EltOnly;
    m_children.clear();
    bool hasText = false;
    for (auto child = element.first_child(); child; child = child.next_sibling()) {
        const auto type = child.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            hasText = hasText || !isBlank(child.value());
            continue;
        }
        if (type != pugi::node_element || (!namesChecked && !orderRead))
            continue;
        const auto [ns, local] = nameOf(child);
        // An open model lets elements it does not name stand between those it names.
        const bool named = decl.references(ns, local, namespaceURI);
        if (namesChecked && !named)
            return invalid(child, "Element '" + std::string(child.name()) +
                                      "' is not allowed in element '" + name + "'.");
        if (orderRead && named)
            m_children.push_back({child, ns, local});
    }

    switch (decl.content) {
    case ContentKind::Empty:
        if (hasText)
            return invalid(element, "Element '" + std::string(name) + "' must be empty.");
        break;
    case ContentKind::TextOnly: {
        if (decl.type == DataType::None)
            break;
        std::string text;
        for (const auto child : element.children())
            if (isText(child))
                text += child.value();
        if (!isValidValue(decl.type, text, decl.values))
            return invalid(element, "The text '" + text + "' of element '" + name +
                                        "' is no valid " + std::string(dataTypeName(decl.type)) +
                                        ".");
        if (decl.type == DataType::Id && !m_ids.emplace(trimXmlSpace(text)).second)
            return invalid(element,
                           "The id '" + std::string(trimXmlSpace(text)) + "' is used twice.");
        if (decl.type == DataType::IdRef || decl.type == DataType::IdRefs)
            m_references.push_back({element, text});
        break;
    }
    case ContentKind::EltOnly: {
        if (hasText)
            return invalid(element, "Text is not allowed in element '" + std::string(name) + "'.");
        auto run = decl.automaton->start(namespaceURI, m_runScratch);
        for (const auto& [child, ns, local] : m_children)
            if (!run.take(ns, local))
                return invalid(child, "Element '" + std::string(child.name()) +
                                          "' is unexpected in element '" + name + "'.");
        if (!run.complete())
            return invalid(element,
                           "The content of element '" + std::string(name) + "' is incomplete.");
        break;
    }
    case ContentKind::Mixed:
        // Text and the named elements in any order and number.
        break;
    }
    return std::nullopt;
}

std::optional<ParseError> XdrValidator::checkReferences() {
    for (const auto& reference : m_references)
        for (const std::string_view id : xmlTokens(reference.value))
            if (!m_ids.contains(std::string(id)))
                return invalid(reference.element, "The id '" + std::string(id) +
                                                      "' is referred to but never declared.");
    return std::nullopt;
}

const ElementDecl* XdrValidator::elementDeclaration(const DocumentTree& tree,
                                                    pugi::xml_node element) {
    if (element.type() != pugi::node_element || tree.schemas.empty())
        return nullptr;
    if (const auto offset = tree.offsetOf(element.name()))
        if (const auto recorded = tree.elements.find(*offset))
            return *recorded;
    // An element made since the load.
    const auto ns = elementNamespace(element);
    if (!isXSchemaNamespace(ns))
        return nullptr;
    const auto* schema = tree.schemaFor(ns);
    return schema ? schema->findElement(localNameOf(element.name())) : nullptr;
}

const AttributeDecl* XdrValidator::attributeDeclaration(const DocumentTree& tree,
                                                        pugi::xml_node element,
                                                        pugi::xml_attribute attribute) {
    if (tree.schemas.empty())
        return nullptr;
    const std::string_view name = attribute.name();
    const auto findSchema = [&tree](std::string_view uri) { return tree.schemaFor(uri); };
    // Only the element's declaration tells what an attribute without prefix is.
    if (prefixOf(name).empty())
        return matchAttribute(
                   {}, elementDeclaration(tree, element), name,
                   [](std::string_view) { return std::optional<std::string_view>(); }, findSchema)
            .decl;
    // Namespace declarations and the "xml" attributes belong to no schema.
    if (const auto prefix = prefixOf(name); prefix == "xmlns" || prefix == "xml")
        return nullptr;
    if (const auto offset = tree.offsetOf(attribute.name()))
        if (const auto recorded = tree.prefixedAttributes.find(*offset))
            return *recorded;
    // An attribute made since the load.
    return matchAttribute(
               elementNamespace(element), elementDeclaration(tree, element), name,
               [element](std::string_view prefix) { return namespaceOfPrefix(element, prefix); },
               findSchema)
        .decl;
}

} // namespace platform::xml
