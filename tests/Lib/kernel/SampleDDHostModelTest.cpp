// The host data model over the sample DD library, loaded by its ProgID, in a real worker
// database. The kernel stand-in computes each object through the sample's model and then the
// host model, as the kernel does.

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CFDTDataModel.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "tests/Lib/kernel/HostModelFixture.h"
#include "tests/support/QuietChannel.h"
#include "tests/support/SampleDD.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace hostmodeltest {
namespace {

namespace mod = lib::modFDTDataModel;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

class SampleSet : public testsupport::StubComponents {
public:
    // These stay null until the fixture's SetUp fills them, and the getters pass on whatever is
    // there.
    std::shared_ptr<testsupport::DataModelKernel> kernel;
    std::shared_ptr<lib::CDDWorkerDB> db;
    std::shared_ptr<UpdatingGuiBridge> gui;
    std::shared_ptr<platform::hart::KernelInformation> information;

    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override { return kernel; }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return information;
    }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return db; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
};

class SampleDDHostModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        set->kernel = std::make_shared<testsupport::DataModelKernel>();
        set->db = std::make_shared<lib::CDDWorkerDB>();
        set->gui = std::make_shared<UpdatingGuiBridge>();
        set->information = testsupport::createSampleKernelInformation();
        // The database and the GUI bridge get the set before any Init call, because the models are
        // handed the same set and reach both through it.
        set->db->SetComponentModel(set);
        set->gui->SetComponentModel(set);
        set->kernel->db = set->db;
        set->kernel->components = set;
        // The host's model stands second so that it meets a database the DD's model has already
        // filled. It is the fixture's own object, which lets a test ask it afterwards what it
        // overrode.
        set->kernel->models = {testsupport::createSampleDataModel(), host};
        // The kernel's order: every Init member of the DD's model, then of the host model.
        for (const auto& model : set->kernel->models) {
            // The same two collections run through these calls for both models.
            model->InitVariables(set, commands, relations);
            model->InitCommands(set, commands, relations);
            model->InitMenus(set, commands, relations);
            model->InitEditDisplays(set, commands, relations);
            model->InitMethods(set, commands, relations);
            model->InitRelations(set, commands, relations);
            model->InitArrays(set, commands, relations);
            model->InitCollections(set, commands, relations);
        }
    }

    // Lists the names of a menu's items in menu order, with the menu taken from the kernel and so
    // computed by both models. The kind of an item is dropped, so a method and a variable of one
    // name would look alike here. The menu has to exist, as the pointer is used unchecked.
    std::vector<std::string> namesOf(const std::string& menuName) {
        const auto menu = set->kernel->GetMenu(DDObjectRef(menuName, DDObjectKind::Menu));
        std::vector<std::string> names;
        for (const auto& item : menu->Items())
            names.push_back(item.Reference().Name());
        return names;
    }

    // Declared first, so it is built before the other members and destroyed after them; the
    // sample's registration thus outlasts the objects made from it.
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<SampleSet> set = std::make_shared<SampleSet>();
    std::shared_ptr<lib::CFDTDataModel> host = std::make_shared<lib::CFDTDataModel>();
    platform::hart::DDObjectCollection commands;
    platform::hart::DDObjectCollection relations;
};

// Checks that the host's variables, a command and a method are present after both models have run.
// Nothing is overridden, so what is found under the host's names was not a DD item it had to
// replace.
TEST_F(SampleDDHostModelTest, EveryHostItemTheSampleLacksIsAdded) {
    EXPECT_EQ(host->OverriddenItems().Count(), 0);
    // Reads straight from the database: being stored is what counts here, before the kernel
    // computes anything.
    for (const auto name : mod::HostVariableNames())
        EXPECT_TRUE(set->db->ReadObject(DDObjectRef(std::string(name), DDObjectKind::Variable)))
            << name;
    // Goes through the kernel instead, because the type and its range are looked at after the
    // models have computed the variable.
    const auto retries =
        set->kernel->GetVariable(DDObjectRef("__TSY__RETRYNO", DDObjectKind::Variable));
    EXPECT_EQ(retries->TypeInfo().TypeCode(), platform::hart::ddvTUnsigned);
    EXPECT_EQ(retries->TypeInfo().RangeCount(), 1);

    const auto command = set->kernel->GetCommand(
        DDObjectRef("reset_configuration_change_flag", DDObjectKind::Command));
    EXPECT_EQ(command->Number(), 38);
    const auto method =
        set->kernel->GetMethod(DDObjectRef("__TSY__METHOD_REFRESH_DATASET", DDObjectKind::Method));
    // The label is compared raw, with its languages in one string: the default text first, then
    // "|de|" and the German text. No language is chosen at this level.
    EXPECT_EQ(method->Label(), "Refresh Dataset|de|Datensatz aktualisieren");
}

// Compares the host's menus with what the sample DD should give. Short menus are pinned item by
// item, long ones by their size, ends or a few members.
TEST_F(SampleDDHostModelTest, HostMenusOverTheSampleDD) {
    EXPECT_THAT(
        namesOf("__TSY__connection_menu"),
        ElementsAre("__TSY__DynAvailTime", "__TSY__StaticAvailTime", "__TSY__RefreshOnConnect"));
    EXPECT_THAT(namesOf("__TSY__process_variables"),
                ElementsAre("loop_current", "pressure_value", "sensor_temperature",
                            "electronics_temperature", "scaled_value"));
    // The size and the first entry are enough to show that the reply's leading item is left out
    // and that the list starts at the device status.
    const auto status = namesOf("__TSY__transmitter_status");
    EXPECT_EQ(status.size(), 15u);
    EXPECT_EQ(status.front(), "device_status");
    EXPECT_THAT(namesOf("__TSY__status_display"),
                ElementsAre("device_status", "__TSY__ResetCCFMethod", "__TSY__transmitter_status"));

    // A superset check leaves the sample free to hold further variables. The loop covers the other
    // side: the host's own variables are in the same database and must not slip into the upload
    // list.
    const auto upload = namesOf("__TSY__upload_variables");
    EXPECT_THAT(upload, IsSupersetOf({"tag", "descriptor", "pv_damping"}));
    for (const auto& name : upload)
        EXPECT_FALSE(name.starts_with("__TSY__")) << name;

    // The DD's "upload_variables" comes first; the online menus follow, each variable once.
    const auto ext = namesOf("__TSY__upload_variables_ext");
    const auto own = namesOf("upload_variables");
    // Has to be an assertion that stops the test: the three-iterator form of std::equal reads as
    // many items from ext as own has, and would run past the end of a shorter ext.
    ASSERT_GE(ext.size(), own.size());
    EXPECT_TRUE(std::equal(own.begin(), own.end(), ext.begin()));
    EXPECT_THAT(ext, IsSupersetOf({"loop_current", "sensor_temperature", "upper_range_value"}));
    // A set drops duplicates, so equal sizes mean that no name occurs twice.
    EXPECT_EQ(std::set<std::string>(ext.begin(), ext.end()).size(), ext.size());
    // The dynamic variant leaves out the online parameter menu, so it has to be shorter than the
    // extended one.
    const auto dyn = namesOf("__TSY__upload_variables_dyn");
    EXPECT_LT(dyn.size(), ext.size());
}

// The data set state reads back as stored, dsAllDataLoaded being 3, whereas a storage state of 7
// reads back as 0.
TEST_F(SampleDDHostModelTest, DataSetAndStorageState) {
    mod::SetDataSetState(set, mod::dsAllDataLoaded);
    mod::SetStorageState(set, 7);
    EXPECT_EQ(mod::GetDataSetState(set), 3);
    EXPECT_EQ(mod::GetStorageState(set), 0);
}

} // namespace
} // namespace hostmodeltest

namespace hostmodeltest {
namespace {

/// The same over the real kernel, which creates its own host model and caches what it computed.
class SampleSetWithKernel : public testsupport::StubComponents {
public:
    // Built in place rather than in a SetUp, since no list of models has to be put together: the
    // kernel makes its host model itself.
    std::shared_ptr<lib::CHARTKernel> kernel = std::make_shared<lib::CHARTKernel>();
    std::shared_ptr<lib::CDDWorkerDB> db = std::make_shared<lib::CDDWorkerDB>();
    std::shared_ptr<UpdatingGuiBridge> gui = std::make_shared<UpdatingGuiBridge>();
    std::shared_ptr<platform::hart::KernelInformation> information =
        testsupport::createSampleKernelInformation();

    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override { return kernel; }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return information;
    }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return db; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override { return channel; }

private:
    std::shared_ptr<testsupport::QuietChannel> channel =
        std::make_shared<testsupport::QuietChannel>(/*emulating=*/true);
};

TEST(SampleDDHostModelInKernel, HostItemsThroughTheKernel) {
    // Has to exist before InitializeDB, which gets the sample's model by ProgID and not as an
    // object. As the first local it is also destroyed last.
    testsupport::SampleDDRegistry registry;
    const auto set = std::make_shared<SampleSetWithKernel>();
    // The kernel, database and GUI bridge are given the set before InitializeDB, because loading
    // the model already needs them to find one another.
    set->kernel->SetComponentModel(set);
    set->db->SetComponentModel(set);
    set->gui->SetComponentModel(set);
    set->kernel->InitializeDB("SamplePT7.DDDataModel");

    const auto processMenu =
        set->kernel->GetMenu(DDObjectRef("__TSY__process_variables", DDObjectKind::Menu));
    std::vector<std::string> process;
    for (const auto& item : processMenu->Items())
        process.push_back(item.Reference().Name());
    EXPECT_THAT(process, ElementsAre("loop_current", "pressure_value", "sensor_temperature",
                                     "electronics_temperature", "scaled_value"));
    const auto display =
        set->kernel->GetMenu(DDObjectRef("__TSY__status_display", DDObjectKind::Menu));
    EXPECT_EQ(display->Items().Count(), 3);
    EXPECT_GT(set->kernel->GetMenu(DDObjectRef("__TSY__upload_variables_ext", DDObjectKind::Menu))
                  ->Items()
                  .Count(),
              0);
    EXPECT_EQ(
        set->kernel
            ->GetCommand(DDObjectRef("reset_configuration_change_flag", DDObjectKind::Command))
            ->Number(),
        38);
    // The set holds the kernel and the kernel was given the set, so the kernel is detached before
    // the locals go.
    set->kernel->SetComponentModel(nullptr);
}

} // namespace
} // namespace hostmodeltest
