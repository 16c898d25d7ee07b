#include "platform/xml/XdrSchema.h"

#include "platform/com/WholeFile.h"
#include "platform/xml/ContentAutomaton.h"
#include "platform/xml/Namespaces.h"
#include "platform/xml/ParseError.h"
#include "platform/xml/SourceCheck.h"

#include <pugixml.hpp>

#include <utility>

namespace platform::xml {

using com::ComError;

namespace {

constexpr std::string_view kXdrNamespace = "urn:schemas-microsoft-com:xml-data";
constexpr std::string_view kDataTypesNamespace = "urn:schemas-microsoft-com:datatypes";
constexpr const char* kSource = "SchemaCache";

bool sameName(const SchemaName& name, std::string_view namespaceURI, std::string_view localName) {
    return name.localName == localName && name.namespaceURI == namespaceURI;
}

void collectReferences(const Particle& particle, std::vector<SchemaName>& names) {
    if (particle.kind == Particle::Kind::Element) {
        for (const auto& known : names)
            if (sameName(known, particle.element.namespaceURI, particle.element.localName))
                return;
        names.push_back(particle.element);
        return;
    }
    for (const auto& child : particle.children)
        collectReferences(child, names);
}

/// A name the schema may give an attribute that validation adds to documents: one the reader
/// takes back as a plain attribute name (no prefix, no namespace declaration).
bool isAttributeName(std::string_view name) {
    const auto isLetter = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
    };
    if (name.empty() || !isLetter(static_cast<unsigned char>(name.front())) || name == "xmlns")
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isLetter(byte) && !(byte >= '0' && byte <= '9') && byte != '-' && byte != '.')
            return false;
    }
    return true;
}

} // namespace

const AttributeUse* ElementDecl::findAttribute(std::string_view namespaceURI,
                                               std::string_view localName) const {
    for (const auto& use : attributes)
        if (sameName(use.type, namespaceURI, localName))
            return &use;
    return nullptr;
}

bool ElementDecl::references(std::string_view namespaceURI, std::string_view localName,
                             std::string_view ownNamespace) const {
    for (const auto& name : referencedElements)
        if (sameName(name, namespaceURI, localName) ||
            (namespaceURI.empty() && sameName(name, ownNamespace, localName)))
            return true;
    return false;
}

const ElementDecl* XdrSchema::findElement(std::string_view localName) const {
    const auto found = m_elements.find(localName);
    return found == m_elements.end() ? nullptr : &found->second;
}

const AttributeDecl* XdrSchema::findAttribute(std::string_view localName) const {
    const auto found = m_attributes.find(localName);
    return found == m_attributes.end() ? nullptr : &found->second;
}

/// Turns the text of an XDR schema into an XdrSchema, raising E_FAIL with the place of the
/// first fault.
class XdrSchemaCompiler {
public:
    XdrSchemaCompiler(std::string_view text, std::string sourceName)
        : m_text(text), m_source(std::move(sourceName)) {}

    std::shared_ptr<const XdrSchema> compile() {
        pugi::xml_document doc;
        const auto parsed =
            doc.load_buffer(m_text.data(), m_text.size(), pugi::parse_default, pugi::encoding_auto);
        if (!parsed)
            failAt(parsed.offset, parsed.description());
        // Texts in other encodings are converted by the parser; a UTF-8 one is taken as it is,
        // and its defaults go into documents, which must stay readable.
        if (parsed.encoding == pugi::encoding_utf8)
            if (const auto error = checkCharacters(m_text))
                failWith(*error);
        const auto root = doc.document_element();
        if (!isXdr(root, "Schema"))
            fail(root, "the document is no XDR schema");

        auto schema = std::make_shared<XdrSchema>();
        schema->m_name = root.attribute("name").value();
        for (const auto child : root.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (isXdr(child, "ElementType")) {
                auto decl = elementType(child);
                const auto name = decl.name;
                if (!schema->m_elements.emplace(name, std::move(decl)).second)
                    fail(child, "ElementType '" + name + "' is declared twice");
            } else if (isXdr(child, "AttributeType")) {
                auto decl = attributeType(child);
                const auto name = decl.name;
                if (!schema->m_attributes.emplace(name, std::move(decl)).second)
                    fail(child, "AttributeType '" + name + "' is declared twice");
            } else {
                expectIgnorable(child);
            }
        }
        resolve(*schema, root);
        // Once the declarations stand where they stay: an automaton points into its model.
        for (auto& [name, decl] : schema->m_elements)
            if (decl.content == ContentKind::EltOnly)
                decl.automaton = std::make_shared<const ContentAutomaton>(decl.model);
        return schema;
    }

private:
    [[noreturn]] void failAt(std::ptrdiff_t offset, const std::string& message) const {
        failWith(ParseError::at(com::E_FAIL, message, m_text, offset));
    }

    [[noreturn]] void failWith(const ParseError& error) const {
        throw ComError(com::E_FAIL, kSource,
                       m_source + "(" + std::to_string(error.line) + "): " + error.reason);
    }

    /// A default goes into documents as an attribute value: it must be text XML can carry.
    void checkDefault(pugi::xml_node node, std::string_view value, const std::string& of) const {
        if (checkCharacters(value))
            fail(node, "the default of '" + of + "' holds a character XML does not allow");
    }

    [[noreturn]] void fail(pugi::xml_node where, const std::string& message) const {
        failAt(where.offset_debug(), message);
    }

    bool isXdr(pugi::xml_node node, std::string_view localName) const {
        if (node.type() != pugi::node_element || localNameOf(node.name()) != localName)
            return false;
        const auto ns = namespaceOfPrefix(node, prefixOf(node.name()));
        return ns && *ns == kXdrNamespace;
    }

    /// Descriptions and elements of other vocabularies may stand anywhere; other XDR elements
    /// are faults of the schema.
    void expectIgnorable(pugi::xml_node node) const {
        if (isXdr(node, "description"))
            return;
        const auto ns = namespaceOfPrefix(node, prefixOf(node.name()));
        if (ns && *ns == kXdrNamespace)
            fail(node, std::string("unexpected element '") + node.name() + "'");
    }

    /// The value of the attribute dt:<localName>, whatever prefix the schema binds to the
    /// data-type namespace.
    std::optional<std::string_view> dataTypeAttribute(pugi::xml_node node,
                                                      std::string_view localName) const {
        for (const auto attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            const auto prefix = prefixOf(name);
            if (prefix.empty() || localNameOf(name) != localName)
                continue;
            const auto ns = namespaceOfPrefix(node, prefix);
            if (ns && *ns == kDataTypesNamespace)
                return std::string_view(attribute.value());
        }
        return std::nullopt;
    }

    /// dt:type and dt:values of a declaration or of its "datatype" child.
    void readDataType(pugi::xml_node node, DataType& type, std::vector<std::string>& values,
                      bool& typed) const {
        if (const auto name = dataTypeAttribute(node, "type")) {
            const auto known = dataTypeFromName(trimXmlSpace(*name));
            if (!known)
                fail(node, "unknown data type '" + std::string(*name) + "'");
            type = *known;
            typed = true;
        }
        if (const auto list = dataTypeAttribute(node, "values")) {
            values.clear();
            for (const std::string_view value : xmlTokens(*list))
                values.emplace_back(value);
        }
    }

    void checkEnumeration(pugi::xml_node node, DataType type,
                          const std::vector<std::string>& values) const {
        if (type == DataType::Enumeration && values.empty())
            fail(node, "an enumeration needs dt:values");
    }

    bool yesNo(pugi::xml_node node, const char* attributeName, bool fallback) const {
        const auto attribute = node.attribute(attributeName);
        if (!attribute)
            return fallback;
        const std::string_view value = attribute.value();
        if (value == "yes")
            return true;
        if (value == "no")
            return false;
        fail(node, std::string(attributeName) + " must be \"yes\" or \"no\"");
    }

    SchemaName reference(pugi::xml_node where, std::string_view qualifiedName) const {
        if (qualifiedName.empty())
            fail(where, "a reference needs a type");
        const auto prefix = prefixOf(qualifiedName);
        if (prefix.empty())
            return {std::string(), std::string(qualifiedName)};
        const auto ns = namespaceOfPrefix(where, prefix);
        if (!ns)
            fail(where, "undeclared prefix '" + std::string(prefix) + "'");
        if (!isXSchemaNamespace(*ns))
            fail(where, "'" + std::string(qualifiedName) + "' refers to no schema");
        return {std::string(*ns), std::string(localNameOf(qualifiedName))};
    }

    AttributeDecl attributeType(pugi::xml_node node) const {
        AttributeDecl decl;
        decl.name = node.attribute("name").value();
        if (decl.name.empty())
            fail(node, "AttributeType without a name");
        if (!isAttributeName(decl.name))
            fail(node, "'" + decl.name + "' is no attribute name");
        bool typed = false;
        readDataType(node, decl.type, decl.values, typed);
        for (const auto child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (isXdr(child, "datatype"))
                readDataType(child, decl.type, decl.values, typed);
            else
                expectIgnorable(child);
        }
        checkEnumeration(node, decl.type, decl.values);
        decl.required = yesNo(node, "required", false);
        if (const auto value = node.attribute("default")) {
            checkDefault(node, value.value(), decl.name);
            if (!isValidValue(decl.type, value.value(), decl.values))
                fail(node, "the default of '" + decl.name + "' is no valid value of its type");
            decl.defaultValue = value.value();
        }
        return decl;
    }

    void occurrence(pugi::xml_node node, Particle& particle) const {
        if (const auto min = node.attribute("minOccurs")) {
            const std::string_view value = min.value();
            if (value != "0" && value != "1")
                fail(node, "minOccurs must be 0 or 1");
            particle.optional = value == "0";
        }
        if (const auto max = node.attribute("maxOccurs")) {
            const std::string_view value = max.value();
            if (value != "1" && value != "*")
                fail(node, "maxOccurs must be 1 or *");
            particle.repeatable = value == "*";
        }
    }

    ParticleOrder order(pugi::xml_node node, ParticleOrder fallback) const {
        const auto attribute = node.attribute("order");
        if (!attribute)
            return fallback;
        const std::string_view value = attribute.value();
        if (value == "seq")
            return ParticleOrder::Seq;
        if (value == "one")
            return ParticleOrder::One;
        if (value == "many")
            return ParticleOrder::Many;
        fail(node, "order must be seq, one or many");
    }

    Particle elementParticle(pugi::xml_node node) const {
        Particle particle;
        particle.kind = Particle::Kind::Element;
        particle.element = reference(node, node.attribute("type").value());
        occurrence(node, particle);
        return particle;
    }

    Particle group(pugi::xml_node node) const {
        Particle particle;
        particle.order = order(node, ParticleOrder::Seq);
        occurrence(node, particle);
        for (const auto child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (isXdr(child, "element"))
                particle.children.push_back(elementParticle(child));
            else if (isXdr(child, "group"))
                particle.children.push_back(group(child));
            else
                expectIgnorable(child);
        }
        return particle;
    }

    ContentKind content(pugi::xml_node node, bool typed) const {
        const auto attribute = node.attribute("content");
        if (!attribute)
            return typed ? ContentKind::TextOnly : ContentKind::Mixed;
        const std::string_view value = attribute.value();
        ContentKind kind;
        if (value == "empty")
            kind = ContentKind::Empty;
        else if (value == "textOnly")
            kind = ContentKind::TextOnly;
        else if (value == "eltOnly")
            kind = ContentKind::EltOnly;
        else if (value == "mixed")
            kind = ContentKind::Mixed;
        else
            fail(node, "content must be empty, textOnly, eltOnly or mixed");
        if (typed && kind != ContentKind::TextOnly)
            fail(node, "an element with a data type must have textOnly content");
        return kind;
    }

    ElementDecl elementType(pugi::xml_node node) const {
        ElementDecl decl;
        decl.name = node.attribute("name").value();
        if (decl.name.empty())
            fail(node, "ElementType without a name");
        bool typed = false;
        readDataType(node, decl.type, decl.values, typed);
        for (const auto child : node.children())
            if (isXdr(child, "datatype"))
                readDataType(child, decl.type, decl.values, typed);
        checkEnumeration(node, decl.type, decl.values);
        decl.content = content(node, typed);

        if (const auto model = node.attribute("model")) {
            const std::string_view value = model.value();
            if (value != "open" && value != "closed")
                fail(node, "model must be open or closed");
            decl.open = value == "open";
        }
        const bool mixed = decl.content == ContentKind::Mixed;
        decl.model.order = order(node, mixed ? ParticleOrder::Many : ParticleOrder::Seq);
        if (mixed && decl.model.order != ParticleOrder::Many)
            fail(node, "mixed content needs order many");

        for (const auto child : node.children()) {
            if (child.type() != pugi::node_element || isXdr(child, "datatype"))
                continue;
            if (isXdr(child, "element") || isXdr(child, "group")) {
                if (decl.content == ContentKind::Empty || decl.content == ContentKind::TextOnly)
                    fail(child, "'" + decl.name + "' has no element content");
                if (mixed && isXdr(child, "group"))
                    fail(child, "mixed content takes no groups");
                decl.model.children.push_back(isXdr(child, "element") ? elementParticle(child)
                                                                      : group(child));
            } else if (isXdr(child, "AttributeType")) {
                decl.localAttributes.push_back(attributeType(child));
            } else if (isXdr(child, "attribute")) {
                AttributeUse use;
                use.type = reference(child, child.attribute("type").value());
                if (decl.findAttribute(use.type.namespaceURI, use.type.localName))
                    fail(child, "attribute '" + use.type.localName + "' is used twice");
                if (child.attribute("required"))
                    use.required = yesNo(child, "required", false);
                if (const auto value = child.attribute("default")) {
                    checkDefault(child, value.value(), use.type.localName);
                    use.defaultValue = value.value();
                }
                decl.attributes.push_back(std::move(use));
            } else {
                expectIgnorable(child);
            }
        }
        collectReferences(decl.model, decl.referencedElements);
        return decl;
    }

    /// Links every reference within the schema, now that all declarations are known; references
    /// to other schemas are resolved through the cache when a document is validated.
    void resolve(XdrSchema& schema, pugi::xml_node root) const {
        for (auto& [name, decl] : schema.m_elements) {
            for (auto& use : decl.attributes) {
                if (!use.type.namespaceURI.empty())
                    continue;
                for (const auto& local : decl.localAttributes)
                    if (local.name == use.type.localName)
                        use.decl = &local;
                if (!use.decl)
                    use.decl = schema.findAttribute(use.type.localName);
                if (!use.decl)
                    fail(root, "ElementType '" + name + "' uses the undeclared attribute '" +
                                   use.type.localName + "'");
                if (use.defaultValue &&
                    !isValidValue(use.decl->type, *use.defaultValue, use.decl->values))
                    fail(root, "the default of attribute '" + use.type.localName + "' of '" + name +
                                   "' is no valid value of its type");
            }
            for (const auto& reference : decl.referencedElements)
                if (reference.namespaceURI.empty() && !schema.findElement(reference.localName))
                    fail(root, "ElementType '" + name + "' refers to the undeclared element '" +
                                   reference.localName + "'");
        }
    }

    std::string_view m_text;
    std::string m_source;
};

std::shared_ptr<const XdrSchema> XdrSchema::parse(std::string_view text,
                                                  const std::string& sourceName) {
    return XdrSchemaCompiler(text, sourceName).compile();
}

std::string XdrSchema::readFile(const std::filesystem::path& file) {
    auto text = platform::com::readWholeFileIfAny(file);
    if (!text)
        throw ComError(INET_E_RESOURCE_NOT_FOUND, kSource,
                       "The schema file '" + file.string() + "' cannot be read.");
    return std::move(*text);
}

} // namespace platform::xml
