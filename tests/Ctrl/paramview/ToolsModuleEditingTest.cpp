#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/PageObject.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "platform/hart/DDMenu.h"
#include "tests/Ctrl/display/DisplayStackTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/InMemoryWorkerDB.h"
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

    std::shared_ptr<RecordingKernel> kernel = std::make_shared<RecordingKernel>();
    std::shared_ptr<SynchronisedDB> database = std::make_shared<SynchronisedDB>();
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

} // namespace
