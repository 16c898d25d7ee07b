#pragma once

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/SingleStorageLink.h"
#include "platform/hart/DDArray.h"
#include "platform/hart/DDCollection.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDRefreshRelation.h"
#include "platform/hart/KernelInformation.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubCommWrapper.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubKernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace workerdbtest {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;
using testsupport::DDVariableBuilder;

inline DDObjectRef var(std::string name) {
    return DDObjectRef(std::move(name), DDObjectKind::Variable);
}

/// A kernel that answers from the worker database it serves and records what it was asked to do.
class FakeKernel : public testsupport::StubKernel {
public:
    std::weak_ptr<lib::CDDWorkerDB> db;
    std::vector<std::pair<std::string, Variant>> deviceWrites;
    std::vector<std::string> computed;    ///< GetVariable calls, by name
    std::vector<std::string> methodsRun;  ///< ExecuteMethod calls, by name
    std::vector<std::string> deviceReads; ///< ReadVariable calls, by name
    bool methodValid = true;
    /// What a device read brings for a variable whose value is not available.
    Variant deviceValue = Variant(7.0);

    std::optional<DDVariable> GetVariable(const DDObjectRef& ref) override {
        computed.push_back(ref.Name());
        const auto entry = db.lock()->ReadObject(ref);
        return entry ? std::optional<DDVariable>(entry->MakeVariable()) : std::nullopt;
    }
    std::optional<DDVariable> ReadVariable(const DDObjectRef& ref) override {
        deviceReads.push_back(ref.Name());
        const auto database = db.lock();
        auto entry = database->ReadObject(ref);
        if (!entry)
            return std::nullopt;
        if (!entry->MakeVariable().Available()) {
            entry->MakeVariable().SetValue(deviceValue);
            entry->MakeVariable().SetAvailable(true);
            database->WriteObject(*entry);
        }
        return database->ReadObject(ref)->MakeVariable();
    }
    void WriteVariable(const DDObjectRef& ref, const Variant& value) override {
        deviceWrites.emplace_back(ref.Name(), value);
        // The device took the value: it no longer waits to be written.
        db.lock()->SetVariableToBeWritten(ref, false);
    }
    std::optional<platform::hart::DDMethod> GetMethod(const DDObjectRef& ref) override {
        platform::hart::DDMethod method(ref);
        method.SetValid(methodValid);
        return method;
    }
    void ExecuteMethod(const DDObjectRef& ref, WorkerDBEntry&, bool&) override {
        methodsRun.push_back(ref.Name());
    }
};

class FakeComm : public testsupport::StubCommWrapper {
public:
    bool emulate = false;
    bool Emulate() override { return emulate; }
};

/// What the DD library tells about its files: a folder and file name set by the test.
class FakeKernelInformation : public platform::hart::KernelInformation {
public:
    std::string folder;
    std::string file = "device.dll";
    std::string Vendor() override { return "test"; }
    std::string Name() override { return "test device"; }
    std::string Description() override { return ""; }
    std::string HelpFile() override { return ""; }
    std::string Version() override { return "1.0.0"; }
    std::string DDFolder() override { return folder; }
    std::string DDFileName() override { return file; }
    std::string MenuName(std::int32_t) override { return ""; }
    std::string ManufacturerPicture() override { return ""; }
    std::string DevicePicture() override { return ""; }
};

class TestComponents : public testsupport::StubComponents {
public:
    std::shared_ptr<FakeKernel> kernel = std::make_shared<FakeKernel>();
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<FakeComm> comm = std::make_shared<FakeComm>();
    std::weak_ptr<lib::CDDWorkerDB> db;

    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override { return kernel; }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return db.lock(); }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override { return comm; }
};

/// Records what a worker database hands to its single-storage manager.
class RecordingSingleStorage : public lib::SingleStorageLink {
public:
    std::vector<std::pair<std::int32_t, std::string>> updates;
    bool IsSingleStorageObject(const DDObjectRef& ref) override {
        return ref.Name().find("TSYsingleStorage_") != std::string::npos;
    }
    void Update(std::int32_t mode, const WorkerDBEntry& entry) override {
        updates.emplace_back(mode, entry.ObjectDefinition().Name());
    }
};

/// A worker database in a component set of doubles.
class WorkerDBTest : public ::testing::Test {
protected:
    WorkerDBTest() {
        set->db = db;
        set->kernel->db = db;
        db->SetComponentModel(set);
    }

    /// Adds a variable built by the test and answers its reference.
    DDObjectRef add(const DDVariableBuilder& builder) {
        const auto entry = builder.entry();
        db->AddObject(entry);
        return entry.ObjectDefinition();
    }
    template <class T> DDObjectRef addObject(std::string name) {
        const T object(DDObjectRef(std::move(name), T::kKind));
        db->AddObject(object.Entry());
        return object.Definition();
    }
    DDVariable stored(const std::string& name) { return db->Object(name).MakeVariable(); }

    std::shared_ptr<TestComponents> set = std::make_shared<TestComponents>();
    std::shared_ptr<lib::CDDWorkerDB> db = std::make_shared<lib::CDDWorkerDB>();
    testsupport::RecordingGuiBridge& gui = *set->gui;
    FakeKernel& kernel = *set->kernel;
};

} // namespace workerdbtest
