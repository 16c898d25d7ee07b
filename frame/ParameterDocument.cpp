#include "frame/ParameterDocument.h"

#include "frame/FdtXml.h"
#include "frame/InstanceReader.h"
#include "frame/NearestNames.h"
#include "frame/WholeFile.h"

#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"
#include "platform/com/Locale.h"
#include "platform/format/NumberFormatter.h"
#include "platform/hart/ByteBuffer.h"
#include "platform/hart/HartDate.h"
#include "platform/hart/HostItems.h"
#include "platform/win/Utf8.h"
#include "platform/xml/SourceCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <unordered_map>

namespace frame {

namespace {

using platform::com::ComError;

constexpr char kSource[] = "fdtframe";

[[noreturn]] void refuse(const std::string& why) {
    throw ComError(platform::com::E_INVALIDARG, kSource, why);
}

/// A value or name as a message quotes it: typed or read from a document, it may be of any
/// length, of which the message shows the start, and hold control characters, shown as "?".
std::string inQuotes(std::string_view text) {
    std::string shown = platform::win::excerpt(text);
    for (auto& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return "'" + shown + "'";
}

/// Refuses a text for `variable` that no document can carry to the DTM: one that is not UTF-8
/// or that holds a character XML does not allow (a control character, U+FFFE). The message names
/// the character, not the text, which a terminal would take for commands.
void checkDocumentText(const DocumentVariable& variable, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto start = at;
        const char32_t c = platform::win::nextCodePoint(text, at);
        const bool malformed = at == start + 1 && static_cast<unsigned char>(text[start]) >= 0x80;
        if (!malformed && platform::xml::isXmlCharacter(c))
            continue;
        char code[16];
        std::snprintf(code, sizeof code, malformed ? "0x%02X" : "U+%04X", static_cast<unsigned>(c));
        refuse("the value for " + inQuotes(variable.name) +
               (malformed ? " holds the byte " + std::string(code) +
                                ", which is no UTF-8: no parameter document can carry it"
                          : " holds the character " + std::string(code) +
                                ", which no parameter document can carry"));
    }
}

/// The first child element called `name` (without its prefix); empty when there is none.
pugi::xml_node child(pugi::xml_node parent, std::string_view name) {
    for (auto node : parent.children())
        if (node.type() == pugi::node_element && localName(node.name()) == name)
            return node;
    return {};
}

/// Every element called `name` below `parent` and not inside another one, in document order.
/// Without recursion, so that a deeply nested document cannot exhaust the stack.
void collect(pugi::xml_node parent, std::string_view name, std::vector<pugi::xml_node>& found) {
    auto node = parent.first_child();
    while (node) {
        const bool element = node.type() == pugi::node_element;
        if (element && localName(node.name()) == name)
            found.push_back(node);
        else if (element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (!node.next_sibling() && node.parent() != parent)
            node = node.parent();
        node = node.next_sibling();
    }
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<double> number(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// The shortest text that reads back as `value`.
std::string numberText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

std::string entryNames(const DocumentVariable& variable) {
    std::string names;
    for (const auto& [value, name] : variable.entries)
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

void readEntries(pugi::xml_node list, DocumentVariable& variable) {
    for (auto entry : list.children())
        if (entry.type() == pugi::node_element && localName(entry.name()) == "EnumeratorEntry")
            variable.entries.emplace_back(entry.attribute("index").as_llong(),
                                          entry.attribute("name").as_string());
}

/// The value of an fdt:Variant as a user reads it, with the entries of an enumeration.
void readVariant(pugi::xml_node variant, DocumentVariable& variable) {
    variable.dataType = variant.attribute("dataType").as_string();
    for (auto data : variant.children()) {
        if (data.type() != pugi::node_element)
            continue;
        const auto kind = localName(data.name());
        if (kind == "NumberData") {
            variable.value = data.attribute("number").as_string();
        } else if (kind == "StringData") {
            // Fixed-size texts come padded with blanks.
            variable.value = withoutTrailingBlanks(data.attribute("string").as_string());
        } else if (kind == "TimeData") {
            variable.value = data.attribute("time").as_string();
        } else if (kind == "BinaryVariable") {
            variable.value = data.attribute("binData").as_string();
        } else if (kind == "EnumeratorVariable") {
            if (const auto entry = child(child(data, "Variable"), "EnumeratorEntry"))
                variable.value = entry.attribute("name").as_string();
            readEntries(child(data, "EnumeratorEntries"), variable);
        } else if (kind == "BitEnumeratorVariable") {
            std::string names;
            for (auto bit : child(data, "BitVariable").children())
                if (bit.type() == pugi::node_element)
                    names += (names.empty() ? "" : ", ") +
                             std::string(bit.attribute("name").as_string());
            variable.value = names.empty() ? "none" : names;
            readEntries(child(data, "BitEnumeratorEntries"), variable);
        }
        return;
    }
}

DocumentVariable readVariable(pugi::xml_node element) {
    DocumentVariable variable;
    variable.name = element.attribute("name").as_string();
    variable.ok = std::string_view(element.attribute("statusFlag").as_string()) != "error";
    const auto value = child(element, "Value");
    variable.writable = std::string_view(value.attribute("writeAccess").as_string()) == "1";
    if (const auto variant = child(value, "Variant"))
        readVariant(variant, variable);
    else if (const auto display = child(value, "Display"))
        variable.value = trimmed(display.attribute("string").as_string());
    const auto unit = child(child(child(child(element, "Unit"), "EnumeratorVariable"), "Variable"),
                            "EnumeratorEntry");
    variable.unit = unit.attribute("name").as_string();
    const auto range = child(child(element, "Ranges"), "Range");
    const auto limit = [&](std::string_view which) -> std::optional<double> {
        const auto data = child(child(range, which), "NumberData");
        return data ? number(data.attribute("number").as_string()) : std::nullopt;
    };
    variable.lower = limit("LowerRange");
    variable.upper = limit("UpperRange");
    const auto status = child(child(element, "StatusInformation"), "EnumeratorEntry");
    variable.problem = status.attribute("descriptor").as_string();
    if (variable.problem.empty())
        variable.problem = status.attribute("name").as_string();
    return variable;
}

/// A checked number of `variable`: whole where its type is, within its range.
double checkedNumber(const DocumentVariable& variable, std::string_view text, bool whole) {
    const auto value = number(text);
    if (!value)
        refuse(inQuotes(text) + " is no number for " + inQuotes(variable.name));
    if (whole && *value != std::floor(*value))
        refuse(inQuotes(text) + " is no whole number for " + inQuotes(variable.name));
    if (whole && variable.dataType != "int" && *value < 0)
        refuse(inQuotes(text) + " is no number from 0 on for " + inQuotes(variable.name));
    // A value and its range come in one scale; where the value held lies outside its own range
    // anyway (a document that wrote a stored count beside a scaled range, or a hand that wrote
    // the value into the instance file), the two cannot be trusted to agree, and the range is
    // left to the DTM's own check, which judges a value equal to the one held as well. A limit
    // of a 4-byte float is shown with the 7 digits the float holds: a number that shows as the
    // limit at that precision is the limit to whoever typed it, and the DTM takes it as the
    // limit.
    const char* shownWith = variable.dataType == "float"    ? ".7g"
                            : variable.dataType == "double" ? ".15g"
                                                            : nullptr;
    const auto same = [&](double number, double other) {
        if (!shownWith || number == other)
            return number == other;
        const auto& formatter = platform::format::NumberFormatter::forThread();
        const auto invariant = platform::com::Locale::invariant();
        return formatter.FormatNumber(number, shownWith, invariant) ==
               formatter.FormatNumber(other, shownWith, invariant);
    };
    const auto beyond = [&](double number, const std::optional<double>& limit, bool below) {
        return limit && (below ? number < *limit : number > *limit) && !same(number, *limit);
    };
    const auto outside = [&](double number) {
        return beyond(number, variable.lower, /*below=*/true) ||
               beyond(number, variable.upper, /*below=*/false);
    };
    const auto current = number(variable.value);
    if (current && !outside(*current) && outside(*value)) {
        std::string range = " (";
        range += variable.lower ? numberText(*variable.lower) : std::string("...");
        range += " to ";
        range += variable.upper ? numberText(*variable.upper) : std::string("...");
        range += variable.unit.empty() ? ")" : " " + variable.unit + ")";
        refuse(inQuotes(text) + " is out of the range of " + inQuotes(variable.name) + range);
    }
    return *value;
}

/// 2 to the power of 63 and of 64: the first whole numbers that 64-bit integers no longer hold.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

/// The whole number `value` (typed as `text`) of `variable` in decimal digits. A number no
/// 64-bit integer holds (converting it would be undefined) goes as it was typed: no variable
/// holds it, and the DTM refuses it naming what the variable's own size or range holds, which
/// the document does not tell.
std::string wholeNumberText(const DocumentVariable& variable, std::string_view text, double value) {
    auto typed = std::string(trimmed(text));
    if (!typed.empty() && typed.front() == '+')
        typed.erase(0, 1);
    if (variable.dataType == "int")
        return value >= -kTwoTo63 && value < kTwoTo63
                   ? std::to_string(static_cast<std::int64_t>(value))
                   : typed;
    return value >= 0 && value < kTwoTo64 ? std::to_string(static_cast<std::uint64_t>(value))
                                          : typed;
}

const std::pair<std::int64_t, std::string>& entryFor(const DocumentVariable& variable,
                                                     std::string_view text) {
    const auto given = trimmed(text);
    const auto asNumber = number(given);
    for (const auto& entry : variable.entries)
        if (platform::com::equalsIgnoringCase(trimmed(entry.second), given) ||
            (asNumber && *asNumber == static_cast<double>(entry.first)))
            return entry;
    refuse(inQuotes(text) + " is no entry of " + inQuotes(variable.name) + " (" +
           entryNames(variable) + ")");
}

/// Replaces the content of `parent` by a copy of each of `nodes`.
void replaceChildren(pugi::xml_node parent, const std::vector<pugi::xml_node>& nodes) {
    while (parent.first_child())
        parent.remove_child(parent.first_child());
    for (const auto& node : nodes)
        parent.append_copy(node);
}

/// Gives the variable element `element` its value as display text only, which a DTM shows but
/// takes for no value given.
void showOnly(pugi::xml_node element) {
    auto value = child(element, "Value");
    const auto variant = child(value, "Variant");
    if (!variant)
        return;
    const std::string_view name = variant.name();
    const auto prefix = name.substr(0, name.find(':') + 1);
    const auto shown = readVariable(element).value;
    auto display = value.insert_child_before((std::string(prefix) + "Display").c_str(), variant);
    display.append_attribute("string").set_value(shown.c_str());
    value.remove_child(variant);
}

/// Writes `text` as the new value of the variable element `element`, whose variable as the
/// document gave it is `variable`.
void writeValue(pugi::xml_node element, const DocumentVariable& variable, std::string_view text) {
    auto variant = child(child(element, "Value"), "Variant");
    const auto& type = variable.dataType;
    const auto data = [&](std::string_view kind) {
        auto node = child(variant, kind);
        if (!node)
            node = variant.append_child(("fdt:" + std::string(kind)).c_str());
        return node;
    };
    if (type == "float" || type == "double") {
        data("NumberData")
            .attribute("number")
            .set_value(numberText(checkedNumber(variable, text, /*whole=*/false)).c_str());
    } else if (type == "int" || type == "unsigned" || type == "index") {
        data("NumberData")
            .attribute("number")
            .set_value(
                wholeNumberText(variable, text, checkedNumber(variable, text, /*whole=*/true))
                    .c_str());
    } else if (type == "ascii" || type == "password" || type == "packedAscii") {
        checkDocumentText(variable, text);
        const std::string value =
            type == "packedAscii" ? platform::hart::packedAsciiCapitals(text) : std::string(text);
        auto node = data("StringData");
        if (!node.attribute("string"))
            node.append_attribute("string");
        node.attribute("string").set_value(value.c_str());
    } else if (type == "date") {
        if (!platform::hart::calendarDayOfText(trimmed(text)))
            refuse(inQuotes(text) + " is no date (yyyy-mm-dd) for " + inQuotes(variable.name));
        // A HART date keeps the year as its distance from 1900 in one byte.
        const auto year = trimmed(text).substr(0, 4);
        if (year < "1900" || year > "2155")
            refuse(inQuotes(text) + " is outside the dates " + inQuotes(variable.name) +
                   " can hold (1900-01-01 to 2155-12-31)");
        data("TimeData").attribute("time").set_value(std::string(trimmed(text)).c_str());
    } else if (type == "enumerator") {
        const auto& entry = entryFor(variable, text);
        const auto list = child(child(variant, "EnumeratorVariable"), "EnumeratorEntries");
        for (auto node : list.children())
            if (node.attribute("index").as_llong() == entry.first) {
                replaceChildren(child(child(variant, "EnumeratorVariable"), "Variable"), {node});
                break;
            }
    } else if (type == "bitEnumerator") {
        std::uint64_t bits = 0;
        if (const auto mask = number(text); mask && *mask == std::floor(*mask)) {
            if (!(*mask >= 0 && *mask < kTwoTo64))
                refuse(inQuotes(text) + " sets bits that " + inQuotes(variable.name) +
                       " does not have (" + entryNames(variable) + ")");
            bits = static_cast<std::uint64_t>(*mask);
        } else {
            std::string_view rest = text;
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                const auto name = trimmed(rest.substr(0, comma));
                if (!name.empty() && name != "none")
                    bits |= static_cast<std::uint64_t>(entryFor(variable, name).first);
                rest =
                    comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        }
        const auto bitEnumerator = child(variant, "BitEnumeratorVariable");
        std::vector<pugi::xml_node> set;
        std::uint64_t known = 0;
        for (auto node : child(bitEnumerator, "BitEnumeratorEntries").children()) {
            const auto mask = static_cast<std::uint64_t>(node.attribute("index").as_llong());
            known |= mask;
            if (mask != 0 && (bits & mask) == mask)
                set.push_back(node);
        }
        if ((bits & ~known) != 0)
            refuse(inQuotes(text) + " sets bits that " + inQuotes(variable.name) +
                   " does not have (" + entryNames(variable) + ")");
        replaceChildren(child(bitEnumerator, "BitVariable"), set);
    } else {
        refuse("values of " + inQuotes(variable.name) + " cannot be entered here");
    }
}

} // namespace

std::string DocumentVariable::line() const {
    if (!ok)
        return name + ": not read" + (problem.empty() ? std::string() : " (" + problem + ")");
    std::string text = name + " = " + value;
    if (!unit.empty())
        text += " " + unit;
    return text;
}

ParameterDocument::ParameterDocument(const std::string& text) {
    if (!m_document.load_string(text.c_str()))
        throw ComError(platform::com::E_FAIL, kSource, "the parameter document is no XML");
    const auto root = m_document.document_element();
    if (localName(root.name()) != "FDT" || !child(root, "DtmDevice"))
        throw ComError(platform::com::E_FAIL, kSource,
                       "the parameter document describes no DtmDevice");
    for (const auto& element : elements())
        m_variables.push_back(readVariable(element));
}

std::vector<pugi::xml_node> ParameterDocument::elements() const {
    std::vector<pugi::xml_node> found;
    collect(child(child(m_document.document_element(), "DtmDevice"), "ExportedVariables"),
            "DtmVariable", found);
    return found;
}

void ParameterDocument::takeValueForm(const ParameterDocument& other, std::string_view name) {
    const auto* variable = find(name);
    const auto* form = other.find(name);
    if (!variable || !variable->dataType.empty() || !form || form->dataType.empty())
        return;
    const auto position = [](const ParameterDocument& document, const DocumentVariable* found) {
        return static_cast<std::size_t>(found - document.m_variables.data());
    };
    const auto variant = child(child(other.elements()[position(other, form)], "Value"), "Variant");
    const auto element = elements()[position(*this, variable)];
    replaceChildren(child(element, "Value"), {variant});
    m_variables[position(*this, variable)] = readVariable(element);
}

const DocumentVariable* ParameterDocument::find(std::string_view name) const {
    for (const auto& variable : m_variables)
        if (platform::com::equalsIgnoringCase(variable.name, name))
            return &variable;
    return nullptr;
}

std::vector<std::string> ParameterDocument::names() const {
    std::vector<std::string> names;
    for (const auto& variable : m_variables)
        names.push_back(variable.name);
    return names;
}

std::string
ParameterDocument::changed(const std::vector<std::pair<std::string, std::string>>& values,
                           bool keptValues) const {
    pugi::xml_document copy;
    copy.reset(m_document);
    const auto device = child(copy.document_element(), "DtmDevice");
    std::vector<pugi::xml_node> elements;
    collect(child(device, "ExportedVariables"), "DtmVariable", elements);

    std::map<std::size_t, std::string> edited; // variable position -> the value it gets
    for (const auto& [name, value] : values) {
        const auto* variable = find(name);
        if (!variable)
            refuse("the DTM's parameter document has no variable " + inQuotes(name) +
                   didYouMean(name, names()) +
                   "; it leaves out variables that hold no value yet, which an upload reads");
        if (!variable->writable)
            refuse(inQuotes(variable->name) + " is read-only");
        edited[static_cast<std::size_t>(variable - m_variables.data())] = value;
    }
    auto tag = device.attribute("fdt:tag");
    const std::string oldTag(trimmed(tag.as_string()));
    for (const auto& [index, value] : edited) {
        const auto& variable = m_variables[index];
        writeValue(elements[index], variable, value);
        // The DTM takes the device's address from the document's own tag and slave address, as
        // every frame reads them: an edit of the variables behind them changes those too. The
        // tag is the short one's unless only the long tag carries it.
        const auto* shortTag = find("tag");
        const bool carriesTag =
            variable.value == oldTag &&
            (variable.name == "tag" ||
             (variable.name == "longTag" && (!shortTag || shortTag->value != oldTag)));
        if (carriesTag)
            tag.set_value(child(child(child(elements[index], "Value"), "Variant"), "StringData")
                              .attribute("string")
                              .as_string());
        if (variable.name == "polling_address")
            child(child(device, "BusInformation"), "SlaveAddress")
                .attribute("slaveAddress")
                .set_value(child(child(child(elements[index], "Value"), "Variant"), "NumberData")
                               .attribute("number")
                               .as_string());
    }
    // Only the edits go back: what the document left out, the DTM leaves as it is. A group keeps
    // one variable, unchanged, where it would otherwise be left empty.
    std::unordered_map<pugi::xml_node_struct*, std::size_t> childrenLeft;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (edited.contains(i))
            continue;
        auto parent = elements[i].parent();
        auto [left, first] = childrenLeft.try_emplace(parent.internal_object(), 0);
        if (first)
            for (auto node : parent.children())
                left->second += node.type() == pugi::node_element;
        if (left->second > 1) {
            parent.remove_child(elements[i]);
            --left->second;
        } else if (!keptValues) {
            // Kept for its group only: shown, not given, so that the DTM takes it for no value
            // of the user's.
            showOnly(elements[i]);
        }
    }
    return documentText(copy);
}

std::string readParameterDocument(const std::filesystem::path& path) {
    auto text = readWholeFile(path, InstanceReader::kMaxBagBytes);
    // Each value counts whole, whatever it holds: a '>' is text in a value, not markup.
    const auto count = platform::xml::countMarkup(text);
    if (count.longestRun > InstanceReader::kMaxLineBytes) {
        const auto before = std::string_view(text).substr(0, count.longestRunAt);
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        throw ComError(platform::com::E_FAIL, kSource,
                       "the parameter document " + path.string() + ", line " +
                           std::to_string(line) +
                           ": a value is longer than any value of a DTM's data set (" +
                           std::to_string(InstanceReader::kMaxLineBytes >> 10) + " KiB)");
    }
    return currentParameterForm(std::move(text));
}

std::string currentParameterForm(std::string text) {
    constexpr char kOldName[] = "classification";
    // A text whose tree would take more than any document may goes as it is, for the DTM to
    // refuse it with the reason.
    if (text.find(std::string(kOldName) + "=") == std::string::npos ||
        platform::xml::checkTreeSize(text))
        return text;
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        return text;
    bool renamed = false;
    std::vector<pugi::xml_node> types;
    collect(document, "DtmDeviceType", types);
    for (auto type : types)
        if (auto old = type.attribute(kOldName); old && !type.attribute("classificationId")) {
            old.set_name("classificationId");
            renamed = true;
        }
    return renamed ? documentText(document) : text;
}

bool isHostItem(std::string_view name) {
    return name.starts_with(platform::hart::kHostPrefix) ||
           name.find("TSYsingleStorage_") != std::string_view::npos;
}

} // namespace frame
