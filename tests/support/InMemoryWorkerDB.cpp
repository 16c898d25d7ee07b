#include "tests/support/InMemoryWorkerDB.h"

#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDVariable.h"

namespace testsupport {

using platform::com::ComError;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

void InMemoryWorkerDB::SetComponentModel(
    const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    m_componentModel = Model;
}

std::shared_ptr<platform::hart::IDDComponents> InMemoryWorkerDB::ComponentModel() {
    return m_componentModel.lock();
}

WorkerDBEntry* InMemoryWorkerDB::find(const std::string& name) {
    const auto found = m_index.find(platform::com::foldCase(name));
    return found == m_index.end() ? nullptr : &m_entries[found->second];
}

std::optional<WorkerDBEntry> InMemoryWorkerDB::ReadObject(const DDObjectRef& Definition) {
    const auto* entry = find(Definition.Name());
    if (!entry)
        return std::nullopt;
    return *entry;
}

void InMemoryWorkerDB::WriteObject(const WorkerDBEntry& DDObject) {
    auto* entry = find(DDObject.ObjectDefinition().Name());
    if (!entry)
        throw ComError(platform::com::E_INVALIDARG, "InMemoryWorkerDB",
                       "no entry named " + DDObject.ObjectDefinition().Name());
    *entry = DDObject;
}

void InMemoryWorkerDB::AddObject(const WorkerDBEntry& DDObject) {
    const auto key = platform::com::foldCase(DDObject.ObjectDefinition().Name());
    if (m_index.emplace(key, m_entries.size()).second)
        m_entries.push_back(DDObject);
}

std::int32_t InMemoryWorkerDB::Count() {
    return static_cast<std::int32_t>(m_entries.size());
}

WorkerDBEntry InMemoryWorkerDB::Object(std::int32_t Index) {
    if (Index < 1 || Index > Count())
        throw ComError(platform::com::kSubscriptOutOfRange, "InMemoryWorkerDB",
                       "no entry at " + std::to_string(Index));
    return m_entries[static_cast<std::size_t>(Index - 1)];
}

WorkerDBEntry InMemoryWorkerDB::Object(const std::string& Index) {
    const auto* entry = find(Index);
    if (!entry)
        throw ComError(platform::com::kSubscriptOutOfRange, "InMemoryWorkerDB",
                       "no entry named " + Index);
    return *entry;
}

std::int32_t InMemoryWorkerDB::FindNextObject(std::int32_t Start,
                                              std::optional<DDObjectKind> nKind) {
    for (auto i = std::max(Start, 1); i <= Count(); ++i)
        if (!nKind ||
            m_entries[static_cast<std::size_t>(i - 1)].ObjectDefinition().Kind() == *nKind)
            return i;
    return -1;
}

void InMemoryWorkerDB::NewEnum(const std::function<void(WorkerDBEntry&)>& visit) {
    for (auto& entry : m_entries)
        visit(entry);
}

void InMemoryWorkerDB::SetVariableAvailable(const std::optional<DDObjectRef>& Definition,
                                            bool vNewValue) {
    for (auto& entry : m_entries)
        if (entry.ObjectDefinition().Kind() == DDObjectKind::Variable &&
            (!Definition || platform::com::equalsIgnoringCase(entry.ObjectDefinition().Name(),
                                                              Definition->Name())))
            entry.MakeVariable().SetAvailable(vNewValue);
}

void InMemoryWorkerDB::WriteValue(const DDObjectRef& Definition,
                                  const platform::com::Variant& Value) {
    auto* entry = find(Definition.Name());
    if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
        throw ComError(platform::com::E_INVALIDARG, "InMemoryWorkerDB",
                       "no variable named " + Definition.Name());
    auto& variable = entry->MakeVariable();
    variable.SetValue(Value);
    variable.SetAvailable(true);
    // A value change makes every computed attribute stale, as with the real database's counter.
    for (auto& other : m_entries)
        other.SetAttributesAvailable(false);
}

std::vector<std::string> InMemoryWorkerDB::namesOf(DDObjectKind kind) const {
    std::vector<std::string> names;
    for (const auto& entry : m_entries)
        if (entry.ObjectDefinition().Kind() == kind)
            names.push_back(entry.ObjectDefinition().Name());
    return names;
}

} // namespace testsupport
