#pragma once

#include "tests/support/StubWorkerDB.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace testsupport {

/// A worker database that only keeps entries: enough to run a DD data model's Init members and
/// look at what they added, and to resolve objects for a kernel double. Names compare without
/// regard to case and the first entry of a name stays, as in the real database. Value flags,
/// recursion guards, relations and data items are not kept: those members stay stubbed.
class InMemoryWorkerDB : public StubWorkerDB {
public:
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    std::optional<platform::hart::WorkerDBEntry>
    ReadObject(const platform::hart::DDObjectRef& Definition) override;
    void WriteObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void AddObject(const platform::hart::WorkerDBEntry& DDObject) override;
    std::int32_t Count() override;
    platform::hart::WorkerDBEntry Object(std::int32_t Index) override;
    platform::hart::WorkerDBEntry Object(const std::string& Index) override;
    std::int32_t FindNextObject(std::int32_t Start,
                                std::optional<platform::hart::DDObjectKind> nKind) override;
    void NewEnum(const std::function<void(platform::hart::WorkerDBEntry&)>& visit) override;
    void SetVariableAvailable(const std::optional<platform::hart::DDObjectRef>& Definition,
                              bool vNewValue) override;
    /// Stores the value, marks the variable available and every computed attribute stale (as
    /// the real database's change counter does).
    void WriteValue(const platform::hart::DDObjectRef& Definition,
                    const platform::com::Variant& Value) override;

    /// Names of the entries of that kind, in the order they were added.
    std::vector<std::string> namesOf(platform::hart::DDObjectKind kind) const;

private:
    platform::hart::WorkerDBEntry* find(const std::string& name);

    std::weak_ptr<platform::hart::IDDComponents> m_componentModel;
    std::vector<platform::hart::WorkerDBEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index; // folded name -> position
};

} // namespace testsupport
