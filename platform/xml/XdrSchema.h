#pragma once

#include "platform/xml/DataType.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::xml {

class ContentAutomaton;

/// How an element's content may look ("content" of an ElementType).
enum class ContentKind : std::uint8_t { Empty, TextOnly, EltOnly, Mixed };

/// How the children of a content model follow each other ("order"): in sequence, exactly one of
/// them, or any of them in any order and number.
enum class ParticleOrder : std::uint8_t { Seq, One, Many };

/// A declared name as a schema refers to it: the local name and the namespace of the schema that
/// declares it; an empty namespace stands for the referring schema itself.
struct SchemaName {
    std::string namespaceURI;
    std::string localName;
};

/// An AttributeType: the type of an attribute's value, its default and whether it is required.
struct AttributeDecl {
    std::string name;
    DataType type = DataType::None;
    std::vector<std::string> values; ///< the allowed values of an enumeration
    std::optional<std::string> defaultValue;
    bool required = false;
};

/// An "attribute" of an ElementType: which AttributeType, and the overrides it gives.
struct AttributeUse {
    SchemaName type;
    const AttributeDecl* decl = nullptr; ///< resolved when declared in the same schema
    std::optional<bool> required;
    std::optional<std::string> defaultValue;
};

/// One particle of a content model: an element reference or a group, with its occurrence.
struct Particle {
    enum class Kind : std::uint8_t { Element, Group };
    Kind kind = Kind::Group;
    ParticleOrder order = ParticleOrder::Seq;
    bool optional = false;   ///< minOccurs="0"
    bool repeatable = false; ///< maxOccurs="*"
    SchemaName element;      ///< the ElementType of an element particle
    std::vector<Particle> children;
};

/// An ElementType of a schema.
struct ElementDecl {
    std::string name;
    ContentKind content = ContentKind::Mixed;
    bool open = true; ///< model="open": undeclared children and attributes are allowed
    DataType type = DataType::None;
    std::vector<std::string> values;
    Particle model; ///< the top group; its order is the ElementType's order
    std::vector<AttributeDecl> localAttributes;
    std::vector<AttributeUse> attributes;
    std::vector<SchemaName> referencedElements; ///< every element the model names
    /// The model compiled for reading children, for an element-only content; built with the
    /// schema, which holds the model it points into.
    std::shared_ptr<const ContentAutomaton> automaton;

    /// The attribute use for a name as the schema refers to it; nullptr when not declared.
    const AttributeUse* findAttribute(std::string_view namespaceURI,
                                      std::string_view localName) const;
    /// True when the content model names that element. An empty `namespaceURI` stands for the
    /// schema's own namespace, `ownNamespace`, which a schema may also spell out.
    bool references(std::string_view namespaceURI, std::string_view localName,
                    std::string_view ownNamespace) const;
};

/// One compiled XDR schema: its ElementTypes and global AttributeTypes. Immutable once built;
/// shared by the schema cache and by the documents validated against it.
class XdrSchema {
public:
    XdrSchema() = default;
    // Declarations point at each other inside the schema, so it is never copied.
    XdrSchema(const XdrSchema&) = delete;
    XdrSchema& operator=(const XdrSchema&) = delete;

    /// The text of a schema file, to be compiled by parse() under its file name. Raises ComError
    /// INET_E_RESOURCE_NOT_FOUND when the file cannot be read.
    static std::string readFile(const std::filesystem::path& file);

    /// Compiles a schema text; `sourceName` names it in error descriptions.
    static std::shared_ptr<const XdrSchema> parse(std::string_view text,
                                                  const std::string& sourceName);

    /// The schema's "name" attribute (may be empty).
    const std::string& name() const { return m_name; }

    /// The ElementType of that name; nullptr when the schema has none.
    const ElementDecl* findElement(std::string_view localName) const;

    /// The global AttributeType of that name; nullptr when the schema has none.
    const AttributeDecl* findAttribute(std::string_view localName) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>()(text);
        }
    };
    template <class T> using Map = std::unordered_map<std::string, T, Hash, std::equal_to<>>;

    friend class XdrSchemaCompiler;
    std::string m_name;
    Map<ElementDecl> m_elements;
    Map<AttributeDecl> m_attributes;
};

/// The error raised for a schema file that cannot be read.
inline constexpr com::HRESULT INET_E_RESOURCE_NOT_FOUND = static_cast<com::HRESULT>(0x800C0005u);

} // namespace platform::xml
