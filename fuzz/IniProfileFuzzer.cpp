// Feeds arbitrary INI files to the profile functions and to the typed INI collection, and writes
// arbitrary sections, keys and values into them. Besides the sanitizers' findings it stops when a
// value that was written does not read back exactly, when a write changes any other section or
// key, or when a typed value does not come back with its type and value.
//
// Input: the section, key and value to write (each a random-length text), a selector for the
// typed value, then the file contents.

#include "Lib/common/CIniCollection.h"
#include "fuzz/FuzzSupport.h"
#include "platform/com/CaseFold.h"
#include "platform/com/Collection.h"
#include "platform/win/IniProfile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::com::Variant;

using fuzzsupport::check;
using fuzzsupport::scratchFolder;

const std::string& fileName() {
    static const std::string name = (scratchFolder() / "profile.ini").string();
    return name;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    return platform::com::equalsIgnoringCase(trimmed(a), trimmed(b));
}

/// The first section names a file holds, as the profile functions would find them.
std::vector<std::string> sectionNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto line = text.substr(start, end - start);
        const auto open = line.find('[');
        const auto close = line.find(']');
        if (open != std::string_view::npos && close != std::string_view::npos && open < close)
            names.emplace_back(line.substr(open + 1, close - open - 1));
        if (names.size() == 8)
            break; // enough to see a write stay in its section, and every one costs a read

        start = end + 1;
    }
    return names;
}

/// Every "key=value" line of a section text, the written key left out.
std::vector<std::string> otherEntries(const std::string& section, std::string_view key) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < section.size()) {
        const auto end = section.find('\0', start);
        const std::string line = section.substr(start, end - start);
        if (!sameName(std::string_view(line).substr(0, line.find('=')), key))
            entries.push_back(line);
        start = end + 1;
    }
    return entries;
}

Variant typedValue(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return Variant(input.ConsumeIntegral<std::int16_t>());
    case 1:
        return Variant(input.ConsumeIntegral<std::int32_t>());
    case 2:
        return Variant(input.ConsumeBool());
    case 3:
        return Variant(input.ConsumeIntegral<std::uint8_t>());
    default:
        return Variant(input.ConsumeRandomLengthString(64));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(32);
    const std::string key = input.ConsumeRandomLengthString(32);
    const std::string value = input.ConsumeRandomLengthString(64);
    const Variant typed = typedValue(input);
    const std::string contents = input.ConsumeRemainingBytesAsString();
    const std::string& file = fileName();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;

    const auto sections = sectionNames(contents);
    std::vector<std::string> before;
    for (const auto& name : sections)
        before.push_back(platform::win::readIniSection(file, name));
    lib::CIniCollection collection;
    platform::com::Collection<Variant> read;
    collection.ReadIniFile(file, section, read);

    const std::string sectionBefore = platform::win::readIniSection(file, section);
    if (platform::win::writeIniString(file, section, key, value)) {
        check(platform::win::readIniString(file, section, key, "\x01") == value);
        // A section text ends each line in a NUL, so a file with NULs of its own cannot be
        // split back into its lines.
        if (contents.find('\0') == std::string::npos)
            check(otherEntries(platform::win::readIniSection(file, section), key) ==
                  otherEntries(sectionBefore, key));
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (!sameName(sections[i], section))
                check(platform::win::readIniSection(file, sections[i]) == before[i]);
    }

    if (collection.WriteIniFileTypedEntry(file, section, key, typed)) {
        Variant back;
        collection.ReadIniFileTypedEntry(file, section, key, back);
        check(back == typed);
    }
    return 0;
}
