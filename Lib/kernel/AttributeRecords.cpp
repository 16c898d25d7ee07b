/*
 * Decides whether the outcome of an earlier attribute computation can still be used. Snapshots of
 * the variables read are gathered without repeats by see(), stored under the computed object's
 * name by keep(), and compared with the worker database by stillHolds(). The index points at the
 * entries, which are held by unique_ptr so that growth of the vector does not move them.
 */
#include "Lib/kernel/AttributeRecords.h"

#include "Lib/database/CDDWorkerDB.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/WorkerDBEntry.h"

#include <algorithm>

namespace lib {

SeenVariable SeenVariable::of(const platform::hart::WorkerDBEntry& entry) {
    const auto& variable = entry.MakeVariable();
    const auto name = variable.Definition().FoldedName();
    // The initialisers are positional and must follow the field order; the last three are all
    // bool, so a swap would still compile.
    return SeenVariable{std::string(name.text), name.hash,
                        variable.Value(),       variable.DefaultValue(),
                        entry.ValueStamp(),     variable.Available(),
                        variable.Valid(),       variable.ToBeWritten()};
}

bool SeenVariable::matches(const platform::hart::WorkerDBEntry& entry) const {
    // The name may now belong to an object of another kind, which must be ruled out before it is
    // read as a variable.
    if (entry.ObjectDefinition().Kind() != platform::hart::DDObjectKind::Variable)
        return false;
    const auto& variable = entry.MakeVariable();
    return valueStamp == entry.ValueStamp() && available == variable.Available() &&
           valid == variable.Valid() && toBeWritten == variable.ToBeWritten() &&
           value == variable.Value() && defaultValue == variable.DefaultValue();
}

bool AttributeRecord::stillHolds(const CDDWorkerDB& db) const {
    // A variable that is no longer stored fails the record; a record that saw no variables holds.
    return std::all_of(seen.begin(), seen.end(), [&](const SeenVariable& variable) {
        const auto* stored =
            db.PeekEntry(platform::com::FoldedKey(variable.name, variable.nameHash));
        return stored && variable.matches(*stored);
    });
}

void AttributeRecording::see(SeenVariable variable) {
    // A variable met twice in one state is kept once; met in two states, both stay, so the
    // record can never hold afterwards (the computation saw a change).
    if (std::find(seen.begin(), seen.end(), variable) == seen.end())
        seen.push_back(std::move(variable));
}

void AttributeRecording::see(const AttributeRecord& record, std::string_view except) {
    for (const auto& variable : record.seen)
        if (except.empty() || !platform::com::equalsIgnoringCase(variable.name, except))
            see(variable);
}

AttributeRecords::RecordPtr AttributeRecords::find(const platform::com::FoldedKey& name) const {
    const Entry* found = m_index.find(name);
    return found ? found->record : nullptr;
}

AttributeRecords::RecordPtr AttributeRecords::keep(const std::string& name,
                                                   AttributeRecord record) {
    auto kept = std::make_shared<const AttributeRecord>(std::move(record));
    const platform::com::FoldedKey key(name);
    if (Entry* found = m_index.find(key)) {
        // Whoever holds the earlier record keeps it unchanged, since records are const and shared.
        found->record = kept;
        return kept;
    }
    // Room first, so that nothing fails once the entry is listed.
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(std::max<std::size_t>(16, 2 * m_entries.size()));
    m_index.reserveOneMore();
    // The size is read before the push, so it is the slot the new entry takes.
    m_entries.push_back(std::make_unique<Entry>(Entry{name, key.hash, kept, m_entries.size()}));
    m_index.insert(m_entries.back().get());
    return kept;
}

void AttributeRecords::drop(std::string_view name) {
    Entry* found = m_index.find(platform::com::FoldedKey(name));
    if (!found)
        return;
    m_index.erase(found);
    // Copied first, because moving the last entry here destroys the found one. Dropping A from A,
    // B, C leaves C, B with C at position 0.
    const std::size_t position = found->position;
    if (position + 1 != m_entries.size()) {
        m_entries[position] = std::move(m_entries.back());
        m_entries[position]->position = position;
    }
    m_entries.pop_back();
}

} // namespace lib
