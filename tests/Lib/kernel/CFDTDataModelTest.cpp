/*
 * Checks the model that adds the host's own variables, menus, command and refresh method to a
 * worker database and computes their attributes. Most tests put the DD's items into the database
 * first and then call initHost, because an item already stored under a host name decides what the
 * host adds and which items it notes as overridden. Afterwards they read results through the
 * kernel, or call the model's compute members directly. The refresh method is the exception to
 * overriding: there the DD and the host both take part.
 */
#include "Lib/kernel/CFDTDataModel.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/com/ClassRegistry.h"
#include "tests/Lib/kernel/HostModelFixture.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostmodeltest {
namespace {

namespace mod = lib::modFDTDataModel;
using platform::hart::DDEditDisplay;
using platform::hart::DDObjectCollection;
using testsupport::DDVariableBuilder;

// Results come in enumeration order, and the callers rely on that: they compare with ordered
// lists, not with sets. Only the kind is tested, so items of the DD and of the host are returned
// alike.
std::vector<DDObjectRef> definitionsOfKind(lib::CDDWorkerDB& db, DDObjectKind kind) {
    std::vector<DDObjectRef> found;
    db.NewEnum([&](WorkerDBEntry& entry) {
        if (entry.ObjectDefinition().Kind() == kind)
            found.push_back(entry.ObjectDefinition());
    });
    return found;
}

TEST_F(HostModelTest, ADDWithoutHostItemsGetsThemAll) {
    add(DDVariableBuilder("pressure").build());
    initHost();

    // One variable comes from the DD, pressure, and the other 35 from the host; adding a host
    // variable means raising the second number.
    EXPECT_EQ(definitionsOfKind(*db, DDObjectKind::Variable).size(), 1u + 35u);
    std::vector<DDObjectRef> menus;
    for (const auto name : mod::HostMenuNames())
        menus.push_back(menuRef(std::string(name)));
    // A whole-vector comparison, so the menus must also be stored in the order in which
    // HostMenuNames lists them.
    EXPECT_EQ(definitionsOfKind(*db, DDObjectKind::Menu), menus);
    EXPECT_THAT(definitionsOfKind(*db, DDObjectKind::Command),
                ::testing::ElementsAre(
                    DDObjectRef("reset_configuration_change_flag", DDObjectKind::Command)));
    EXPECT_THAT(
        definitionsOfKind(*db, DDObjectKind::Method),
        ::testing::ElementsAre(DDObjectRef("__TSY__METHOD_REFRESH_DATASET", DDObjectKind::Method)));
    EXPECT_EQ(host->OverriddenItems().Count(), 0);
}

TEST_F(HostModelTest, ADDItemUnderAHostNameWins) {
    const DDVariable own = DDVariableBuilder("__TSY__DynAvailTime", platform::hart::ddvTUnsigned)
                               .label("Own refresh")
                               .defaultValue(Variant(std::int32_t{7}))
                               .build();
    add(own);
    DDCommand ownCommand(DDObjectRef("reset_configuration_change_flag", DDObjectKind::Command));
    ownCommand.SetNumber(200);
    add(ownCommand);
    addMenu("__TSY__process_variables", {var("pressure")});
    initHost();

    // The variable, the command and the menu each share a name with a host item, which gives the
    // count of three; pressure is not defined here at all and only serves as the menu's entry.
    EXPECT_EQ(host->OverriddenItems().Count(), 3);
    EXPECT_TRUE(host->OverriddenItems().Contains(var("__TSY__DynAvailTime")));
    EXPECT_TRUE(host->OverriddenItems().Contains(
        DDObjectRef("reset_configuration_change_flag", DDObjectKind::Command)));
    EXPECT_TRUE(host->OverriddenItems().Contains(menuRef("__TSY__process_variables")));

    // The database holds the DD's items, and computing them leaves them as the DD made them.
    EXPECT_EQ(computedVariable("__TSY__DynAvailTime"),
              db->Object("__TSY__DynAvailTime").MakeVariable());
    EXPECT_EQ(computedVariable("__TSY__DynAvailTime").Label(), "Own refresh");
    EXPECT_FALSE(
        computedVariable("__TSY__DynAvailTime").IsClass(platform::hart::DDVariableClass::Local));
    EXPECT_EQ(kernel->GetCommand(ownCommand.Definition())->Number(), 200);
    const DDMenu processMenu = computedMenu("__TSY__process_variables");
    // A host menu merged into the DD's would show up here as extra entries or as a label. The DD's
    // menu has exactly one entry and no label, and it must come out of the computation that way.
    // Items are counted from 1.
    ASSERT_EQ(processMenu.Items().Count(), 1);
    EXPECT_EQ(processMenu.Items().Item(1).Reference(), var("pressure"));
    EXPECT_EQ(processMenu.Label(), "");

    // The other host items are still computed.
    EXPECT_EQ(computedVariable("__TSY__StaticAvailTime").TypeInfo().EnumBound(), 3600);
}

TEST_F(HostModelTest, ADDMethodUnderTheRefreshNameGetsTheHostLabelAndRunsBothBodies) {
    DDMethod own(DDObjectRef("__TSY__METHOD_REFRESH_DATASET", DDObjectKind::Method));
    own.SetLabel("DD's refresh");
    own.SetValid(false);
    add(own);
    add(DDVariableBuilder("pressure").build());
    initHost();
    db->SetDataSetRole(lib::kOnlineDataSet);

    // Unlike a variable, command or menu, a DD method under the refresh name is not noted as
    // overridden. The stored object also keeps the DD's own validity, so the host's part appears
    // only once the method is computed.
    EXPECT_EQ(host->OverriddenItems().Count(), 0);
    EXPECT_FALSE(db->Object("__TSY__METHOD_REFRESH_DATASET").MakeMethod().Valid());

    // GetMethod hands back the computed method, in which the host's label has replaced "DD's
    // refresh". The text holds the English wording first, then a language code and its
    // translation, separated by bars.
    const DDMethod method = *kernel->GetMethod(own.Definition());
    EXPECT_EQ(method.Label(), "Refresh Dataset|de|Datensatz aktualisieren");
    EXPECT_EQ(method.Help(),
              "Call refresh of the online dataset|de|Den Online-Datensatz neu vom Gerät lesen");

    // The kernel runs the DD's body first, then the host's.
    WorkerDBEntry context;
    bool inAbort = false;
    // Going through the models in their stored order stands in for a method run by the kernel. The
    // two bodies leave separate traces: the DD's is listed in methodRuns, while the host's shows
    // as one refresh counted by the GUI.
    for (const auto& model : kernel->models)
        model->ExecuteMethodBody(kernel, components, "__TSY__METHOD_REFRESH_DATASET", context,
                                 inAbort);
    EXPECT_THAT(ddModel->methodRuns, ::testing::ElementsAre("__TSY__METHOD_REFRESH_DATASET"));
    EXPECT_EQ(gui->refreshCount, 1);
    EXPECT_FALSE(db->Object("pressure").MakeVariable().Available());
}

TEST_F(HostModelTest, ItemsOfTheDDPassEveryComputeMemberUnchanged) {
    initHost();
    // The object is taken by value, so each call works on its own copy. The compute member
    // receives that copy by reference and could alter it, which is why the state is saved first
    // and compared afterwards. The member must also answer true, even though it has nothing to do
    // for a name the host does not own.
    auto check = [&](auto object, auto compute) {
        const auto before = object;
        EXPECT_TRUE(compute(object));
        EXPECT_EQ(object, before);
    };
    const std::string name = "device_item";
    check(DDVariableBuilder(name).label("x").build(),
          [&](DDVariable& o) { return host->ComputeVarAttrs(kernel, components, name, o); });
    check(DDCommand(DDObjectRef(name, DDObjectKind::Command)),
          [&](DDCommand& o) { return host->ComputeCmdAttrs(kernel, components, name, o); });
    DDMenu menu(menuRef(name));
    menu.Items().Add(DDMenuItem(var("pressure")));
    check(menu, [&](DDMenu& o) { return host->ComputeMenuAttrs(kernel, components, name, o); });
    check(DDMethod(DDObjectRef(name, DDObjectKind::Method)),
          [&](DDMethod& o) { return host->ComputeMethodAttrs(kernel, components, name, o); });
    check(DDEditDisplay(DDObjectRef(name, DDObjectKind::EditDisplay)), [&](DDEditDisplay& o) {
        return host->ComputeEditDisplayAttrs(kernel, components, name, o);
    });
    check(platform::hart::DDArray(DDObjectRef(name, DDObjectKind::Array)),
          [&](platform::hart::DDArray& o) {
              return host->ComputeArrayAttrs(kernel, components, name, o);
          });
    check(platform::hart::DDCollection(DDObjectRef(name, DDObjectKind::Collection)),
          [&](platform::hart::DDCollection& o) {
              return host->ComputeCollectionAttrs(kernel, components, name, o);
          });
    check(platform::hart::DDRefreshRelation(DDObjectRef(name, DDObjectKind::RefreshRelation)),
          [&](platform::hart::DDRefreshRelation& o) {
              return host->ComputeRefreshSpecifier(kernel, components, name, o);
          });
    check(platform::hart::DDUnitRelation(DDObjectRef(name, DDObjectKind::UnitRelation)),
          [&](platform::hart::DDUnitRelation& o) {
              return host->ComputeUnitSpecifier(kernel, components, name, o);
          });
    check(platform::hart::DDWriteAsOne(DDObjectRef(name, DDObjectKind::WriteAsOne)),
          [&](platform::hart::DDWriteAsOne& o) {
              return host->ComputeWriteAsOneSpecifier(kernel, components, name, o);
          });
    // Names are compared with their case: a DD's "__tsy__retryno" is not the host's.
    check(DDVariableBuilder("__tsy__retryno").build(), [&](DDVariable& o) {
        return host->ComputeVarAttrs(kernel, components, "__tsy__retryno", o);
    });
}

TEST_F(HostModelTest, CompilerAttributesAndTheEmptyInitMembers) {
    EXPECT_EQ(host->GetCompilerAttrs(), nullptr);
    add(DDVariableBuilder("pressure").build());
    DDObjectCollection commands;
    DDObjectCollection relations;
    host->InitEditDisplays(components, commands, relations);
    host->InitRelations(components, commands, relations);
    host->InitArrays(components, commands, relations);
    host->InitCollections(components, commands, relations);
    // The one object is the pressure variable added above, so none of the four calls stored
    // anything; the two output collections must stay empty as well.
    EXPECT_EQ(db->Count(), 1);
    EXPECT_EQ(commands.Count(), 0);
    EXPECT_EQ(relations.Count(), 0);
}

// Two ways of having no database are covered: a components object whose database pointer is null,
// and no components object at all. Both must end in the same E_POINTER error and not in a null
// access.
TEST_F(HostModelTest, InitWithoutAWorkerDatabaseRaises) {
    components->db = nullptr;
    DDObjectCollection commands;
    DDObjectCollection relations;
    EXPECT_THAT([&] { host->InitVariables(components, commands, relations); },
                testsupport::throwsComError(platform::com::E_POINTER));
    EXPECT_THAT([&] { host->InitMethods(nullptr, commands, relations); },
                testsupport::throwsComError(platform::com::E_POINTER));
}

TEST_F(HostModelTest, ValidityOfTheRefreshMethodAndTheHostVariables) {
    initHost();
    DDMethod refresh(DDObjectRef("__TSY__METHOD_REFRESH_DATASET", DDObjectKind::Method));
    refresh.SetValid(false);
    // The host overrules the DD for its refresh method: validity goes in as false and comes out as
    // true, both as the return value and in the object. For a method with another name the false
    // set beforehand is passed through.
    EXPECT_TRUE(
        host->ComputeMethodValidity(kernel, components, refresh.Definition().Name(), refresh));
    EXPECT_TRUE(refresh.Valid());

    DDMethod other(DDObjectRef("device_reset", DDObjectKind::Method));
    other.SetValid(false);
    EXPECT_FALSE(host->ComputeMethodValidity(kernel, components, "device_reset", other));

    // The validity of this variable depends on a value in the database, not on the object passed
    // in, so the interface version has to be written before the call.
    db->WriteValue(var("__TSY__InterfaceVersion"), Variant(std::int32_t{0}));
    DDVariable refreshOnConnect(var("__TSY__RefreshOnConnect"));
    EXPECT_FALSE(
        host->ComputeVarValidity(kernel, components, "__TSY__RefreshOnConnect", refreshOnConnect));
    // The variable is built from its reference alone, so the unsigned type found afterwards must
    // have been filled in by ComputeVarType.
    DDVariable retries(var("__TSY__RETRYNO"));
    EXPECT_TRUE(host->ComputeVarType(kernel, components, "__TSY__RETRYNO", retries));
    EXPECT_EQ(retries.TypeInfo().TypeCode(), platform::hart::ddvTUnsigned);
}

} // namespace
} // namespace hostmodeltest

namespace hostmodeltest {
namespace {

// The pointer cast yields null for an object of any other class, so one check covers both that a
// host model was created and that it has the expected type.
TEST(CFDTDataModel, TheKernelCreatesItsHostModelByProgID) {
    EXPECT_NE(std::dynamic_pointer_cast<lib::CFDTDataModel>(
                  std::make_shared<lib::CHARTKernel>()->HostDataModel()),
              nullptr);
}

} // namespace
} // namespace hostmodeltest
