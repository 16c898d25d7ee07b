#pragma once

#include "platform/registry/RegistryDiagnostic.h"
#include "platform/registry/RegistryValue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

/// Reads the text form of registry files ("Windows Registry Editor Version 5.00"): key lines
/// "[HKEY_...\path]", string values "name"="text" (escapes \\ and \"), "name"=dword:0000001e and
/// the default value @="...". Files are UTF-8 (an optional byte-order mark is skipped) or UTF-16
/// with a byte-order mark. Lines it cannot use are reported and skipped; the rest of the file
/// still counts. Only the two value kinds the system reads are kept: binary ("hex:...") values,
/// deletions ("[-key]", "name"=-), unknown hives and keys deeper than kMaxKeyDepth are
/// reported and ignored.
class RegFileParser {
public:
    struct Key {
        std::vector<std::string> path;     ///< canonical hive name first, then the key names
        std::vector<RegistryValue> values; ///< in file order; a later duplicate wins
    };
    struct Result {
        std::vector<Key> keys; ///< in file order; the same key may come more than once
        std::vector<RegistryDiagnostic> diagnostics;
    };

    /// The deepest key a file may name, hive included, as in the system registry. Deeper keys are
    /// reported and ignored, so that one hostile line cannot exhaust the stack or memory of every
    /// program that loads the registry.
    static constexpr std::size_t kMaxKeyDepth = 512;

    /// Parses the raw bytes of one file; `fileName` is only used in diagnostics.
    static Result parse(std::string_view bytes, const std::string& fileName);
};

} // namespace platform::registry
