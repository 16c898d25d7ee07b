/*
 * Supplies a component set for tests of the command channel, with the worker database, kernel and
 * GUI bridge replaced by recording test doubles. A value write lands in the database's log and,
 * for a known name, in its map, and the kernel reads variables back from that same map. The set
 * creates database and kernel but does not join them: a test has to assign the kernel's db and the
 * set's channel before it relies on either.
 */
#pragma once

#include "Lib/comm/CDDCommWrapper.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/IDDKernel.h"
#include "tests/Lib/comm/CommTestSet.h"
#include "tests/support/StubKernel.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// A worker database over a map that also stores what is written into it.
class ChannelWorkerDB : public MapWorkerDB {
public:
    // Holds the value writes in call order, including those for names the map does not know, since
    // the log entry is made before the lookup.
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
    // A missing definition or a name without an entry is ignored, so the call cannot create a
    // variable.
    void SetVariableAvailable(const std::optional<platform::hart::DDObjectRef>& definition,
                              bool on) override {
        if (definition)
            if (const auto it = entries.find(definition->Name()); it != entries.end())
                it->second.MakeVariable().SetAvailable(on);
    }
    void SetVariableToBeWritten(const std::optional<platform::hart::DDObjectRef>&, bool) override {}
    // Reports the end of the search at once, so a search through this database finds no object
    // whatever the map holds.
    std::int32_t FindNextObject(std::int32_t,
                                std::optional<platform::hart::DDObjectKind>) override {
        return -1;
    }

    void add(const platform::hart::DDVariable& variable) {
        entries.insert_or_assign(variable.Definition().Name(),
                                 platform::hart::WorkerDBEntry(variable));
    }
    // Throws when the name has no entry, so a misspelt name ends the test and does not yield an
    // empty variable.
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
    // Weak, so the kernel does not keep the database alive. While it is unassigned or expired,
    // lock gives null and each variable reads as unknown.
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
        // Recorded before the throw, so a test with failEnd set still sees which transaction was
        // ended.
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
    // Null until a test assigns it, and HARTComm returns null for as long.
    std::shared_ptr<lib::CDDCommWrapper> channel;
};

} // namespace testsupport
