/*
 * Reads variables back out of an instance file by plain text search, without parsing it. The whole
 * file is loaded, a numbered NAME line is paired with the DATA line of the same number, and this
 * is done twice per variable: once for the value and once for its attributes. The listing function
 * finds the names first and sends each through the same lookup as the single one, so both read an
 * entry alike. Nothing is cached: each call reads the file again.
 */
#include "tests/support/StoredVariable.h"

#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

/// The item of `list` in `text` named `item`: the rest of its "LIST_DATAn" line after " = ";
/// nullopt without one.
std::optional<std::string> itemData(const std::string& text, const std::string& list,
                                    const std::string& item) {
    // The closing quote is left off because the entry's number comes next, as in "FDTDATA_NAME12".
    const auto marker = "\"" + list + "_NAME";
    const auto tail = "\" = BSTR \"" + item + "\"\n";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const auto from = at + marker.size();
        const auto end = text.find('"', from);
        // Comparing up to the line end makes the item match whole: looking for "PV" does not stop
        // at "PV_UNIT", nor at the attributes item of "PV".
        if (end == std::string::npos || text.compare(end, tail.size(), tail) != 0)
            continue;
        // With number 12 this looks for "FDTDATA_DATA12" = and, on a line ending in R4 0.4,
        // returns "R4 0.4". The quote after the number keeps 1 from matching 12.
        const auto data = "\"" + list + "_DATA" + text.substr(from, end - from) + "\" = ";
        // The search starts at the NAME line, so a DATA line is found only after its name.
        const auto line = text.find(data, end);
        if (line == std::string::npos)
            return std::nullopt;
        const auto start = line + data.size();
        // On a last line without a newline the count becomes huge and substr cuts it to the end of
        // the text.
        return text.substr(start, text.find('\n', start) - start);
    }
    return std::nullopt;
}

/// Whether the attributes text `attributes` sets the flag `tag` ("TBWr", "Avai").
bool flag(const std::string& attributes, const std::string& tag) {
    // The separator before the tag is a backslash and the character 0, not a null byte; the three
    // bytes after it are a dagger in UTF-8.
    return attributes.find("\\0" + tag + "\xE2\x80\xA0" + "1") != std::string::npos;
}

/// The text of the field `tag` ("Unit") of the attributes text `attributes`; empty without one.
std::string field(const std::string& attributes, const std::string& tag) {
    const auto marker = "\\0" + tag + "\xE2\x80\xA0";
    const auto at = attributes.find(marker);
    if (at == std::string::npos)
        return {};
    const auto from = at + marker.size();
    // Ends at the next separator, or at the end of the text for the last field:
    // "\0Unit†mA\0Avai†1" gives "mA".
    return attributes.substr(from, attributes.find("\\0", from) - from);
}

// A file that cannot be opened gives empty text, so callers see it as a file without variables.
std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

const std::string kItemPrefix = "TSY\xE2\x80\xA0";
// The literal is split because the A of "Attrs" is a hex digit and would be taken into the escape
// before it.
const std::string kAttributesSuffix = "\xE2\x80\xA0"
                                      "Attrs\xE2\x80\xA0";

std::optional<StoredVariable> variableIn(const std::string& text, const std::string& list,
                                         const std::string& name) {
    const std::string item = kItemPrefix + name;
    const auto value = itemData(text, list, item);
    if (!value)
        return std::nullopt;
    // Missing attributes are no failure: the value is still returned, with both flags false and no
    // unit.
    const auto attributes = itemData(text, list, item + kAttributesSuffix).value_or("");
    return StoredVariable{*value, flag(attributes, "TBWr"), flag(attributes, "Avai"),
                          field(attributes, "Unit")};
}

} // namespace

std::optional<StoredVariable> storedVariable(const std::filesystem::path& file,
                                             const std::string& list, const std::string& name) {
    return variableIn(contentOf(file), list, name);
}

std::map<std::string, StoredVariable> storedVariables(const std::filesystem::path& file,
                                                      const std::string& list) {
    const auto text = contentOf(file);
    std::map<std::string, StoredVariable> variables;
    const auto marker = "\"" + list + "_NAME";
    const std::string opening = "\" = BSTR \"" + kItemPrefix;
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const auto end = text.find('"', at + marker.size());
        // Names without the item prefix are passed over here.
        if (end == std::string::npos || text.compare(end, opening.size(), opening) != 0)
            continue;
        const auto from = end + opening.size();
        const auto name = text.substr(from, text.find('"', from) - from);
        // A variable's name holds no dagger: the attributes items are left out.
        if (name.find("\xE2\x80\xA0") != std::string::npos)
            continue;
        // A name without a DATA line is left out. For a repeated name the lookup returns the first
        // entry, and emplace keeps that one.
        if (auto variable = variableIn(text, list, name))
            variables.emplace(name, std::move(*variable));
    }
    return variables;
}

} // namespace testsupport
