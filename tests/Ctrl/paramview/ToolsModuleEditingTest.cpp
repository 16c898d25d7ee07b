#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/PageObject.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "tests/Ctrl/display/DisplayStackTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/InMemoryWorkerDB.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubKernel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ctrl;
using namespace ctrl::ToolsModule;
using platform::hart::DDMenu;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::DDVariableBuilder;
using testsupport::throwsComError;

/// A worker database whose data set matches the device or not, as a test says.
class SynchronisedDB : public testsupport::InMemoryWorkerDB, public lib::IDataBaseExtension {
public:
    void SetIsDirty(bool) override {}
    bool IsDirty() override { return false; }
    bool IsSynchronized() override { return synchronised; }
    void SetIsSynchronized(bool value) override { synchronised = value; }
    bool SynchronousMode() override { return false; }
    void SetSynchronousMode(bool) override {}

    bool synchronised = true;
};

/// A kernel that records the writes and menu steps it is asked for, and asks the view for the
/// edited value when an item is left, as the real one does.
class RecordingKernel : public testsupport::StubSyncKernel {
public:
    void WriteVariable(const DDObjectRef& Def, const Variant&) override {
        log.push_back("write " + Def.Name());
    }
    std::optional<DDMenu> StartMenu(const DDObjectRef& Def) override {
        log.push_back("start " + Def.Name());
        return DDMenu(Def);
    }
    void ExecuteEditDisplay(platform::hart::DDEditDisplay&, const WorkerDBEntry& Obj,
                            bool IsEntered) override {
        log.push_back((IsEntered ? "enter " : "leave ") + Obj.ObjectDefinition().Name());
    }
    void ExecuteMenu(const DDMenu&, WorkerDBEntry& Obj, bool IsEntered) override {
        if (!IsEntered) {
            valueAsked = GetControlValue(nullptr, Obj);
            if (failLeaving)
                throw ComError(platform::com::E_FAIL, "RecordingKernel", "cannot leave");
        }
        log.push_back((IsEntered ? "enter " : "leave ") + Obj.ObjectDefinition().Name());
    }

    std::vector<std::string> log;
    Variant valueAsked;
    bool failLeaving = false;
};

class EditingSet : public testsupport::StubComponents {
public:
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override { return kernel; }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return database; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return bridge; }

    std::shared_ptr<RecordingKernel> kernel = std::make_shared<RecordingKernel>();
    std::shared_ptr<SynchronisedDB> database = std::make_shared<SynchronisedDB>();
    std::shared_ptr<testsupport::RecordingGuiBridge> bridge =
        std::make_shared<testsupport::RecordingGuiBridge>();
};

class EditingTest : public ctrltest::DisplayStackTest {
protected:
    void add(const std::string& name, std::vector<std::string> references, bool toBeWritten) {
        auto variable = DDVariableBuilder(name).toBeWritten(toBeWritten).build();
        for (const auto& reference : references)
            variable.Dependencies().Add(DDObjectRef(reference, DDObjectKind::Variable));
        set.database->AddObject(variable.Entry());
    }
    WorkerDBEntry entryOf(const std::string& name) {
        return *set.database->ReadObject(DDObjectRef(name, DDObjectKind::Variable));
    }

    EditingSet set;
};

TEST_F(EditingTest, AVariableIsWrittenAfterWhatItRefersToAndEachOnlyOnce) {
    // A refers to B and C; B refers back to A; D waits for nothing.
    add("A", {"B", "C"}, true);
    add("B", {"A"}, true);
    add("C", {}, true);
    add("D", {}, false);
    WriteEditedVariable(set, entryOf("A"));
    EXPECT_THAT(set.kernel->log, ElementsAre("write B", "write C", "write A"));

    set.kernel->log.clear();
    add("E", {"C"}, false);
    WriteEditedVariable(set, entryOf("E"));
    WriteEditedVariable(set, entryOf("D"));
    EXPECT_THAT(set.kernel->log, IsEmpty());

    set.database->synchronised = false;
    WriteEditedVariable(set, entryOf("A"));
    EXPECT_THAT(set.kernel->log, IsEmpty());
}

TEST_F(EditingTest, AnEndingEditIsAskedForItsValueAndIsOverWhateverTheKernelDoes) {
    add("PV", {}, true);
    DisplayContainer& page = *stack->AddPage("Main", "Main", 0);
    DDMenu menu(DDObjectRef("Main", DDObjectKind::Menu));
    page.SetExtraData(PageObject::wrap(menu));
    DisplayItemPart& item = page.Items().AddParameterItem("PV^I0001", 4);
    UpdateControl(item, entryOf("PV"), nullptr, false);
    page.Layout(true, 1, true, 8.05);
    settle();
    item.SetFocus();
    press(*item.ValueItem().editor(), Qt::Key_A, Qt::ControlModifier);
    type(*item.ValueItem().editor(), "2.5");

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        set.kernel->log.clear();
        set.kernel->failLeaving = fails;
        QPointer<DisplayItemPart> current(&item);
        const auto end = [&] { EndItemEdit(set, current, *stack, nullptr, /*write=*/true); };
        if (fails)
            EXPECT_THAT(end, throwsComError(platform::com::E_FAIL));
        else
            end();
        EXPECT_EQ(set.kernel->valueAsked, Variant(2.5));
        EXPECT_EQ(current, nullptr);
        EXPECT_EQ(EndingEditItem(), nullptr);
    }
    // The successful end wrote the variable and started the page's menu again.
    QPointer<DisplayItemPart> current(&item);
    set.kernel->failLeaving = false;
    set.kernel->log.clear();
    EndItemEdit(set, current, *stack, nullptr, /*write=*/true);
    EXPECT_THAT(set.kernel->log, ElementsAre("leave PV", "write PV", "start Main"));
}

TEST_F(EditingTest, AnInvalidItemStartsNoEditAndAReadOnlyOneGoesWithoutTheKernel) {
    set.database->AddObject(DDVariableBuilder("Bad").valid(false).entry());
    add("Fixed", {}, true);
    add("PV", {}, true);
    DisplayContainer& page = *stack->AddPage("Main", "Main", 0);
    page.SetExtraData(PageObject::wrap(DDMenu(DDObjectRef("Main", DDObjectKind::Menu))));
    std::vector<DisplayItemPart*> items;
    for (const char* name : {"Bad", "Fixed", "PV"}) {
        DisplayItemPart& item =
            page.Items().AddParameterItem(MakeItemKey(name, std::int32_t(items.size() + 1)), 4);
        if (std::string(name) == "Fixed") // a read-only menu entry
            item.SetParamState(item.ParamState() | 0x1 | static_cast<std::int32_t>(0xFFFF8000u));
        UpdateControl(item, entryOf(name), nullptr, false);
        items.push_back(&item);
    }
    page.Layout(true, 1, true, 8.05);
    settle();

    // The invalid item hands the focus on to the first item that may take it.
    QPointer<DisplayItemPart> current;
    StartItemEdit(set, current, *stack, 1, 1, nullptr, /*write=*/true);
    settle();
    EXPECT_EQ(current, nullptr);
    EXPECT_TRUE(items[1]->isAncestorOf(QApplication::focusWidget()));

    StartItemEdit(set, current, *stack, 1, 2, nullptr, /*write=*/true);
    EXPECT_EQ(current, items[1]);
    EndItemEdit(set, current, *stack, nullptr, /*write=*/true);
    EXPECT_EQ(current, nullptr);
    EXPECT_THAT(set.kernel->log, IsEmpty());

    StartItemEdit(set, current, *stack, 1, 3, nullptr, /*write=*/true);
    EXPECT_EQ(current, items[2]);
    EXPECT_THAT(set.kernel->log, ElementsAre("enter PV"));
}

TEST_F(EditingTest, OnlyMenusEditDisplaysAndMethodsHaveActionsAndAMethodRestartsItsPage) {
    add("PV", {}, false);
    DisplayContainer& page = *stack->AddPage("Main", "Main", 0);
    page.SetExtraData(PageObject::wrap(DDMenu(DDObjectRef("Main", DDObjectKind::Menu))));
    platform::hart::DDMethod method(DDObjectRef("Trim", DDObjectKind::Method));
    page.Items().AddActionItem("Trim^I0001", 1).SetTag(EntryTag::wrap(WorkerDBEntry(method)));
    page.Items().AddActionItem("PV^I0002", 0).SetTag(EntryTag::wrap(entryOf("PV")));

    EXPECT_THAT([&] { ExecuteItemAction(set, nullptr, *stack, 1, 2); }, throwsComError(E_NOTIMPL));
    EXPECT_THAT(set.kernel->log, IsEmpty());
    ExecuteItemAction(set, nullptr, *stack, 1, 1);
    EXPECT_THAT(set.kernel->log, ElementsAre("enter Trim", "start Main"));
}

TEST_F(EditingTest, ClosingAnEditDisplayStoresWritesAndShowsWhatItHolds) {
    // The edit display holds the value it showed at its start; the database holds the edit.
    add("PV", {}, false);
    platform::hart::DDEditDisplay display(DDObjectRef("Range", DDObjectKind::EditDisplay));
    platform::hart::DDEditDisplayItem item(DDObjectRef("PV", DDObjectKind::Variable));
    item.SetEntry(entryOf("PV"));
    display.EditItems().Add(item);
    set.database->WriteObject(DDVariableBuilder("PV").value(Variant(9.0)).toBeWritten().entry());

    DisplayContainer& menuPage = *stack->AddPage("Main", "Main", 0);
    menuPage.SetExtraData(PageObject::wrap(DDMenu(DDObjectRef("Main", DDObjectKind::Menu))));
    stack->AddPage("Range", "Range", -1)->SetExtraData(PageObject::wrap(display));

    QPointer<DisplayItemPart> current;
    bool cancel = true;
    ClosePage(set, *stack, current, 2, cancel, nullptr);
    EXPECT_EQ(entryOf("PV").MakeVariable().Value(), DDVariableBuilder("PV").build().Value());
    EXPECT_FALSE(entryOf("PV").MakeVariable().ToBeWritten());
    EXPECT_THAT(set.bridge->shownObjects, ElementsAre("PV"));
    // Cancelled: the menu page does not leave the edit display.
    EXPECT_THAT(set.kernel->log, IsEmpty());

    cancel = false;
    ClosePage(set, *stack, current, 2, cancel, nullptr);
    EXPECT_THAT(set.kernel->log, ElementsAre("leave Range"));
    set.kernel->log.clear();
    ClosePage(set, *stack, current, 1, cancel, nullptr);
    EXPECT_THAT(set.kernel->log, IsEmpty());
}

} // namespace
