#pragma once

#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubKernel.h"
#include "tests/support/StubWorkerDB.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDDataItem.h"
#include "platform/hart/IDDKernel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A component set for the library's command channel on a data set held in a map: the channel
// needs its host variables, the kernel answers them, and nothing of a DD is loaded.
namespace testsupport {

/// A worker database that answers ReadObject from a map of entries by DD name.
class MapWorkerDB : public StubWorkerDB {
public:
    std::map<std::string, platform::hart::WorkerDBEntry> entries;

    std::optional<platform::hart::WorkerDBEntry>
    ReadObject(const platform::hart::DDObjectRef& definition) override;
};

/// A worker database over a map that also stores what is written into it.
class ChannelWorkerDB : public MapWorkerDB {
public:
    std::vector<std::pair<std::string, platform::com::Variant>> valueWrites;

    void WriteObject(const platform::hart::WorkerDBEntry& entry) override {
        entries.insert_or_assign(entry.ObjectDefinition().Name(), entry);
    }
    void WriteValue(const platform::hart::DDObjectRef& definition,
                    const platform::com::Variant& value) override {
        valueWrites.emplace_back(definition.Name(), value);
        if (const auto it = entries.find(definition.Name()); it != entries.end())
            it->second.MakeVariable().SetValue(value);
    }
    void SetVariableAvailable(const std::optional<platform::hart::DDObjectRef>& definition,
                              bool on) override {
        if (definition)
            if (const auto it = entries.find(definition->Name()); it != entries.end())
                it->second.MakeVariable().SetAvailable(on);
    }
    void SetVariableToBeWritten(const std::optional<platform::hart::DDObjectRef>&, bool) override {}
    std::int32_t FindNextObject(std::int32_t,
                                std::optional<platform::hart::DDObjectKind>) override {
        return -1;
    }

    void add(const platform::hart::DDVariable& variable) {
        entries.insert_or_assign(variable.Definition().Name(),
                                 platform::hart::WorkerDBEntry(variable));
    }
    const platform::hart::DDVariable& variableOf(const std::string& name) {
        return entries.at(name).MakeVariable();
    }
    int writesOf(const std::string& name) const {
        int count = 0;
        for (const auto& write : valueWrites)
            count += write.first == name;
        return count;
    }
};

/// A kernel that answers variables from the worker database and records ended transactions.
class ChannelKernel : public StubKernel {
public:
    std::weak_ptr<ChannelWorkerDB> db;
    std::vector<std::shared_ptr<platform::hart::DDTransactionDef>> ended;
    bool failEnd = false;

    std::optional<platform::hart::DDVariable>
    GetVariable(const platform::hart::DDObjectRef& definition) override {
        const auto database = db.lock();
        const auto entry = database ? database->ReadObject(definition) : std::nullopt;
        if (!entry)
            return std::nullopt;
        return entry->MakeVariable();
    }
    std::optional<platform::hart::DDVariable>
    ReadVariable(const platform::hart::DDObjectRef& definition) override {
        return GetVariable(definition);
    }
    std::optional<platform::hart::DDCommand>
    GetSafeCommand(const platform::hart::DDObjectRef&) override {
        return std::nullopt;
    }
    void AsyncExecuteCommandEnd(
        const std::shared_ptr<platform::hart::DDTransactionDef>& trans) override {
        ended.push_back(trans);
        if (failEnd)
            throw platform::com::ComError(platform::com::E_FAIL, "ChannelKernel", "evaluation");
    }
};

class ChannelSet : public StubComponents {
public:
    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return nullptr;
    }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return db; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override { return channel; }

    std::shared_ptr<ChannelWorkerDB> db = std::make_shared<ChannelWorkerDB>();
    std::shared_ptr<ChannelKernel> kernel = std::make_shared<ChannelKernel>();
    std::shared_ptr<RecordingGuiBridge> gui = std::make_shared<RecordingGuiBridge>();
    std::shared_ptr<lib::CDDCommWrapper> channel;
};

/// A variable of `code` and `size` holding `value`.
platform::hart::DDVariable variable(const std::string& name,
                                    platform::hart::DDVariableTypeCode code, std::int32_t size,
                                    platform::com::Variant value = {});
/// A variable item bound to `variable`, with an optional mask.
platform::hart::DDDataItem item(const platform::hart::DDVariable& variable, std::int32_t mask = 0);

} // namespace testsupport
