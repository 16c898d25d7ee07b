#include "frame/UserDialogReply.h"

#include "frame/FdtXml.h"

#include "platform/com/ComError.h"
#include "platform/hart/HartDate.h"
#include "platform/xml/Document.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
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

/// A line of an answer: how it ended and what it holds.
struct AnswerLine {
    enum class End { Line, TooLong, Input } end = End::Input;
    std::string text;
};

/// The next line of `in`, read a character at a time so that an input without line ends (a
/// device, a binary file) is never read whole: at most kMaxAnswerLength bytes are kept, and a
/// line that does not end within kMaxSkipped is given up with the input.
AnswerLine readAnswerLine(std::istream& in) {
    constexpr std::size_t kMaxSkipped = 64 * 1024;
    AnswerLine line;
    std::size_t read = 0;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\n') {
            if (line.end != AnswerLine::End::TooLong)
                line.end = AnswerLine::End::Line;
            return line;
        }
        if (++read > kMaxSkipped) {
            line.end = AnswerLine::End::Input;
            return line;
        }
        if (line.text.size() < kMaxAnswerLength)
            line.text += static_cast<char>(c);
        else
            line.end = AnswerLine::End::TooLong;
    }
    // The last line of an input without a final line end still counts.
    if (line.end != AnswerLine::End::TooLong && !line.text.empty())
        line.end = AnswerLine::End::Line;
    return line;
}

std::string_view trimmedAnswer(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

/// The value the fdt:Variant `variant` offers, as the user would enter it; nullopt when it offers
/// none.
std::optional<std::string> offeredValue(pugi::xml_node variant) {
    const std::string type = variant.attribute("dataType").value();
    if (type == "enumerator" || type == "bitEnumerator") {
        auto variable =
            type == "bitEnumerator" ? firstElement(variant, "BitVariable") : pugi::xml_node();
        if (!variable)
            variable = firstElement(variant, "Variable");
        std::string indexes;
        for (auto entry = variable.first_child(); entry; entry = entry.next_sibling())
            if (entry.type() == pugi::node_element && entry.attribute("index"))
                indexes +=
                    (indexes.empty() ? "" : " ") + std::string(entry.attribute("index").value());
        return indexes.empty() && type == "enumerator" ? std::nullopt
                                                       : std::optional<std::string>(indexes);
    }
    const auto value = firstChildElement(variant);
    for (const char* attribute : {"number", "string", "time", "binData"})
        if (value && value.attribute(attribute))
            return std::string(value.attribute(attribute).value());
    return std::nullopt;
}

/// Why `input` cannot be entered into the value the fdt:Variant `variant` asks for; nullopt
/// when it can.
std::optional<std::string> inputProblem(pugi::xml_node variant, std::string_view input) {
    const std::string type = variant.attribute("dataType").value();
    const bool whole = type == "int" || type == "unsigned" || type == "index";
    if (whole || type == "float" || type == "double") {
        double number = 0;
        const auto [end, error] =
            std::from_chars(input.data(), input.data() + input.size(), number);
        if (input.empty() || error != std::errc() || end != input.data() + input.size() ||
            !std::isfinite(number))
            return "'" + std::string(input) + "' is no number";
        if (whole && number != std::floor(number))
            return "'" + std::string(input) + "' is no whole number";
        if (type != "int" && number < 0)
            return "'" + std::string(input) + "' is below 0";
        return std::nullopt;
    }
    if (type == "enumerator" || type == "bitEnumerator") {
        const auto indexes = indexesOf(std::string(input));
        if (indexes.empty() || (type == "enumerator" && indexes.size() > 1))
            return std::string(type == "enumerator" ? "enter the index of one entry"
                                                    : "enter the indexes of the entries to set");
        // Without a list of the entries any whole number may be one.
        const bool listed = static_cast<bool>(variant.find_node([](pugi::xml_node n) {
            const auto name = localName(n.name());
            return name == "EnumeratorEntries" || name == "BitEnumeratorEntries";
        }));
        for (const auto& index : indexes) {
            std::int64_t number = 0;
            const auto [end, error] =
                std::from_chars(index.data(), index.data() + index.size(), number);
            if (listed ? !listedEntry(variant, index)
                       : error != std::errc() || end != index.data() + index.size())
                return "'" + index + "' is the index of no entry";
        }
        return std::nullopt;
    }
    if (type == "date" && !platform::hart::calendarDayOfText(input))
        return "'" + std::string(input) + "' is no date (yyyy-mm-dd)";
    return std::nullopt;
}

} // namespace

std::optional<DialogAnswer>
readDialogAnswer(std::istream& in, std::string_view document,
                 const std::function<void(const std::string&)>& refused) {
    constexpr int kMaxRefused = 10;
    pugi::xml_document doc;
    const bool readable = !loadDialog(doc, document);
    const auto variant = readable ? firstElement(doc, "Variant") : pugi::xml_node();
    for (int attempt = 0; attempt < kMaxRefused; ++attempt) {
        const auto line = readAnswerLine(in);
        if (line.end == AnswerLine::End::Input)
            return std::nullopt;
        std::string problem;
        const auto answer = trimmedAnswer(line.text);
        const auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
        if (line.end == AnswerLine::End::TooLong) {
            problem = "the answer is longer than " + std::to_string(kMaxAnswerLength) + " bytes";
        } else if (std::any_of(answer.begin(), answer.end(), isControl)) {
            problem = "the answer holds a control character";
        } else {
            std::string word(answer);
            std::transform(word.begin(), word.end(), word.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // OK takes the value the dialog shows; without one there is nothing to confirm.
            if ((word.empty() || word == "ok") && variant && !offeredValue(variant))
                problem = "the message offers no value: enter one, or 'cancel'";
            else if (word.empty() || word == "ok")
                return DialogAnswer{std::string(kButtonOk), std::nullopt};
            else if (word == "cancel")
                return DialogAnswer{std::string(kButtonCancel), std::nullopt};
            else if (!variant)
                problem =
                    "'" + std::string(answer.substr(0, 40)) + "' is no answer to this message";
            else if (const auto wrong = inputProblem(variant, answer))
                problem = *wrong;
            else
                return DialogAnswer{std::string(kButtonOk), std::string(answer)};
        }
        if (refused)
            refused(problem);
    }
    return std::nullopt;
}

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

bool offersNoValue(std::string_view document) {
    pugi::xml_document doc;
    if (loadDialog(doc, document))
        return false;
    const auto variant = firstElement(doc, "Variant");
    return variant && !offeredValue(variant);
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
    // The value an input offers is what OK confirms: the user sees it.
    if (const auto variant = firstElement(doc, "Variant"))
        if (const auto offered = offeredValue(variant))
            text += " [" + *offered + "]";
    return text;
}

} // namespace frame
