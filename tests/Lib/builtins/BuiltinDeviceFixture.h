#pragma once

// The builtin library on the sample DD: the real kernel and worker database, a command channel
// that exchanges with the simulated device, and a GUI bridge whose user answers are scripted.
#include "tests/support/SampleDDKernelTest.h"
#include "tests/support/ScriptedGuiBridge.h"

#include "Lib/builtins/CDDBuiltinLib.h"
#include "platform/hart/DDVariable.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace builtintest {

using platform::com::Variant;
using platform::hart::DDByteArray;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

/// The device channel as the builtins need it besides the exchange: the data bytes of the last
/// reply (command 48's, as the simulated device reported them) and "no device" (-3) for a
/// device that stays silent, as the real channel reports it.
class BuiltinChannel : public testsupport::DeviceChannel {
public:
    bool ExecuteCommand(std::int16_t number, platform::hart::DDTransaction& transaction) override {
        const bool sent = DeviceChannel::ExecuteCommand(number, transaction);
        if (LastResult() == -4)
            SetLastResult(-3);
        m_lastCommand = number;
        return sent;
    }
    std::vector<std::uint8_t> LastData() override {
        if (m_lastCommand != 48)
            return std::vector<std::uint8_t>(3, 0);
        const auto& bytes = device.state().lastReadStatus;
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        data.push_back(0);
        return data;
    }

private:
    std::int16_t m_lastCommand = -1;
};

/// A worker database that counts the walks over its commands, so that a test sees whether a
/// command lookup searched.
class CountingWorkerDB : public lib::CDDWorkerDB {
public:
    int commandSearches = 0;
    std::int32_t FindNextObject(std::int32_t start, std::optional<DDObjectKind> kind) override {
        if (kind == DDObjectKind::Command)
            ++commandSearches;
        return CDDWorkerDB::FindNextObject(start, kind);
    }
};

/// The component set on the simulated device whose every method run gets a new builtin object
/// of the library.
class BuiltinComponents : public testsupport::DeviceComponents {
public:
    BuiltinComponents() { device = std::make_shared<BuiltinChannel>(); }

    /// The set itself, handed to the builtin objects it creates.
    std::weak_ptr<platform::hart::IDDComponents> self;

    std::shared_ptr<platform::hart::IDDBuiltinLib>
    DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                 const std::string& CurrentMethodName) override {
        auto builtins = std::make_shared<lib::CDDBuiltinLib>();
        builtins->SetComponentModel(self.lock());
        builtins->Initialize(CurrentObject, CurrentMethodName);
        return builtins;
    }
};

/// The sample DD on the simulated device, with builtin objects of the library for method runs.
class BuiltinDeviceTest
    : public testsupport::SampleDDKernelTest<BuiltinComponents, testsupport::ScriptedGuiBridge,
                                             CountingWorkerDB> {
protected:
    void SetUp() override {
        set->self = set;
        SampleDDKernelTest::SetUp();
    }

    devices::sim::SimHartDevice& device() { return set->device->device; }

    /// A builtin object for a run of `method` (a method of the sample DD).
    std::shared_ptr<lib::CDDBuiltinLib> builtins(const std::string& method = "loop_test") {
        auto object = std::make_shared<lib::CDDBuiltinLib>();
        object->SetComponentModel(set);
        const auto entry = db->ReadObject(DDObjectRef(method, DDObjectKind::Method));
        object->Initialize(entry ? *entry : platform::hart::WorkerDBEntry(), method);
        return object;
    }

    /// The value of a variable as the worker database holds it.
    platform::hart::DDVariable stored(const std::string& name) {
        return db->ReadObject(DDObjectRef(name, DDObjectKind::Variable))->MakeVariable();
    }
};

} // namespace builtintest
