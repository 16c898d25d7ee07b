#include "frame/UserDialogReply.h"

#include "frame/FdtXml.h"

#include "platform/com/ComError.h"
#include "platform/xml/Document.h"

#include <pugixml.hpp>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace frame {

namespace {

std::string_view prefixOf(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1);
}

/// The first element below `node` (depth first) whose local name is `name`.
pugi::xml_node firstElement(pugi::xml_node node, std::string_view name) {
    return node.find_node([name](pugi::xml_node n) {
        return n.type() == pugi::node_element && localName(n.name()) == name;
    });
}

pugi::xml_node firstChildElement(pugi::xml_node node) {
    for (auto child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

/// The first child element of `parent`, made when there is none (named after the parent's
/// prefix, so that it stays in the same namespace).
pugi::xml_node valueElement(pugi::xml_node parent, std::string_view name) {
    if (const auto child = firstChildElement(parent))
        return child;
    return parent.append_child((std::string(prefixOf(parent.name())) + std::string(name)).c_str());
}

void setAttribute(pugi::xml_node element, const char* name, const std::string& value) {
    auto attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(value.c_str());
}

/// The entry with that index in the list of the type's entries (EnumeratorEntries or
/// BitEnumeratorEntries) below `variant`; empty when the list has none.
pugi::xml_node listedEntry(pugi::xml_node variant, const std::string& index) {
    return variant.find_node([&index](pugi::xml_node n) {
        if (n.type() != pugi::node_element || index != n.attribute("index").value())
            return false;
        const auto list = localName(n.parent().name());
        return list == "EnumeratorEntries" || list == "BitEnumeratorEntries";
    });
}

std::vector<std::string> indexesOf(const std::string& text) {
    std::vector<std::string> indexes;
    std::string current;
    for (const char c : text + " ") {
        if (c == ' ' || c == ',' || c == ';') {
            if (!current.empty())
                indexes.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return indexes;
}

/// Writes `input` into the Variant as its data type asks; false when the type is not one the
/// frame can enter.
bool enterValue(pugi::xml_node variant, const std::string& input) {
    const std::string type = variant.attribute("dataType").value();
    const char* attribute = nullptr;
    if (type == "ascii" || type == "packedAscii" || type == "password" || type == "bitString" ||
        type == "hexString")
        attribute = "string";
    else if (type == "float" || type == "double" || type == "int" || type == "unsigned" ||
             type == "index")
        attribute = "number";
    else if (type == "date" || type == "time" || type == "dateAndTime" || type == "duration")
        attribute = "time";
    else if (type == "binary")
        attribute = "binData";
    if (attribute) {
        setAttribute(valueElement(variant, "Value"), attribute, input);
        return true;
    }
    if (type != "enumerator" && type != "bitEnumerator")
        return false;
    // A bit enumeration carries its set bits in a BitVariable; an enumeration its entry in a
    // Variable.
    auto variable =
        type == "bitEnumerator" ? firstElement(variant, "BitVariable") : pugi::xml_node();
    if (!variable)
        variable = firstElement(variant, "Variable");
    if (!variable)
        return false;
    auto indexes = indexesOf(input);
    if (type == "enumerator" && indexes.size() > 1)
        indexes.resize(1);
    // The entries set: the existing ones are reused in order, others are made like the first.
    std::vector<pugi::xml_node> entries;
    for (auto child = variable.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            entries.push_back(child);
    const std::string entryName = entries.empty()
                                      ? std::string(prefixOf(variable.name())) + "EnumeratorEntry"
                                      : std::string(entries.front().name());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const auto entry =
            i < entries.size() ? entries[i] : variable.append_child(entryName.c_str());
        setAttribute(entry, "index", indexes[i]);
        // The user picks from the listed entries: the chosen one comes back with its name.
        if (const auto listed = listedEntry(variant, indexes[i]))
            for (auto attribute = listed.first_attribute(); attribute;
                 attribute = attribute.next_attribute())
                setAttribute(entry, attribute.name(), attribute.value());
    }
    for (std::size_t i = indexes.size(); i < entries.size(); ++i)
        variable.remove_child(entries[i]);
    return true;
}

/// Reads a dialog document as XML readers do: a text they refuse is no dialog, even where
/// pugixml alone would read something from it (and then save what no reader takes back). Both
/// the reply and the dialog's text read it this way. Returns why it is refused.
std::optional<std::string> loadDialog(pugi::xml_document& doc, std::string_view document) {
    platform::xml::Document wellFormed;
    if (!wellFormed.loadXML(document)) {
        const auto& error = wellFormed.parseError();
        return error.reason + " (line " + std::to_string(error.line) + ")";
    }
    const auto parsed = doc.load_buffer(document.data(), document.size(),
                                        pugi::parse_default | pugi::parse_declaration);
    if (!parsed)
        return std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset);
    return std::nullopt;
}

} // namespace

std::string userDialogReply(std::string_view document, const DialogAnswer& answer) {
    pugi::xml_document doc;
    if (const auto refused = loadDialog(doc, document))
        throw platform::com::ComError(platform::com::E_INVALIDARG, "UserDialog",
                                      "the dialog document is not XML: " + *refused);
    if (answer.input)
        if (const auto variant = firstElement(doc, "Variant"))
            enterValue(variant, *answer.input);
    // The button last: entering the value may drop elements, and the one that carries the
    // button must stay in the reply.
    auto message = firstElement(doc, "FDTUserMessage");
    if (!message)
        message = doc.document_element().append_child("FDTUserMessage");
    setAttribute(message, "resultMessage", answer.button);

    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

std::string dialogText(std::string_view document) {
    pugi::xml_document doc;
    if (loadDialog(doc, document))
        return {};
    std::string text;
    if (const auto message = firstElement(doc, "FDTUserMessage"))
        text = message.attribute("title").value();
    text += ":";
    for (const auto& found : doc.select_nodes("//*")) {
        const auto element = found.node();
        if (localName(element.name()) != "TextLine")
            continue;
        for (auto attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute())
            if (localName(attribute.name()) == "string")
                text += std::string(" ") + attribute.value();
    }
    return text;
}

} // namespace frame
