// Menus, edit displays and write-as-one relations of the kernel on the sample DD, with a command
// channel that reaches the simulated device: what is read from the device on start, what a
// committed edit does to the data set and, on the online set, to the device.
#include "tests/Lib/kernel/KernelFixture.h"
#include "tests/support/RecordingAuditTrail.h"
#include "tests/support/SampleDDKernelTest.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDWriteAsOne.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace kerneltest {
namespace {

using platform::com::Variant;
using platform::hart::DDEditDisplay;
using platform::hart::DDMenu;
using platform::hart::DDVariable;
using platform::hart::DDWriteAsOne;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::DeviceKernelTest;
using testsupport::RecordingGuiBridge;

// Pairs the name with its kind, because the kernel looks objects up by both; menuRef serves the
// menu starts and displayRef the edit display starts.
DDObjectRef menuRef(const std::string& name) {
    return {name, DDObjectKind::Menu};
}
DDObjectRef displayRef(const std::string& name) {
    return {name, DDObjectKind::EditDisplay};
}
// Command numbers as the simulated device counts them: requestCount(34) tells how often a damping
// write arrived, requestCount(35) how often a range write did. A refused write counts as well.
constexpr int kWriteDamping = 34;
constexpr int kWriteRange = 35;

// Each test drives the kernel against one data set and one simulated device, and checks three
// places: the stored entries, the device's state and request log, and the recordings of GUI and
// script calls. Edits stay in the data set unless goOnline() was called.
class KernelMenusOnDevice : public DeviceKernelTest {
protected:
    // The base SetUp has to come first, since db, which the two writes below use, belongs to the
    // base fixture.
    void SetUp() override {
        DeviceKernelTest::SetUp();
        // An unlocked data set and a user with a level: items are editable.
        db->WriteValue(var("__TSY__DATASETLOCKSTATE"),
                       Variant(std::int16_t{lib::kDataSetUnlocked}));
        // A level of 0 would turn the menu items read-only, and the edits in these tests would
        // then change nothing.
        db->WriteValue(var("__TSY__FDTUserLevel"), Variant(std::int32_t{2}));
    }

    /// The online component set: edits are written to the device right after the commit.
    void goOnline() {
        // Loops that call restart() call this again in each pass, before they start the menu whose
        // edits should reach the device.
        kernel->SetDataSetRole(lib::kOnlineDataSet);
        kernel->SetWriteAllVariablesAfterEdit(true);
    }

    // Searches by reference name and returns the first match. The result refers to an item of the
    // menu passed in, so that menu has to outlive it.
    static const platform::hart::DDMenuItem& itemOf(const DDMenu& menu, const std::string& name) {
        for (const auto& item : menu.Items())
            if (item.Reference().Name() == name)
                return item;
        // With a reference as return type there is no empty result to give back; the exception
        // makes a misspelt name fail the test with that name in the message.
        throw std::out_of_range(name + " is no item of the menu");
    }
    // Reads the entry from the data set on each call, so it shows the current state and not a copy
    // a test took earlier. The name must exist there, because the result is dereferenced
    // unchecked.
    DDVariable stored(const std::string& name) const {
        return db->ReadObject(var(name))->MakeVariable();
    }
    /// Enters the menu's item for `name` and leaves it with `value` in its view.
    WorkerDBEntry edit(const DDMenu& menu, const std::string& name, const Variant& value) {
        // The entry is a local copy that ExecuteMenu may replace with a fresh one, which is why it
        // is returned after the commit.
        WorkerDBEntry obj = itemEntry(menu, name);
        kernel->ExecuteMenu(menu, obj, true);
        // The value is placed between the two calls: entering comes first, as for a user, and the
        // leaving call below fetches what the view holds and commits it.
        gui->objectValues[name] = value;
        kernel->ExecuteMenu(menu, obj, false);
        return obj;
    }
    /// Whether the DD method ran with that object as its context (each run starts with it).
    bool ran(const std::string& method, const std::string& context) const {
        // Must match the script's recorded call character by character, for example
        // "Initialize(pv_damping, round_damping)" for the post-edit action of the damping.
        const std::string start = "Initialize(" + context + ", " + method + ")";
        return std::find(set->script->calls.begin(), set->script->calls.end(), start) !=
               set->script->calls.end();
    }
    // Compares the whole trace text and not a part of it, so the expected strings have to include
    // their leading "] ".
    bool traced(const std::string& text) const {
        return std::any_of(gui->traceLog->begin(), gui->traceLog->end(),
                           [&](const auto& call) { return call.text == text; });
    }
    // Counts requests of every command number since the log was last cleared; use requestCount()
    // to ask about a single command.
    std::size_t deviceRequests() const { return set->device->device.requestLog().size(); }
};

// The asynchronous start has to come first: after the reading start pv_damping would be available
// already, and the check that nothing was read would fail.
TEST_F(KernelMenusOnDevice, StartMenuReadsItsValidVariablesFromTheDeviceAsyncStartReadsNone) {
    device().state().damping = 1.7f;
    device().state().pressureUnit = 7; // bar

    const auto async = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
    ASSERT_TRUE(async);
    EXPECT_EQ(deviceRequests(), 0u);
    EXPECT_FALSE(stored("pv_damping").Available());

    const auto menu = kernel->StartMenu(menuRef("basic_setup_menu"));
    ASSERT_TRUE(menu);
    EXPECT_GT(device().requestCount(15), 0) << "damping and transfer function come by command 15";
    // The tolerance absorbs the float to double conversion: 1.7f becomes about 1.70000005, which
    // is not equal to the double 1.7.
    EXPECT_NEAR(stored("pv_damping").Value().toDouble(), 1.7, 1e-6);
    EXPECT_TRUE(stored("pv_damping").Available());
    EXPECT_EQ(stored("pressure_unit").Value().toInt32(), 7);
    EXPECT_NEAR(itemEntry(*menu, "pv_damping").MakeVariable().Value().toDouble(), 1.7, 1e-6)
        << "the item is bound to the entry read";
}

// Runs the same menu start with scaling off and on; the validity of scaled_unit alone decides
// whether the device is asked.
TEST_F(KernelMenusOnDevice, StartMenuLeavesAnInvalidVariableUnread) {
    // The scaled unit is valid only while scaling is on; the mode itself is known already.
    for (const std::uint8_t scaling : {0, 1}) {
        // The cast makes the mode print as a number, since a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << "scaling mode " << int{scaling});
        restart();
        // Device and data set get the same mode. The stored one settles the validity before
        // anything is read, and the device's one keeps a read from contradicting it.
        device().state().scalingMode = scaling;
        db->WriteValue(var("scaling_mode"), Variant(std::int32_t{scaling}));

        ASSERT_TRUE(kernel->StartMenu(menuRef("scaling_menu")));

        // With mode 0 not a single request goes out, so the known scaling mode is not read again
        // either.
        EXPECT_EQ(deviceRequests() > 0, scaling == 1);
        EXPECT_EQ(stored("scaled_unit").Available(), scaling == 1);
    }
}

TEST_F(KernelMenusOnDevice, EnteringASubMenuReadsItFromTheDeviceUnlessAsynchronous) {
    for (const bool async : {true, false}) {
        SCOPED_TRACE(async ? "AsyncExecuteMenu" : "ExecuteMenu");
        restart();
        // Started asynchronously in both passes, so that the start itself reads nothing and a
        // command 150 in the log comes from entering the sub-menu.
        const auto menu = kernel->AsyncStartMenu(menuRef("device_info_menu"));
        ASSERT_TRUE(menu);
        WorkerDBEntry obj = itemEntry(*menu, "info_page_menu");

        if (async)
            kernel->AsyncExecuteMenu(*menu, obj, true);
        else
            kernel->ExecuteMenu(*menu, obj, true);

        // Both variants show the sub-menu; they differ in the reading alone.
        EXPECT_THAT(gui->shownObjects, Contains("info_page_menu"));
        EXPECT_EQ(device().requestCount(150) > 0, !async) << "read_device_info_page";
        EXPECT_EQ(stored("info_serial_number").Available(), !async);
    }
}

// Edits two items on the offline set: the upper range value in separate steps, to look at the
// state between entering and leaving, and the damping through edit().
TEST_F(KernelMenusOnDevice, ACommitStoresTheValueRunsActionsAndRelationsAndMarksTheDataSet) {
    const auto menu = kernel->StartMenu(menuRef("signal_condition_menu"));
    ASSERT_TRUE(menu);
    // Both states start at the opposite of what is expected at the end (0 becomes 1, 1 becomes 0),
    // so the checks can't pass without the commit.
    lib::modFDTDataModel::SetDataSetState(set, 0);
    lib::modFDTDataModel::SetStorageState(set, 1);
    WorkerDBEntry urv = itemEntry(*menu, "upper_range_value");
    kernel->ExecuteMenu(*menu, urv, true);
    // The loop current follows the range: the range relation makes a value read now stale.
    ASSERT_TRUE(kernel->ReadVariable(var("loop_current")));
    // Without this check, the later "not available" could also mean that the loop current had
    // never been read.
    ASSERT_TRUE(stored("loop_current").Available());
    device().clearLog();

    gui->objectValues["upper_range_value"] = Variant(900.0f);
    kernel->ExecuteMenu(*menu, urv, false);
    EXPECT_FALSE(stored("loop_current").Available()) << "the range relation ran";
    const WorkerDBEntry damping = edit(*menu, "pv_damping", Variant(2.5f));

    EXPECT_NEAR(stored("upper_range_value").Value().toDouble(), 900.0, 1e-3);
    // The mark is what remains of the edit for a later download, as the offline commit sends
    // nothing itself.
    EXPECT_TRUE(stored("upper_range_value").ToBeWritten());
    EXPECT_NEAR(urv.MakeVariable().Value().toDouble(), 900.0, 1e-3) << "Obj is the fresh entry";
    EXPECT_TRUE(ran("warn_loop_manual", "upper_range_value")) << "pre-edit action";
    EXPECT_NEAR(damping.MakeVariable().Value().toDouble(), 2.5, 1e-6);
    EXPECT_TRUE(ran("round_damping", "pv_damping")) << "post-edit action";
    EXPECT_EQ(lib::modFDTDataModel::GetDataSetState(set), 1);
    EXPECT_EQ(lib::modFDTDataModel::GetStorageState(set), 0);
    // The offline set keeps edits for a later download.
    EXPECT_EQ(device().requestCount(kWriteRange), 0);
    EXPECT_EQ(device().requestCount(kWriteDamping), 0);
    // Checks the device's state besides the request counts: the edited 900 has not replaced its
    // 1000 by some other command.
    EXPECT_DOUBLE_EQ(device().state().upperRangeValue, 1000.0);
}

// Commits a damping of 2.5 once to a writable and once to a write-protected device. Both rows send
// command 34 exactly once; a refused write is not repeated.
TEST_F(KernelMenusOnDevice, OnTheOnlineSetTheCommitReachesTheDeviceWithItsAuditEvent) {
    struct Row {
        bool writeProtected;
        float onDevice; ///< the damping the device holds afterwards
    };
    // A refused write is read back: the data set shows what the device holds.
    for (const Row row : {Row{false, 2.5f}, Row{true, 0.4f}}) {
        SCOPED_TRACE(row.writeProtected ? "write protected" : "writable");
        restart();
        device().setWriteProtect(row.writeProtected);
        auto audit = std::make_shared<testsupport::RecordingAuditTrail>();
        audit->mode = 1;
        // The trail has to be in place before the edit, because the commit prepares the audit
        // event.
        kernel->SetAuditTrail(audit);
        goOnline();
        const auto menu = kernel->StartMenu(menuRef("basic_setup_menu"));
        ASSERT_TRUE(menu);

        edit(*menu, "pv_damping", Variant(2.5f));

        EXPECT_EQ(device().requestCount(kWriteDamping), 1);
        EXPECT_FLOAT_EQ(device().state().damping, row.onDevice);
        // Data set and device agree in both rows: 2.5 after an accepted write, 0.4 after a refused
        // one, where the edited value is given up.
        EXPECT_NEAR(stored("pv_damping").Value().toDouble(), row.onDevice, 1e-6);
        // Holds for the refused write too: it does not stay pending for a later download.
        EXPECT_FALSE(stored("pv_damping").ToBeWritten());
        EXPECT_EQ(lib::modFDTDataModel::GetDataSetState(set), 1);
        // The write carries the event the commit prepared, labelled by menu and variable; a
        // refused write sends none but still closes its audit transaction.
        ASSERT_GE(audit->calls.size(), 2u);
        // The size check above has to be an ASSERT, since front() and back() of an empty vector
        // are undefined.
        EXPECT_THAT(audit->calls.front(), ::testing::StartsWith("start "));
        // substr(6) drops the six characters of "start ", so the rest of the first call must
        // return behind "end ": the transaction closed is the one opened.
        EXPECT_EQ(audit->calls.back(), "end " + audit->calls.front().substr(6));
        const auto events =
            std::count_if(audit->calls.begin(), audit->calls.end(), [](const std::string& call) {
                // rfind with position 0 tests for a prefix. The new value 2.5 stands before the
                // arrow; the old value behind it is left open.
                return call.rfind("event device pv_damping Basic setup\\Damping 2.5<-", 0) == 0;
            });
        EXPECT_EQ(events, row.writeProtected ? 0 : 1);
        // Start, event and end make three calls, start and end alone two, so no further audit call
        // can slip in unnoticed.
        EXPECT_EQ(audit->calls.size(), row.writeProtected ? 2u : 3u);
    }
}

// Goes through the four combinations of lock and user level. Items are editable in just one of
// them, unlocked with a level above 0; either obstacle alone is enough to block the edit.
TEST_F(KernelMenusOnDevice, ALockedDataSetOrAUserWithoutLevelCanChangeNothing) {
    struct Row {
        std::int16_t lock;
        std::int32_t level;
        bool editable;
    };
    for (const Row row : {Row{0, 2, true}, Row{1, 2, false}, Row{0, 0, false}, Row{1, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "lock " << row.lock << " level " << row.level);
        // The rule only ever sets the read-only qualifier: each row needs a data set of its own.
        restart();
        // Lock and level must be stored before StartMenu, whose returned menu already carries the
        // read-only qualifiers. The field types of Row yield the same Variant types that SetUp
        // writes, int16 and int32.
        db->WriteValue(var("__TSY__DATASETLOCKSTATE"), Variant(row.lock));
        db->WriteValue(var("__TSY__FDTUserLevel"), Variant(row.level));
        goOnline();
        const auto menu = kernel->StartMenu(menuRef("signal_condition_menu"));
        ASSERT_TRUE(menu);
        // Items the DD marks read-only stay so; the rule turns the others read-only.
        for (const auto* name : {"upper_range_value", "pv_damping", "scaling_menu"})
            EXPECT_EQ(itemOf(*menu, name).IsReadOnly(), !row.editable) << name;
        // Reset after the menu start, so that state changes and script calls seen below come from
        // the edits.
        lib::modFDTDataModel::SetDataSetState(set, 0);
        set->script->calls.clear();

        WorkerDBEntry urv = itemEntry(*menu, "upper_range_value");
        // Entered but not left: this call is here for the pre-edit action, which a read-only item
        // must not run.
        kernel->ExecuteMenu(*menu, urv, true);
        EXPECT_EQ(ran("warn_loop_manual", "upper_range_value"), row.editable) << "pre-edit action";
        edit(*menu, "pv_damping", Variant(2.5f));

        EXPECT_EQ(device().requestCount(kWriteDamping), row.editable ? 1 : 0);
        // In the blocked rows the GUI holds 2.5 as well, yet device and data set keep the 0.4 from
        // before.
        EXPECT_FLOAT_EQ(device().state().damping, row.editable ? 2.5f : 0.4f);
        EXPECT_NEAR(stored("pv_damping").Value().toDouble(), row.editable ? 2.5 : 0.4, 1e-6);
        EXPECT_EQ(lib::modFDTDataModel::GetDataSetState(set), row.editable ? 1 : 0);
    }
}

// ---- edit displays and write-as-one ----------------------------------------------------------

TEST_F(KernelMenusOnDevice, AnEditDisplayReadsFromTheDeviceAndItsCommitsStayInTheDataSet) {
    device().state().upperSensorLimit = 1800.0;
    device().state().upperRangeValue = 800.0;
    goOnline();
    const auto menu = kernel->StartMenu(menuRef("basic_setup_menu"));
    ASSERT_TRUE(menu);
    // Clears what starting the menu left behind, so the script calls and requests below belong to
    // the edit display.
    set->script->calls.clear();
    device().clearLog();

    // Entering the menu item starts the edit display.
    WorkerDBEntry item = itemEntry(*menu, "range_edit_display");
    kernel->ExecuteMenu(*menu, item, true);
    // Taken from the item after ExecuteMenu, which has put the started display with its bound
    // items into the entry.
    DDEditDisplay display = item.MakeEditDisplay();
    EXPECT_THAT(gui->shownObjects, Contains("range_edit_display"));
    EXPECT_NEAR(stored("upper_sensor_limit").Value().toDouble(), 1800.0, 1e-3)
        << "display item read from the device";
    const auto& relationItem = display.EditItems().Item(1);
    ASSERT_TRUE(relationItem.Entry());
    const DDWriteAsOne& relation = relationItem.Entry()->MakeWriteAsOne();
    // Starting the display has opened the write-as-one group among its edit items too, with its
    // variables bound and read.
    EXPECT_TRUE(relation.Open());
    ASSERT_TRUE(relation.Items().Item(1).Variable());
    EXPECT_NEAR(relation.Items().Item(1).Variable()->Value().toDouble(), 800.0, 1e-3);
    EXPECT_TRUE(ran("warn_loop_manual", "range_edit_display"));
    // Forgets the first run of the pre-edit action; otherwise the repeated start could not be told
    // apart from it.
    set->script->calls.clear();
    kernel->StartEditDisplay(display.Definition());
    EXPECT_FALSE(ran("warn_loop_manual", "range_edit_display")) << "a repeated start";

    // An edit item: committed into the data set, acted on, and written to no device.
    lib::modFDTDataModel::SetDataSetState(set, 0);
    // Edit item 1 is the range group, item 2 the damping. This copy is const and is not refreshed
    // by the commit, hence the checks go through stored().
    const WorkerDBEntry damping = *display.EditItems().Item(2).Entry();
    kernel->ExecuteEditDisplay(display, damping, true);
    gui->objectValues["pv_damping"] = Variant(3.5f);
    kernel->ExecuteEditDisplay(display, damping, false);
    EXPECT_NEAR(stored("pv_damping").Value().toDouble(), 3.5, 1e-6);
    EXPECT_TRUE(stored("pv_damping").ToBeWritten());
    EXPECT_TRUE(ran("round_damping", "pv_damping"));
    // Holds although the test went online: unlike a commit from a menu, one from an edit display
    // neither writes to the device nor moves the data set state from 0 to 1.
    EXPECT_EQ(device().requestCount(kWriteDamping), 0);
    EXPECT_EQ(lib::modFDTDataModel::GetDataSetState(set), 0);

    // Leaving the edit display runs its post-edit actions and hides it.
    kernel->ExecuteMenu(*menu, item, false);
    EXPECT_TRUE(ran("return_loop_auto", "range_edit_display"));
    EXPECT_THAT(gui->hiddenObjects, Contains("range_edit_display"));
}

// Each row starts a display with one unsuitable entry, either among its display items (error 8,
// exit 1) or among its edit items (error 9, exit 2), and checks how far the start got.
TEST_F(KernelMenusOnDevice, AFaultyEditDisplayIsObjectError8Or9AndEndsItsStart) {
    // Has to be chosen before restart(), which sets up the data set anew with it, and stays in
    // force until the end of the test.
    const testsupport::ScopedSampleDDVariant variant("bad_edit_display");
    restart();
    struct Row {
        const char* display;
        const char* faulty;
        std::int32_t code;
        const char* exit;
    };
    for (const Row row :
         {Row{"bad_display_item_display", "self_test", 8, "] IDDKernel_StartEditDisplay: Exit(1)"},
          Row{"bad_edit_item_display", "review_menu", 9,
              "] IDDKernel_StartEditDisplay: Exit(2)"}}) {
        SCOPED_TRACE(row.display);
        // The recordings outlive a row, so leftovers of the first would be mistaken for results of
        // the second.
        gui->objectErrors.clear();
        gui->shownObjects.clear();
        gui->traceLog->clear();
        set->script->calls.clear();

        const auto display = kernel->StartEditDisplay(displayRef(row.display));

        // Even a start that ends early returns the display, with the items bound so far.
        ASSERT_TRUE(display);
        // Reading the bound items may report the DD's invalid reply variables (6) on the way.
        std::vector<RecordingGuiBridge::ObjectErrorCall> structural;
        // The member called itemIndex carries the error code here; the filter keeps 8 and 9, which
        // are then compared with row.code.
        std::copy_if(
            gui->objectErrors.begin(), gui->objectErrors.end(), std::back_inserter(structural),
            [](const auto& error) { return error.itemIndex == 8 || error.itemIndex == 9; });
        EXPECT_THAT(structural,
                    ElementsAre(RecordingGuiBridge::ObjectErrorCall{row.faulty, row.code}));
        EXPECT_TRUE(traced(row.exit));
        // The items before the fault are bound, the ones after it are not.
        EXPECT_TRUE(display->DisplayItems().Item(1).Entry());
        // The code selects the list that holds the fault. For error 9 the display items precede
        // it, so item 1 of them is bound while edit item 3 is not.
        const auto& items = row.code == 8 ? display->DisplayItems() : display->EditItems();
        EXPECT_FALSE(items.Item(3).Entry());
        EXPECT_FALSE(ran("warn_loop_manual", row.display)) << "no pre-edit action";
        EXPECT_THAT(gui->shownObjects, Not(Contains(row.display)));
    }
    EXPECT_GT(device().requestCount(0), 0) << "the device id was read for its item";
}

// Leaves the group twice: first with unchecked variables, which is refused with error 11 and keeps
// it open, then after both variables were checked, which closes it.
TEST_F(KernelMenusOnDevice, AWriteAsOneGroupIsLeftOnlyWhenEveryVariableIsChecked) {
    device().state().lowerRangeValue = 50.0;
    auto display = *kernel->StartEditDisplay({"range_edit_display", DDObjectKind::EditDisplay});
    WorkerDBEntry relationEntry = *display.EditItems().Item(1).Entry();
    // A working copy: ExecuteWriteAsOne collects the checks in it, while relationEntry keeps the
    // state from the start until TakeOver.
    DDWriteAsOne relation = relationEntry.MakeWriteAsOne();
    EXPECT_NEAR(stored("lower_range_value").Value().toDouble(), 50.0, 1e-3);
    // Reading a value from the device does not count as checking it; that takes entering or
    // committing the variable.
    EXPECT_FALSE(stored("lower_range_value").Checked());
    device().clearLog();
    gui->objectErrors.clear();

    kernel->ExecuteEditDisplay(display, relationEntry, false);
    EXPECT_THAT(gui->objectErrors,
                ElementsAre(RecordingGuiBridge::ObjectErrorCall{"wao_range", 11}));
    // Asks the data set and not the local copy, which would still be open in any case.
    EXPECT_TRUE(db->ReadObject(relation.Definition())->MakeWriteAsOne().Open());

    // A committed value checks its variable; entering the other one checks it too.
    DDVariable upper = stored("upper_range_value");
    gui->objectValues["upper_range_value"] = Variant(900.0f);
    // The call updates both arguments: upper gets its checked mark, and relation the state that
    // AllChecked() looks at.
    kernel->ExecuteWriteAsOne(relation, upper, false);
    EXPECT_NEAR(stored("upper_range_value").Value().toDouble(), 900.0, 1e-3);
    EXPECT_TRUE(upper.Checked());
    EXPECT_FALSE(relation.AllChecked());
    DDVariable lower = stored("lower_range_value");
    kernel->ExecuteWriteAsOne(relation, lower, true);
    EXPECT_TRUE(lower.Checked());
    EXPECT_TRUE(relation.AllChecked());

    gui->objectErrors.clear();
    // Brings the checks gathered in relation into the entry passed next. Without this step the
    // entry would still hold two unchecked variables and be refused with error 11 again.
    relationEntry.MakeWriteAsOne().TakeOver(relation);
    kernel->ExecuteEditDisplay(display, relationEntry, false);
    EXPECT_THAT(gui->objectErrors, IsEmpty());
    EXPECT_FALSE(db->ReadObject(relation.Definition())->MakeWriteAsOne().Open());
    EXPECT_EQ(device().requestCount(kWriteRange), 0) << "the group is written by a download";
}

TEST_F(KernelMenusOnDevice, ItemsMayBePassedStraightFromTheDisplayOrGroupTheyBelongTo) {
    // Both calls replace the display or group they are given, which holds the item passed.
    auto display = *kernel->StartEditDisplay(displayRef("range_edit_display"));
    gui->objectValues["pv_damping"] = Variant(3.5f);
    // The entry passed lives inside the display that the call replaces, so the kernel must be done
    // with it, or hold its own copy, before it assigns the new display.
    kernel->ExecuteEditDisplay(display, *display.EditItems().Item(2).Entry(), false);
    EXPECT_NEAR(stored("pv_damping").Value().toDouble(), 3.5, 1e-6);

    auto relation = *kernel->StartWriteAsOne({"wao_range", DDObjectKind::WriteAsOne});
    gui->objectValues["upper_range_value"] = Variant(900.0f);
    kernel->ExecuteWriteAsOne(relation, *relation.Items().Item(1).Variable(), false);
    EXPECT_NEAR(stored("upper_range_value").Value().toDouble(), 900.0, 1e-3);
    // The item is looked up anew, since the call has replaced the group and references into the
    // old one may no longer hold.
    ASSERT_TRUE(relation.Items().Item(1).Variable());
    EXPECT_TRUE(relation.Items().Item(1).Variable()->Checked());
    EXPECT_NEAR(relation.Items().Item(1).Variable()->Value().toDouble(), 900.0, 1e-3);
    // Lower range value, the group's other variable, has been neither entered nor committed.
    EXPECT_FALSE(relation.AllChecked());
}

// Offers the same foreign variable to a menu, an edit display and a write-as-one group. Each one
// refuses it with an error code of its own: 7, 10 and 13.
TEST_F(KernelMenusOnDevice, ForeignItemsAreObjectErrorsAndChangeNothing) {
    const auto menu = *kernel->StartMenu(menuRef("basic_setup_menu"));
    auto display = *kernel->StartEditDisplay({"range_edit_display", DDObjectKind::EditDisplay});
    auto relation = *kernel->StartWriteAsOne({"wao_range", DDObjectKind::WriteAsOne});
    // scaled_upper belongs to the other write-as-one group and to no item here.
    DDVariable foreign = stored("scaled_upper");
    WorkerDBEntry foreignEntry = *db->ReadObject(var("scaled_upper"));
    const Variant before = foreign.Value();
    // A value waits in the GUI, so a commit that was wrongly accepted would show up as 5 in the
    // data set.
    gui->objectValues["scaled_upper"] = Variant(5.0f);
    gui->objectErrors.clear();
    device().clearLog();

    kernel->ExecuteMenu(menu, foreignEntry, false);
    kernel->ExecuteEditDisplay(display, foreignEntry, false);
    kernel->ExecuteWriteAsOne(relation, foreign, false);

    using Call = RecordingGuiBridge::ObjectErrorCall;
    // ElementsAre also fixes order and number: one error for each of the three calls, in the order
    // they were made.
    EXPECT_THAT(gui->objectErrors, ElementsAre(Call{"scaled_upper", 7}, Call{"scaled_upper", 10},
                                               Call{"scaled_upper", 13}));
    EXPECT_EQ(stored("scaled_upper").Value(), before);
    EXPECT_FALSE(stored("scaled_upper").ToBeWritten());
    EXPECT_EQ(deviceRequests(), 0u);
}

} // namespace
} // namespace kerneltest
