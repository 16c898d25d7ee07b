#include "tests/support/StoredVariable.h"

#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

/// The item of `list` in `text` named `item`: the rest of its "LIST_DATAn" line after " = ";
/// nullopt without one.
std::optional<std::string> itemData(const std::string& text, const std::string& list,
                                    const std::string& item) {
    const auto marker = "\"" + list + "_NAME";
    const auto tail = "\" = BSTR \"" + item + "\"\n";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const auto from = at + marker.size();
        const auto end = text.find('"', from);
        if (end == std::string::npos || text.compare(end, tail.size(), tail) != 0)
            continue;
        const auto data = "\"" + list + "_DATA" + text.substr(from, end - from) + "\" = ";
        const auto line = text.find(data, end);
        if (line == std::string::npos)
            return std::nullopt;
        const auto start = line + data.size();
        return text.substr(start, text.find('\n', start) - start);
    }
    return std::nullopt;
}

/// Whether the attributes text `attributes` sets the flag `tag` ("TBWr", "Avai").
bool flag(const std::string& attributes, const std::string& tag) {
    return attributes.find("\\0" + tag + "\xE2\x80\xA0" + "1") != std::string::npos;
}

} // namespace

std::optional<StoredVariable> storedVariable(const std::filesystem::path& file,
                                             const std::string& list, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const auto text = content.str();
    const std::string item = "TSY\xE2\x80\xA0" + name;
    const auto value = itemData(text, list, item);
    if (!value)
        return std::nullopt;
    const auto attributes =
        itemData(text, list, item + "\xE2\x80\xA0" + "Attrs\xE2\x80\xA0").value_or("");
    return StoredVariable{*value, flag(attributes, "TBWr"), flag(attributes, "Avai")};
}

} // namespace testsupport
