#pragma once

#include "platform/com/CaseFold.h"
#include "platform/com/FoldedKeyIndex.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hart {
class WorkerDBEntry;
}

namespace lib {

class CDDWorkerDB;

/// What a computation of attributes saw of one variable: everything of it that an attribute
/// computation or a read through the kernel looks at, and the stamp of its last counted write
/// (a write counts even when it stores the same value, and so does it here).
struct SeenVariable {
    std::string name;
    std::size_t nameHash = 0; ///< hashIgnoringCase(name), for the lookups of stillHolds
    platform::com::Variant value;
    platform::com::Variant defaultValue;
    std::int32_t valueStamp = 0;
    bool available = false;
    bool valid = false;
    bool toBeWritten = false;

    /// `entry` must hold a variable.
    static SeenVariable of(const platform::hart::WorkerDBEntry& entry);
    /// The variable of `entry` shows exactly what was seen (same types and values, same flags,
    /// no counted write since).
    bool matches(const platform::hart::WorkerDBEntry& entry) const;
    bool operator==(const SeenVariable&) const = default;
};

/// What one computation of a DD object's attributes saw: the variables it read, directly or
/// through the objects it asked for, and whether it counted as dynamic access.
struct AttributeRecord {
    std::vector<SeenVariable> seen;
    bool dynamic = false;

    /// Every variable seen is still stored and shows what was seen. Computing the object again
    /// would then give what that computation gave.
    bool stillHolds(const CDDWorkerDB& db) const;
};

/// A computation in progress: what it has seen so far. `unknown` when it met something that
/// leaves its outcome open to more than the variables seen (an action, a device exchange, an
/// object without record, a failure): no record is kept of it.
struct AttributeRecording {
    std::vector<SeenVariable> seen;
    bool unknown = false;

    void see(SeenVariable variable);
    /// Everything `record` saw, but for the variable named `except` (empty: none).
    void see(const AttributeRecord& record, std::string_view except = {});
};

/// The kernel's records of its last computations, by the computed object's name. A record
/// stays until the object is computed again, fails, or the set of records is cleared.
class AttributeRecords {
public:
    using RecordPtr = std::shared_ptr<const AttributeRecord>;

    RecordPtr find(const platform::com::FoldedKey& name) const;
    RecordPtr keep(const std::string& name, AttributeRecord record);
    void drop(std::string_view name);
    void clear() noexcept {
        m_index.clear();
        m_entries.clear();
    }

private:
    struct Entry {
        std::string key; ///< the computed object's name
        std::size_t hash;
        RecordPtr record;
        std::size_t position; ///< in m_entries
    };

    // Nearly every kernel call looks a record up: the flat index finds one by its name's hash
    // without hashing another name or following a chain of nodes. The entries are in no order;
    // a dropped one takes the place of the last.
    std::vector<std::unique_ptr<Entry>> m_entries;
    platform::com::FoldedKeyIndex<Entry> m_index;
};

} // namespace lib
