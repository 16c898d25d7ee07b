#include "Lib/kernel/AttributeRecords.h"

#include "Lib/database/CDDWorkerDB.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/WorkerDBEntry.h"

#include <algorithm>

namespace lib {

SeenVariable SeenVariable::of(const platform::hart::WorkerDBEntry& entry) {
    const auto& variable = entry.MakeVariable();
    const auto name = variable.Definition().FoldedName();
    return SeenVariable{std::string(name.text), name.hash,
                        variable.Value(),       variable.DefaultValue(),
                        entry.ValueStamp(),     variable.Available(),
                        variable.Valid(),       variable.ToBeWritten()};
}

bool SeenVariable::matches(const platform::hart::WorkerDBEntry& entry) const {
    if (entry.ObjectDefinition().Kind() != platform::hart::DDObjectKind::Variable)
        return false;
    const auto& variable = entry.MakeVariable();
    return valueStamp == entry.ValueStamp() && available == variable.Available() &&
           valid == variable.Valid() && toBeWritten == variable.ToBeWritten() &&
           value == variable.Value() && defaultValue == variable.DefaultValue();
}

bool AttributeRecord::stillHolds(const CDDWorkerDB& db) const {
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

AttributeRecords::Records::iterator AttributeRecords::at(const platform::com::FoldedKey& name) {
    auto [first, last] = m_records.equal_range(name.hash);
    for (; first != last; ++first)
        if (platform::com::equalsIgnoringCase(first->second.name, name.text))
            return first;
    return m_records.end();
}

AttributeRecords::Records::const_iterator
AttributeRecords::at(const platform::com::FoldedKey& name) const {
    auto [first, last] = m_records.equal_range(name.hash);
    for (; first != last; ++first)
        if (platform::com::equalsIgnoringCase(first->second.name, name.text))
            return first;
    return m_records.end();
}

AttributeRecords::RecordPtr AttributeRecords::find(const platform::com::FoldedKey& name) const {
    const auto found = at(name);
    return found == m_records.end() ? nullptr : found->second.record;
}

AttributeRecords::RecordPtr AttributeRecords::keep(const std::string& name,
                                                   AttributeRecord record) {
    auto kept = std::make_shared<const AttributeRecord>(std::move(record));
    const platform::com::FoldedKey key(name);
    if (const auto found = at(key); found != m_records.end())
        found->second.record = kept;
    else
        m_records.emplace(key.hash, Entry{name, kept});
    return kept;
}

void AttributeRecords::drop(std::string_view name) {
    if (const auto found = at(platform::com::FoldedKey(name)); found != m_records.end())
        m_records.erase(found);
}

} // namespace lib
