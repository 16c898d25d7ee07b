// The reading side of clsXmlConverter: a typed FDT value back into a Variant.
#include "Lib/fdtxml/clsXmlConverter.h"

#include "platform/com/HexDigits.h"
#include "platform/win/Utf8.h"
#include "platform/xml/Node.h"
#include "platform/xml/NodeList.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace lib {

namespace {

using platform::xml::Node;
using platform::xml::NodeType;

constexpr const char* kSource = "clsXmlConverter.xmlGetVariableValue";

enum class ValueKind { Text, Time, Double, Int16, Binary, Enumerator, BitEnumerator };

struct DataTypeKind {
    std::string_view name;
    ValueKind kind;
};

constexpr DataTypeKind kDataTypes[] = {
    {"ascii", ValueKind::Text},
    {"packedAscii", ValueKind::Text},
    {"password", ValueKind::Text},
    {"bitString", ValueKind::Text},
    {"hexString", ValueKind::Text},
    {"float", ValueKind::Double},
    {"double", ValueKind::Double},
    {"int", ValueKind::Int16},
    {"unsigned", ValueKind::Int16},
    {"index", ValueKind::Int16},
    {"date", ValueKind::Time},
    {"time", ValueKind::Time},
    {"dateAndTime", ValueKind::Time},
    {"duration", ValueKind::Time},
    {"binary", ValueKind::Binary},
    {"enumerator", ValueKind::Enumerator},
    {"bitEnumerator", ValueKind::BitEnumerator},
};

/// The attribute's typed value through `convert`; when the attribute is missing or does not
/// convert, its plain text instead (Null for a missing attribute). Raises for a Nothing element.
template <class Convert>
Variant readAttribute(const Node& element, const char* name, Convert&& convert) {
    Variant value;
    if (trapErrors([&] { value = convert(element.getAttributeNode(name).nodeTypedValue()); },
                   [](const ComError&) {}))
        return value;
    return element.getAttribute(name);
}

Variant asText(const Variant& value) {
    return Variant(value.toString(Locale::invariant()));
}

/// A date as its "yyyy-mm-dd" text: the writer's form, also when the document's schema typed it.
Variant asDateText(const Variant& value) {
    if (value.vt() == platform::com::VT_DATE)
        return Variant(platform::com::formatIsoDate(value.toDate()));
    return asText(value);
}

Variant asDouble(const Variant& value) {
    return Variant(platform::com::leadingNumber(value.toString(Locale::invariant())));
}

Variant asInt16(const Variant& value) {
    return value.changeType(platform::com::VT_I2, Locale::invariant());
}

/// Each pair of hexadecimal digits as the character of that code; a last single digit counts as
/// a whole byte. Raises type mismatch for any other character. A schema-typed value arrives as
/// its bytes already.
Variant asBytes(const Variant& value) {
    if (value.isArray()) {
        std::string text;
        for (const std::uint8_t byte : value.toBytes())
            platform::win::appendCodePoint(text, byte);
        return Variant(std::move(text));
    }
    std::string digits = value.toString(Locale::invariant());
    const auto first = digits.find_first_not_of(" \t\r\n");
    const auto last = digits.find_last_not_of(" \t\r\n");
    digits = first == std::string::npos ? std::string() : digits.substr(first, last - first + 1);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // A last digit without its partner stands for a character of its own.
        const int code = i + 1 < digits.size() ? platform::com::hexPairValue(digits, i)
                                               : platform::com::hexDigitValue(digits[i]);
        if (code < 0)
            throw ComError(kTypeMismatch, kSource,
                           "'" + digits + "' is no sequence of hexadecimal digits");
        platform::win::appendCodePoint(text, static_cast<char32_t>(code));
    }
    return Variant(std::move(text));
}

/// The first element of that name below `parent`; raises when there is none.
Node firstElementNamed(const Node& parent, const char* name) {
    const auto found = parent.getElementsByTagName(name);
    if (found.length() == 0)
        throw ComError(kSubscriptOutOfRange, kSource,
                       std::string("the fdt:Variant holds no ") + name + " element");
    return found.item(0);
}

} // namespace

Variant clsXmlConverter::xmlGetVariableValue(const Node& element) const {
    if (!element)
        return Variant();
    const auto variants = element.getElementsByTagName("fdt:Variant");
    if (variants.length() == 0)
        return Variant(nullptr);
    const Node variant = variants.item(0);
    const Variant dataType = variant.getAttribute("dataType");
    if (dataType.isNull())
        throw ComError(kInvalidUseOfNull, kSource, "the fdt:Variant has no dataType");
    const std::string typeName = dataType.toString(Locale::invariant());
    const Node data = variant.firstChild().asElement();

    const auto* known = std::find_if(std::begin(kDataTypes), std::end(kDataTypes),
                                     [&](const DataTypeKind& k) { return k.name == typeName; });
    if (known == std::end(kDataTypes))
        return Variant();
    switch (known->kind) {
    case ValueKind::Text:
        return readAttribute(data, "string", asText);
    case ValueKind::Time:
        return readAttribute(data, "time", asDateText);
    case ValueKind::Double:
        return readAttribute(data, "number", asDouble);
    case ValueKind::Int16:
        return readAttribute(data, "number", asInt16);
    case ValueKind::Binary:
        return readAttribute(data, "binData", asBytes);
    case ValueKind::Enumerator: {
        const Node entry = firstElementNamed(variant, "fdt:Variable").firstChild().asElement();
        if (!entry)
            throw ComError(kSubscriptOutOfRange, kSource,
                           "the fdt:Variable of an enumerator holds no entry");
        return readAttribute(entry, "index", asInt16);
    }
    case ValueKind::BitEnumerator: {
        std::uint32_t bits = 0;
        for (const Node child : firstElementNamed(variant, "fdt:BitVariable").childNodes()) {
            if (child.nodeType() != NodeType::Element)
                continue;
            const Variant index = readAttribute(child, "index", asText);
            // Masks are 32-bit patterns, written signed or unsigned.
            bits |= static_cast<std::uint32_t>(
                index.changeType(platform::com::VT_I8, Locale::invariant()).toInt64());
        }
        return Variant(static_cast<std::int32_t>(bits));
    }
    }
    return Variant();
}

} // namespace lib
