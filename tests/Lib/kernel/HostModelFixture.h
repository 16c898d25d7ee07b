#pragma once

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CFDTDataModel.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/KernelInformation.h"
#include "tests/support/DataModelKernel.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubDataModel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hostmodeltest {

using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDMenu;
using platform::hart::DDMenuItem;
using platform::hart::DDMenuItemList;
using platform::hart::DDMethod;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDTransaction;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;
using platform::com::Variant;

/// The DD library's information object: only the standard menu names matter here.
class FixtureInformation : public platform::hart::KernelInformation {
public:
    std::map<std::int32_t, std::string> menuNames;

    std::string Vendor() override { return {}; }
    std::string Name() override { return {}; }
    std::string Description() override { return {}; }
    std::string HelpFile() override { return {}; }
    std::string Version() override { return {}; }
    std::string DDFolder() override { return {}; }
    std::string DDFileName() override { return {}; }
    std::string MenuName(std::int32_t number) override {
        const auto found = menuNames.find(number);
        return found == menuNames.end() ? std::string() : found->second;
    }
    std::string ManufacturerPicture() override { return {}; }
    std::string DevicePicture() override { return {}; }
};

/// A recording GUI bridge that also counts view refreshes.
class UpdatingGuiBridge : public testsupport::RecordingGuiBridge,
                          public platform::hart::IDDDTMGUIUpdateControl {
public:
    int refreshCount = 0;
    bool LockUpdate() override { return false; }
    void SetLockUpdate(bool) override {}
    void RefreshView() override { ++refreshCount; }
};

class FixtureComponents : public testsupport::StubComponents {
public:
    std::shared_ptr<lib::CDDWorkerDB> db;
    std::shared_ptr<platform::hart::IDDDTMGUI> gui;
    std::shared_ptr<testsupport::DataModelKernel> kernel;
    std::shared_ptr<FixtureInformation> information;

    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return db; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return information;
    }
};

/// The DD library's data model as far as the host model sees it: it computes nothing of its
/// own, except the items it puts into menus named in `menuItems`, and records method runs.
class FixtureDDModel : public testsupport::StubDataModel {
public:
    std::map<std::string, DDMenuItemList> menuItems;
    std::vector<std::string> methodRuns;

    bool ComputeCmdAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                         DDCommand&) override {
        return true;
    }
    bool ComputeEditDisplayAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                                 platform::hart::DDEditDisplay&) override {
        return true;
    }
    bool ComputeMenuAttrs(const KernelPtr&, const ComponentsPtr&, const std::string& name,
                          DDMenu& menu) override {
        if (const auto found = menuItems.find(name); found != menuItems.end())
            menu.SetItems(found->second);
        return true;
    }
    bool ComputeMethodAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                            DDMethod&) override {
        return true;
    }
    bool ComputeVarAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                         DDVariable&) override {
        return true;
    }
    bool ComputeWriteAsOneSpecifier(const KernelPtr&, const ComponentsPtr&, const std::string&,
                                    platform::hart::DDWriteAsOne&) override {
        return true;
    }
    void ExecuteMethodBody(const KernelPtr&, const ComponentsPtr&, const std::string& name,
                           WorkerDBEntry&, bool&) override {
        methodRuns.push_back(name);
    }
};

/// A component set with a real worker database, a recording GUI bridge and a kernel that
/// computes every object through the DD model and then the host model.
class HostModelTest : public ::testing::Test {
protected:
    HostModelTest() {
        components->db = db;
        components->gui = gui;
        components->kernel = kernel;
        components->information = information;
        db->SetComponentModel(components);
        kernel->db = db;
        kernel->models = {ddModel, host};
        kernel->components = components;
    }

    /// Runs every Init member of the host model, in the kernel's order.
    void initHost() {
        platform::hart::DDObjectCollection commands;
        platform::hart::DDObjectCollection relations;
        host->InitVariables(components, commands, relations);
        host->InitCommands(components, commands, relations);
        host->InitMenus(components, commands, relations);
        host->InitEditDisplays(components, commands, relations);
        host->InitMethods(components, commands, relations);
        host->InitRelations(components, commands, relations);
        host->InitArrays(components, commands, relations);
        host->InitCollections(components, commands, relations);
    }

    void add(const platform::hart::DDObject& object) { db->AddObject(object.Entry()); }

    static DDObjectRef var(const std::string& name) { return {name, DDObjectKind::Variable}; }
    static DDObjectRef menuRef(const std::string& name) { return {name, DDObjectKind::Menu}; }

    /// A command whose first transaction replies with the given items.
    void addCommand(const std::string& name, std::vector<DDDataItem> replyItems) {
        DDCommand command(DDObjectRef(name, DDObjectKind::Command));
        DDTransaction transaction(0);
        for (auto& item : replyItems)
            transaction.ReplyItems().Add(std::move(item));
        command.Transactions().Add(std::move(transaction));
        add(command);
    }

    void addMenu(const std::string& name, const std::vector<DDObjectRef>& references) {
        DDMenu menu(menuRef(name));
        for (const auto& reference : references)
            menu.Items().Add(DDMenuItem(reference));
        add(menu);
    }

    DDVariable computedVariable(const std::string& name) { return *kernel->GetVariable(var(name)); }
    DDMenu computedMenu(const std::string& name) { return *kernel->GetMenu(menuRef(name)); }

    std::shared_ptr<FixtureComponents> components = std::make_shared<FixtureComponents>();
    std::shared_ptr<lib::CDDWorkerDB> db = std::make_shared<lib::CDDWorkerDB>();
    std::shared_ptr<UpdatingGuiBridge> gui = std::make_shared<UpdatingGuiBridge>();
    std::shared_ptr<testsupport::DataModelKernel> kernel =
        std::make_shared<testsupport::DataModelKernel>();
    std::shared_ptr<FixtureInformation> information = std::make_shared<FixtureInformation>();
    std::shared_ptr<FixtureDDModel> ddModel = std::make_shared<FixtureDDModel>();
    std::shared_ptr<lib::CFDTDataModel> host = std::make_shared<lib::CFDTDataModel>();
};

/// The English segment of a multi-language text.
inline std::string english(const std::string& text) { return text.substr(0, text.find('|')); }

} // namespace hostmodeltest
