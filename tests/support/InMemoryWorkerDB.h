#pragma once

#include "platform/hart/IDDWorkerDB.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace testsupport {

/// A worker database that only keeps entries: enough to run a DD data model's Init members and
/// look at what they added. Names compare without regard to case and the first entry of a name
/// stays, as in the real database. Value flags, recursion guards, relations and the data items
/// are not kept here: those members raise E_NOTIMPL, so a test that needs them notices.
class InMemoryWorkerDB : public platform::hart::IDDWorkerDB {
public:
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    std::optional<platform::hart::WorkerDBEntry>
    ReadObject(const platform::hart::DDObjectRef& Definition) override;
    void WriteObject(const platform::hart::WorkerDBEntry& DDObject) override;
    void AddObject(const platform::hart::WorkerDBEntry& DDObject) override;
    platform::hart::DDValueList ReadValues(const platform::hart::DDDataItemList&) override;
    void WriteValues(const platform::hart::DDDataItemList&,
                     const platform::hart::DDValueList&) override;
    std::int32_t Count() override;
    platform::hart::WorkerDBEntry Object(std::int32_t Index) override;
    platform::hart::WorkerDBEntry Object(const std::string& Index) override;
    std::int32_t FindNextObject(std::int32_t Start,
                                std::optional<platform::hart::DDObjectKind> nKind) override;
    void NewEnum(const std::function<void(platform::hart::WorkerDBEntry&)>& visit) override;
    void SetVariableAvailable(const std::optional<platform::hart::DDObjectRef>& Definition,
                              bool vNewValue) override;
    void SetVariableError(const std::optional<platform::hart::DDObjectRef>&, std::int32_t,
                          const std::string&) override;
    void SetCommandInRecursion(const std::optional<platform::hart::DDObjectRef>&, bool) override;
    bool IsCommandInRecursion(const platform::hart::DDObjectRef&) override;
    void SetVariableInRecursion(const std::optional<platform::hart::DDObjectRef>&, bool) override;
    bool IsVariableInRecursion(const platform::hart::DDObjectRef&) override;
    void SetVariableIsChecked(const std::optional<platform::hart::DDObjectRef>&, bool) override;
    void SetVariableToBeWritten(const std::optional<platform::hart::DDObjectRef>&, bool) override;
    /// Stores the value and marks the variable available.
    void WriteValue(const platform::hart::DDObjectRef& Definition,
                    const platform::com::Variant& Value) override;
    void SetRefreshInRecursion(const platform::hart::DDObjectRef&, bool) override;
    bool IsRefreshInRecursion(const platform::hart::DDObjectRef&) override;
    void SetRefresh(const platform::hart::DDObjectRef&,
                    const platform::hart::DDObjectRef&) override;
    void SetUnitInRecursion(const platform::hart::DDObjectRef&, bool) override;
    bool IsUnitInRecursion(const platform::hart::DDObjectRef&) override;
    void SetUnit(const platform::hart::DDObjectRef&, const platform::hart::DDObjectRef&) override;
    void ResetInRecursionFlags() override;
    void SetVariableInReadRecursion(const std::optional<platform::hart::DDObjectRef>&,
                                    bool) override;
    bool IsVariableInReadRecursion(const platform::hart::DDObjectRef&) override;

    /// Names of the entries of that kind, in the order they were added.
    std::vector<std::string> namesOf(platform::hart::DDObjectKind kind) const;

private:
    platform::hart::WorkerDBEntry* find(const std::string& name);

    std::weak_ptr<platform::hart::IDDComponents> m_componentModel;
    std::vector<platform::hart::WorkerDBEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index; // folded name -> position
};

} // namespace testsupport
