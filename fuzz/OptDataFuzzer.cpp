// Feeds arbitrary text to the reader of a DD's optimisation file (OptData.Ini). Besides the
// sanitizers' findings it stops when the same file saved with Windows line ends reads
// differently, or when the lists it read, written back in the file's own form, read back
// differently: the reader must keep exactly what a line says.

#include "Lib/database/COptDataReader.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzsupport::check;

struct Lists {
    std::vector<std::string> staticObjects;
    std::vector<std::string> arrayCommands; ///< command, transaction, array, index variable
    std::string report;

    bool operator==(const Lists&) const = default;
};

Lists read(const std::string& text) {
    lib::COptDataReader reader;
    std::istringstream stream(text);
    check(reader.ReadLines(stream));
    Lists lists;
    for (const auto& name : reader.StaticObjects())
        lists.staticObjects.push_back(name);
    for (const auto& entry : reader.ArrayCommands())
        lists.arrayCommands.push_back(entry->Command().Name() + "#" +
                                      std::to_string(entry->TransactionNumber()) + ":" +
                                      entry->Array().Name() + "," + entry->IndexVariable().Name());
    lists.report = reader.ErrorReport();
    return lists;
}

/// `text` with every line ending in CR LF, as an editor on Windows saves it.
std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Lists lists = read(text);
    // A CR already before the LF would be doubled; such a file is not what an editor writes.
    if (text.find('\r') == std::string::npos)
        check(read(withCrLf(text)) == lists);

    // CR LF line ends: the reader drops one CR, so a name that ends in a CR keeps it.
    std::string written = "[STATICOBJECTS]\r\n";
    for (std::size_t i = 0; i < lists.staticObjects.size(); ++i)
        written += (i == 0 ? "" : ",") + lists.staticObjects[i];
    // An empty line names nothing; "," names the empty name (twice, and the second is refused).
    if (lists.staticObjects.size() == 1 && lists.staticObjects[0].empty())
        written += ",";
    written += "\r\n[ARRAYCOMMANDS]\r\n";
    for (const auto& line : lists.arrayCommands)
        written += line + "\r\n";
    const Lists reread = read(written);
    check(reread.staticObjects == lists.staticObjects);
    check(reread.arrayCommands == lists.arrayCommands);
    return 0;
}
