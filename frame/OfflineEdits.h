#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lib {
class CDDComponents;
}

namespace frame {

/// One "NAME=VALUE" of a command line: a variable of a DTM's data set and the text of its value.
struct OfflineEdit {
    std::string name;
    std::string value;
};

/// "NAME=VALUE" split at its first "="; nullopt when there is none or the name is empty.
std::optional<OfflineEdit> parseOfflineEdit(const std::string& argument);

/// Writes each edit into the data set `set` as an edit in the DTM's offline view would leave it:
/// the value stands in the data set and nothing is sent. A value is read as valueFromText reads
/// it; a number outside what the variable's type allows is written all the same, since checking
/// such values is what a verification is for. Raises ComError E_INVALIDARG saying why for a name
/// the DD does not know or a text that gives no value.
void applyOfflineEdits(lib::CDDComponents& set, const std::vector<OfflineEdit>& edits,
                       const std::string& language);

} // namespace frame
