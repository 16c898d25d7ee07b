// Menus, edit displays and write-as-one relations of the kernel, on the sample DD (an emulating
// command channel, so nothing goes to a device) and on hand-built faulty DD objects.
#include "tests/Lib/kernel/KernelFixture.h"

#include "Lib/common/CAuditTrailManager.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "frame/FdtFrame.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDWriteAsOne.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/RecordingAuditTrail.h"
#include "tests/support/SampleDD.h"

#include <gmock/gmock.h>

#include <algorithm>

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

DDObjectRef ref(const std::string& name, DDObjectKind kind) {
    return {name, kind};
}
DDObjectRef menuRef(const std::string& name) {
    return ref(name, DDObjectKind::Menu);
}

/// The kernel with its device reads and writes recorded; both still run the kernel's own code
/// for reads, so a recorded read is one the kernel really made.
class RecordingKernel : public lib::CHARTKernel {
public:
    // Names are kept in call order and the recorder does not empty the list, so a test that
    // measures one step clears it right before that step.
    std::vector<std::string> reads;
    std::vector<std::pair<std::string, Variant>> writes;

    std::optional<DDVariable> ReadVariable(const DDObjectRef& Def) override {
        // The name is recorded before the kernel's own read runs, so a read that yields nothing
        // still shows in the list.
        reads.push_back(Def.Name());
        return lib::CHARTKernel::ReadVariable(Def);
    }
    // Unlike the read, this override does not call the base class: the write ends here, and a
    // variable's to-be-written mark is not touched. The write-all test relies on that mark when it
    // checks the recorded names.
    void WriteVariable(const DDObjectRef& Def, const Variant& Val) override {
        writes.emplace_back(Def.Name(), Val);
    }
};

// Each test gets its own kernel, database, GUI double and component set, joined in SetUp. The GUI
// double plays both sides of the user: tests put the value a view would hold into objectValues and
// read back shown objects, errors and the trace. Trace lines starting with "[" show that a kernel
// call was entered, those starting with "]" carry its exit code.
class KernelMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // The parts must be joined before the two values below are written, because the writes go
        // through the database that belongs to this set.
        testsupport::startKernel(set, kernel, db, gui, "SamplePT7.DDDataModel");
        // An unlocked data set and a user with a level: items are editable.
        db->WriteValue(var("__TSY__DATASETLOCKSTATE"),
                       Variant(std::int16_t{lib::kDataSetUnlocked}));
        db->WriteValue(var("__TSY__FDTUserLevel"), Variant(std::int32_t{2}));
        // Trace lines from the start-up are dropped, so exit lists and substring searches in a
        // test see what happened after this point.
        gui->traceLog->clear();
    }
    // Detaches the kernel from its component set. The lock-state test also calls this by hand
    // before it puts a new kernel in place.
    void TearDown() override { kernel->SetComponentModel(nullptr); }

    // Searches the whole trace since it was last cleared, so a test that asks about one step has
    // to clear the trace just before it.
    bool tracedContaining(const std::string& part) const {
        for (const auto& call : *gui->traceLog)
            if (call.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Reads the variable from the database anew instead of using an entry the test holds, so it
    // shows what was really stored. The variable must exist, since the result of the lookup is
    // used without a check.
    Variant stored(const std::string& name) const {
        return db->ReadObject(var(name))->MakeVariable().Value();
    }

    // Declared first, so it is constructed before the kernel and the database and destroyed after
    // them.
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<RecordingKernel> kernel = std::make_shared<RecordingKernel>();
    std::shared_ptr<lib::CDDWorkerDB> db = std::make_shared<lib::CDDWorkerDB>();
    std::shared_ptr<testsupport::HandlerAwareGuiBridge> gui =
        std::make_shared<testsupport::HandlerAwareGuiBridge>();
    std::shared_ptr<testsupport::KernelComponents> set =
        std::make_shared<testsupport::KernelComponents>();
};

TEST_F(KernelMenus, StartMenuBindsEveryItemAndReadsItsValidVariablesAsyncStartReadsNone) {
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "AsyncStartMenu" : "StartMenu");
        kernel->reads.clear();
        gui->shownObjects.clear();
        const auto menu = async ? kernel->AsyncStartMenu(menuRef("basic_setup_menu"))
                                : kernel->StartMenu(menuRef("basic_setup_menu"));
        ASSERT_TRUE(menu);
        std::vector<std::string> bound;
        for (const auto& item : menu->Items()) {
            ASSERT_TRUE(item.Entry()) << item.Reference().Name();
            EXPECT_EQ(item.Entry()->ObjectDefinition(), item.Reference());
            bound.push_back(item.Reference().Name());
        }
        // The item order matters to other tests, which use positions counted from 1: pv_damping is
        // Item(4) and transfer_function is Item(5).
        EXPECT_THAT(bound, ElementsAre("tag_edit_display", "pressure_unit", "range_edit_display",
                                       "pv_damping", "transfer_function"));
        // Of the five items the two edit displays cause no read when the menu starts; the three
        // variables are read in menu order. The asynchronous start binds the same five entries but
        // leaves reading to a later step.
        if (async)
            EXPECT_THAT(kernel->reads, IsEmpty());
        else
            EXPECT_THAT(kernel->reads,
                        ElementsAre("pressure_unit", "pv_damping", "transfer_function"));
        EXPECT_THAT(gui->shownObjects, Contains("basic_setup_menu"));
    }
    // The trace is not cleared between the two rounds. One exit under each name therefore shows
    // that each variant ran once and that the asynchronous start does not pass through the traced
    // StartMenu.
    EXPECT_THAT(gui->exitsOf("IDDKernel_StartMenu"), ElementsAre("] IDDKernel_StartMenu: Exit(1)"));
    EXPECT_THAT(gui->exitsOf("IDDKernel2_AsyncStartMenu"),
                ElementsAre("] IDDKernel2_AsyncStartMenu: Exit(1)"));
}

TEST_F(KernelMenus, CommittingAnEditStoresItRunsPostEditActionsAndRelationsAndMarksTheSet) {
    const auto menu = kernel->StartMenu(menuRef("basic_setup_menu"));
    ASSERT_TRUE(menu);
    // Both states start at the opposite of what is expected later (0 becomes 1, and 1 becomes 0),
    // so the checks cannot pass on values left over from the start.
    lib::modFDTDataModel::SetDataSetState(set, 0);
    lib::modFDTDataModel::SetStorageState(set, 1);
    WorkerDBEntry obj = itemEntry(*menu, "pv_damping");
    // An edit has two halves: entering with true, then leaving with false. The new value is given
    // to the GUI between them, because the commit picks it up on leaving.
    kernel->ExecuteMenu(*menu, obj, true);
    gui->objectValues["pv_damping"] = Variant(2.5);
    // Cleared after entering, so the action, the relations and the single exit code checked below
    // belong to the leaving call.
    gui->traceLog->clear();

    kernel->ExecuteMenu(*menu, obj, false);

    EXPECT_EQ(stored("pv_damping").toDouble(), 2.5);
    // The commit changes the database image and marks the variable as waiting for the device;
    // sending it is a separate step.
    EXPECT_TRUE(db->ReadObject(var("pv_damping"))->MakeVariable().ToBeWritten());
    EXPECT_EQ(obj.MakeVariable().Value().toDouble(), 2.5) << "Obj holds the fresh entry";
    EXPECT_TRUE(tracedContaining("round_damping")) << "the post-edit action ran";
    EXPECT_TRUE(tracedContaining("[ IDDKernel_ExecuteRelations"));
    EXPECT_EQ(lib::modFDTDataModel::GetDataSetState(set), 1);
    EXPECT_EQ(lib::modFDTDataModel::GetStorageState(set), 0);
    // The switch is SetWriteAllVariablesAfterEdit, which this test leaves alone and a later test
    // turns on.
    EXPECT_THAT(kernel->writes, IsEmpty()) << "nothing is written without the switch";
    EXPECT_THAT(gui->exitsOf("IDDKernel_ExecuteMenu"),
                ElementsAre("] IDDKernel_ExecuteMenu: Exit(2)"));
}

// The GUI holds no value for pv_damping here, so the to-be-written mark alone decides. Without it
// the relations do not run and the data set state stays 0; with it the relations run and the state
// becomes 1.
TEST_F(KernelMenus, LeavingWithoutAValueCommitsOnlyAVariableThatWaitsToBeWritten) {
    for (const bool toBeWritten : {false, true}) {
        SCOPED_TRACE(toBeWritten ? "to be written" : "unchanged");
        const auto menu = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
        ASSERT_TRUE(menu);
        // Reset in each round, as a commit sets the state to 1 and the check must see the effect
        // of this round.
        lib::modFDTDataModel::SetDataSetState(set, 0);
        db->SetVariableToBeWritten(var("pv_damping"), toBeWritten);
        // Read after the mark is set, so the entry handed to the kernel belongs to this round's
        // state.
        WorkerDBEntry obj = *db->ReadObject(var("pv_damping"));
        gui->traceLog->clear();

        kernel->ExecuteMenu(*menu, obj, false);

        EXPECT_EQ(tracedContaining("[ IDDKernel_ExecuteRelations"), toBeWritten);
        EXPECT_EQ(lib::modFDTDataModel::GetDataSetState(set), toBeWritten ? 1 : 0);
    }
}

TEST_F(KernelMenus, WriteAllVariablesAfterEditWritesEveryPendingVariableIncludingTheEdit) {
    kernel->SetWriteAllVariablesAfterEdit(true);
    const auto menu = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
    WorkerDBEntry obj = itemEntry(*menu, "pv_damping");
    gui->objectValues["pv_damping"] = Variant(3.0);

    kernel->ExecuteMenu(*menu, obj, false);

    // Looked up by name because other pending variables may be written as well, in an order this
    // test does not fix.
    const auto written =
        std::find_if(kernel->writes.begin(), kernel->writes.end(),
                     [](const auto& write) { return write.first == "pv_damping"; });
    ASSERT_NE(written, kernel->writes.end());
    EXPECT_EQ(written->second.toDouble(), 3.0);
    // The recorder does not perform the write, so the marks survive it. A recorded name without
    // the mark would mean that the kernel sent a variable that was not pending.
    for (const auto& [name, value] : kernel->writes)
        EXPECT_TRUE(db->ReadObject(var(name))->MakeVariable().ToBeWritten()) << name;
}

TEST_F(KernelMenus, EnteringTheSameVariableTwiceReadsAndActsOnlyOnce) {
    // The asynchronous start is used because it reads no values, which leaves the first read of
    // the variable to the entering call below.
    const auto menu = kernel->AsyncStartMenu(menuRef("signal_condition_menu"));
    ASSERT_TRUE(menu);
    WorkerDBEntry obj = itemEntry(*menu, "upper_range_value");
    kernel->reads.clear();
    kernel->ExecuteMenu(*menu, obj, true);
    EXPECT_THAT(kernel->reads, Contains("upper_range_value"));
    kernel->reads.clear();
    gui->traceLog->clear();

    // The same entry is entered again without being left in between. This repeat must cause
    // neither a second read nor a second run of the pre-edit actions.
    kernel->ExecuteMenu(*menu, obj, true);

    EXPECT_THAT(kernel->reads, IsEmpty());
    EXPECT_FALSE(tracedContaining("[ IDDKernel_ExecuteActions"));
}

TEST_F(KernelMenus, AReadOnlyItemIsReadOnEntryButNeitherActsNorCommits) {
    const auto menu = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
    ASSERT_TRUE(menu);
    WorkerDBEntry obj = itemEntry(*menu, "transfer_function");
    // Guards the premise of the test: the fifth item has to be read-only, or the checks below
    // would say nothing about read-only items.
    ASSERT_TRUE(menu->Items().Item(5).IsReadOnly());
    kernel->reads.clear();
    gui->traceLog->clear();
    kernel->ExecuteMenu(*menu, obj, true);
    EXPECT_THAT(kernel->reads, Contains("transfer_function"));
    EXPECT_FALSE(tracedContaining("[ IDDKernel_ExecuteActions"));

    // The GUI offers a value on leaving, so the commit is held back by the read-only qualifier and
    // not by the lack of an input.
    gui->objectValues["transfer_function"] = Variant(std::int32_t{1});
    const Variant before = stored("transfer_function");
    kernel->ExecuteMenu(*menu, obj, false);
    EXPECT_EQ(stored("transfer_function"), before);
}

TEST_F(KernelMenus, AnEntryThatIsNoItemOfTheMenuIsObjectError7AndNothingElse) {
    const auto menu = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
    // The variable tag exists in the database, but the menu lists tag_edit_display and not the
    // variable itself. The entry is therefore valid and still foreign to this menu.
    WorkerDBEntry obj = *db->ReadObject(var("tag"));
    // A value is offered on purpose: if the kernel went on to commit after reporting the error,
    // the stored tag would change and the last comparison would fail.
    gui->objectValues["tag"] = Variant(std::string("OTHER"));
    const Variant before = stored("tag");

    kernel->ExecuteMenu(*menu, obj, false);

    ASSERT_EQ(gui->objectErrors.size(), 1u);
    EXPECT_EQ(gui->objectErrors[0], (testsupport::RecordingGuiBridge::ObjectErrorCall{"tag", 7}));
    EXPECT_EQ(stored("tag"), before);
    // Exit(1) is the way out for a foreign entry, while a completed commit of an edit leaves
    // through Exit(2).
    EXPECT_THAT(gui->exitsOf("IDDKernel_ExecuteMenu"),
                ElementsAre("] IDDKernel_ExecuteMenu: Exit(1)"));
}

TEST_F(KernelMenus, EnteringASubMenuStartsItAsyncExecuteReadsNothingOfIt) {
    for (const bool async : {true, false}) {
        SCOPED_TRACE(async ? "AsyncExecuteMenu" : "ExecuteMenu");
        const auto menu = kernel->AsyncStartMenu(menuRef("device_info_menu"));
        ASSERT_TRUE(menu);
        WorkerDBEntry obj = itemEntry(*menu, "info_page_menu");
        kernel->reads.clear();
        gui->shownObjects.clear();

        // Both ways show the sub menu. They differ in the reads: the synchronous call also reads
        // the sub menu's variables, such as info_serial_number, and the asynchronous one reads
        // none.
        if (async)
            kernel->AsyncExecuteMenu(*menu, obj, true);
        else
            kernel->ExecuteMenu(*menu, obj, true);

        EXPECT_THAT(gui->shownObjects, Contains("info_page_menu"));
        if (async)
            EXPECT_THAT(kernel->reads, IsEmpty());
        else
            EXPECT_THAT(kernel->reads, Contains("info_serial_number"));
        // Leaving goes through ExecuteMenu in both rounds, so a sub menu entered asynchronously
        // can be left by the synchronous call, which hides it.
        kernel->ExecuteMenu(*menu, obj, false);
        EXPECT_THAT(gui->hiddenObjects, Contains("info_page_menu"));
    }
}

TEST_F(KernelMenus, LockedDataSetOrUserWithoutLevelMakesEveryItemReadOnly) {
    struct Row {
        std::int16_t lock;
        std::int32_t level;
        bool readOnly;
    };
    // One condition is enough to block editing: lock 1 with level 2 is read-only, and so is lock 0
    // with level 0. The item stays editable in the row with lock 0 and level 2.
    for (const Row row : {Row{0, 2, false}, Row{1, 2, true}, Row{0, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "lock " << row.lock << " level " << row.level);
        // The rule only ever sets the qualifier, so every row needs a data set of its own.
        TearDown();
        // Kernel and database are replaced while the component set and the GUI double are kept.
        // SetUp then joins the new parts to them.
        kernel = std::make_shared<RecordingKernel>();
        db = std::make_shared<lib::CDDWorkerDB>();
        SetUp();
        // Written after SetUp, which stores its own unlocked state and level 2 and would overwrite
        // the row's values, and before the menu is started and its qualifiers are checked.
        db->WriteValue(var("__TSY__DATASETLOCKSTATE"), Variant(row.lock));
        db->WriteValue(var("__TSY__FDTUserLevel"), Variant(row.level));

        const auto menu = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->Items().Item(4).IsReadOnly(), row.readOnly) << "pv_damping";
    }
}

// Two pairs of mode and role lead to output: mode 1 with the online set prepares a document for
// the device write, mode 2 with the offline set sends an event at once. The two crossed pairs send
// nothing to the trail but still leave the variable marked.
TEST_F(KernelMenus, VariableCommitsAreAuditedByModeAndDataSetRole) {
    struct Row {
        std::int32_t mode;
        std::int32_t role;
        bool marked;   ///< the variable is left marked for the device write's event
        bool prepared; ///< a device-variable document waits for that write
        bool sent;     ///< an instance-variable event went to the frame
    };
    constexpr std::int32_t kOnline = lib::kOnlineDataSet;
    constexpr std::int32_t kOffline = lib::kOfflineDataSet;
    for (const Row row :
         {Row{1, kOnline, true, true, false}, Row{2, kOffline, false, false, true},
          Row{1, kOffline, true, false, false}, Row{2, kOnline, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " role " << row.role);
        // The trail is new in each row, so its call list starts empty. The kernel is shared, so
        // the second row must end without a mark although the first row left one.
        auto audit = std::make_shared<testsupport::RecordingAuditTrail>();
        audit->mode = row.mode;
        kernel->SetAuditTrail(audit);
        kernel->SetDataSetRole(row.role);
        const auto menu = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
        WorkerDBEntry obj = itemEntry(*menu, "pv_damping");
        // A value of its own per row, so that every commit is a change.
        gui->objectValues["pv_damping"] = Variant(1.5 + 2.0 * row.mode + row.role);

        kernel->ExecuteMenu(*menu, obj, false);

        EXPECT_EQ(kernel->AuditEventVariable().has_value(), row.marked);
        if (row.prepared) {
            EXPECT_THAT(kernel->AuditEventDocument(), ::testing::StartsWith("device pv_damping"));
        }
        if (row.sent) {
            ASSERT_EQ(audit->calls.size(), 3u);
            EXPECT_THAT(audit->calls[0], ::testing::StartsWith("start "));
            EXPECT_THAT(audit->calls[1], ::testing::StartsWith("event instance pv_damping"));
            // "start " has six characters, so substr(6) leaves the transaction's id: "start 42"
            // must be closed by "end 42".
            EXPECT_EQ(audit->calls[2], "end " + audit->calls[0].substr(6));
        } else {
            EXPECT_THAT(audit->calls, IsEmpty());
        }
    }
}

TEST_F(KernelMenus, AnUnchangedValueIsNotAudited) {
    auto audit = std::make_shared<testsupport::RecordingAuditTrail>();
    audit->mode = 2;
    kernel->SetAuditTrail(audit);
    // Mode 2 with the offline set is the pair that sends an event at once for a changed value, so
    // an empty call list here comes from the comparison of values.
    kernel->SetDataSetRole(lib::kOfflineDataSet);
    const auto menu = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
    WorkerDBEntry obj = itemEntry(*menu, "pv_damping");
    // The GUI returns the value the entry already has: the commit runs, but old and new value are
    // the same.
    gui->objectValues["pv_damping"] = obj.MakeVariable().Value();

    kernel->ExecuteMenu(*menu, obj, false);

    EXPECT_THAT(audit->calls, IsEmpty());
    EXPECT_FALSE(kernel->AuditEventVariable());
}

TEST_F(KernelMenus, AnInstanceVariableCommitReachesTheFrameThroughTheInstancesAuditTrail) {
    const auto frame = frame::FdtFrame::create();
    const auto business = std::make_shared<testsupport::BusinessObjectDouble>();
    // Ties the business object to the channel "T1" and the frame's container for it. The same "T1"
    // must come back as the first argument of the audit event.
    business->Environment("T1", frame->container("T1"));
    const auto audit = std::make_shared<lib::CAuditTrailManager>();
    // The real audit manager stands between kernel and frame here, in place of the recording
    // double, so the calls are checked where the frame receives them.
    audit->Initialize(business, /*mode=*/2);
    kernel->SetAuditTrail(audit);
    kernel->SetDataSetRole(lib::kOfflineDataSet);
    const auto menu = kernel->AsyncStartMenu(menuRef("basic_setup_menu"));
    WorkerDBEntry obj = itemEntry(*menu, "pv_damping");
    gui->objectValues["pv_damping"] = Variant(7.5f);

    kernel->ExecuteMenu(*menu, obj, false);

    // The order is part of the contract: the event has to lie between the start and the end of its
    // transaction.
    EXPECT_THAT(frame->log().members(),
                ElementsAre("OnStartTransaction", "OnAuditTrailEvent", "OnEndTransaction"));
    const auto events = frame->log().callsOf("OnAuditTrailEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].arguments.at(0), "T1");
    testsupport::FdtTestSchemas schemas;
    // The second argument is the event's XML text. It is parsed first, so that the attribute below
    // is found by its path and not by a text search.
    const auto document = schemas.document(events[0].arguments.at(1));
    ASSERT_TRUE(document);
    EXPECT_EQ(
        document.selectSingleNode("AuditTrailEvent/AuditTrailVariableEvent/@fdt:descriptor").text(),
        "Instance");
    // The log also keeps what the frame answered, so this checks that the frame accepted the end
    // of the transaction and not merely that it was called.
    EXPECT_EQ(frame->log().callsOf("OnEndTransaction").at(0).answer, "true");
}

TEST_F(KernelMenus, AMethodItemRunsInsideAnAuditTransactionWhenAuditing) {
    auto audit = std::make_shared<testsupport::RecordingAuditTrail>();
    audit->mode = 1;
    kernel->SetAuditTrail(audit);
    const auto menu = kernel->AsyncStartMenu(menuRef("diag_service_menu"));
    ASSERT_TRUE(menu);
    WorkerDBEntry obj = itemEntry(*menu, "self_test");

    kernel->ExecuteMenu(*menu, obj, true);

    // In mode 1 a variable commit sends nothing to the trail itself, but a method does: start, an
    // event when it begins, an event with its result, and end.
    ASSERT_EQ(audit->calls.size(), 4u);
    EXPECT_THAT(audit->calls[0], ::testing::StartsWith("start "));
    EXPECT_THAT(audit->calls[1], ::testing::EndsWith(" started"));
    EXPECT_THAT(audit->calls[1], ::testing::HasSubstr("Method: "));
    EXPECT_THAT(audit->calls[2], ::testing::EndsWith(" finished (success)"));
    EXPECT_EQ(audit->calls[3], "end " + audit->calls[0].substr(6)) << "the same invoke id";
    EXPECT_TRUE(tracedContaining("[ IDDKernel_ExecuteMethod"));
}

// ---- edit displays and write-as-one on the sample DD -----------------------------------------

TEST_F(KernelMenus, StartEditDisplayBindsItsItemsOpensItsRelationAndActsOnlyOnce) {
    const DDObjectRef range = ref("range_edit_display", DDObjectKind::EditDisplay);
    const auto display = kernel->StartEditDisplay(range);
    ASSERT_TRUE(display);
    for (const auto& item : display->DisplayItems())
        EXPECT_TRUE(item.Entry()) << item.Reference().Name();
    // Position 1 holds the write-as-one relation and position 2 another edit item. Starting the
    // display opens the relation, which the kernel closes again when it is left properly.
    const auto& relationItem = display->EditItems().Item(1);
    ASSERT_TRUE(relationItem.Entry());
    EXPECT_TRUE(relationItem.Entry()->MakeWriteAsOne().Open());
    EXPECT_TRUE(display->EditItems().Item(2).Entry());
    EXPECT_THAT(gui->shownObjects, Contains("range_edit_display"));
    // This method is a pre-edit action of the display, so its name in the trace shows that the
    // actions ran on the first start.
    EXPECT_TRUE(tracedContaining("warn_loop_manual"));

    gui->traceLog->clear();
    kernel->StartEditDisplay(range);
    EXPECT_FALSE(tracedContaining("warn_loop_manual")) << "the pre-edit actions ran once";
    // The trace was cleared after the first start, so this is the exit of the second one. Exit(3)
    // is the regular end; codes 1 and 2 belong to the structural faults tested further down.
    EXPECT_THAT(gui->exitsOf("IDDKernel_StartEditDisplay"),
                ElementsAre("] IDDKernel_StartEditDisplay: Exit(3)"));
}

TEST_F(KernelMenus, AWriteAsOneRelationCanBeLeftOnlyWhenEveryVariableIsChecked) {
    auto display = *kernel->StartEditDisplay(ref("range_edit_display", DDObjectKind::EditDisplay));
    WorkerDBEntry relationEntry = *display.EditItems().Item(1).Entry();
    DDWriteAsOne relation = relationEntry.MakeWriteAsOne();

    // Leaving is tried before a variable of the relation was checked. The kernel reports error 11
    // on the relation.
    kernel->ExecuteEditDisplay(display, relationEntry, false);
    EXPECT_THAT(gui->objectErrors,
                ElementsAre(testsupport::RecordingGuiBridge::ObjectErrorCall{"wao_range", 11}));

    for (const char* name : {"upper_range_value", "lower_range_value"}) {
        DDVariable variable = db->ReadObject(var(name))->MakeVariable();
        // Entering a variable marks it as checked, without a new value. The same relation object
        // is passed in both rounds, so it gathers both marks and AllChecked becomes true after the
        // second.
        kernel->ExecuteWriteAsOne(relation, variable, true);
        EXPECT_TRUE(variable.Checked()) << name;
    }
    EXPECT_TRUE(relation.AllChecked());
    // The database has to hold the checked state too, since the kernel's callers may work with an
    // entry read from there.
    EXPECT_TRUE(db->ReadObject(relation.Definition())->MakeWriteAsOne().AllChecked());

    gui->objectErrors.clear();
    // The entry was taken from the display before the variables were checked. It takes over the
    // relation's present state so that the second attempt to leave is made with the marks in
    // place.
    relationEntry.MakeWriteAsOne().TakeOver(relation);
    kernel->ExecuteEditDisplay(display, relationEntry, false);
    EXPECT_THAT(gui->objectErrors, IsEmpty());
    EXPECT_FALSE(db->ReadObject(relation.Definition())->MakeWriteAsOne().Open());
}

TEST_F(KernelMenus, CommittingAWriteAsOneVariableStoresAndChecksIt) {
    // The relation is started directly, without an edit display around it.
    auto relation = *kernel->StartWriteAsOne(ref("wao_range", DDObjectKind::WriteAsOne));
    DDVariable variable = *relation.Items().Item(1).Variable();
    // 250 has an exact float representation, so the stored value can be compared with the double
    // 250.0 without a tolerance.
    gui->objectValues["upper_range_value"] = Variant(250.0f);

    kernel->ExecuteWriteAsOne(relation, variable, false);

    EXPECT_EQ(stored("upper_range_value").toDouble(), 250.0);
    EXPECT_TRUE(variable.Checked());
    // Checking is tracked per variable: after the commit one of the two range values is checked,
    // and the relation as a whole is not.
    EXPECT_FALSE(relation.AllChecked()) << "the lower range value is still unchecked";
    EXPECT_THAT(gui->exitsOf("IDDKernel_ExecuteWriteAsOne"),
                ElementsAre("] IDDKernel_ExecuteWriteAsOne: Exit(2)"));
}

TEST_F(KernelMenus, ForeignItemsAreReportedAndChangeNothing) {
    auto display = *kernel->StartEditDisplay(ref("range_edit_display", DDObjectKind::EditDisplay));
    auto relation = *kernel->StartWriteAsOne(ref("wao_range", DDObjectKind::WriteAsOne));
    gui->objectValues["scaled_upper"] = Variant(5.0f);
    const Variant before = stored("scaled_upper");
    // A variable that exists in the database but belongs neither to the display nor to the
    // relation. The value offered for it above would show up in the database if one of the calls
    // committed it.
    DDVariable foreign = db->ReadObject(var("scaled_upper"))->MakeVariable();
    gui->objectErrors.clear();

    kernel->ExecuteEditDisplay(display, foreign.Entry(), false);
    kernel->ExecuteWriteAsOne(relation, foreign, false);

    using Call = testsupport::RecordingGuiBridge::ObjectErrorCall;
    // Each level has its own code for a foreign item: 10 from the edit display and 13 from the
    // relation, in the order of the two calls.
    EXPECT_THAT(gui->objectErrors, ElementsAre(Call{"scaled_upper", 10}, Call{"scaled_upper", 13}));
    EXPECT_EQ(stored("scaled_upper"), before);
    EXPECT_THAT(gui->exitsOf("IDDKernel_ExecuteEditDisplay"),
                ElementsAre("] IDDKernel_ExecuteEditDisplay: Exit(1)"));
    EXPECT_THAT(gui->exitsOf("IDDKernel_ExecuteWriteAsOne"),
                ElementsAre("] IDDKernel_ExecuteWriteAsOne: Exit(1)"));
}

// ---- structural faults of an edit display ----------------------------------------------------

class EditDisplayFaults : public KernelTest {};

// A method is put where a variable belongs, once in the display items and once in the edit items.
// The start reports it, stops there and still returns the display, but neither shows it nor runs
// its pre-edit actions.
TEST_F(EditDisplayFaults, ANonVariableDisplayItemIs8AndABadEditItemIs9) {
    struct Row {
        bool faultInDisplayItems;
        std::int32_t code;
        const char* exit;
    };
    for (const Row row : {Row{true, 8, "] IDDKernel_StartEditDisplay: Exit(1)"},
                          Row{false, 9, "] IDDKernel_StartEditDisplay: Exit(2)"}}) {
        SCOPED_TRACE(row.code);
        const std::string name = "faulty_" + std::to_string(row.code);
        DDEditDisplay display(ref(name, DDObjectKind::EditDisplay));
        display.DisplayItems().Add(platform::hart::DDEditDisplayItem(var("v1")));
        // With the fault in the display items the list is v1, m1, v2. Otherwise the display items
        // hold v1 alone and the edit items are m1, v2, so the start gets past the display items
        // before it meets the method.
        auto& faulty = row.faultInDisplayItems ? display.DisplayItems() : display.EditItems();
        faulty.Add(platform::hart::DDEditDisplayItem(ref("m1", DDObjectKind::Method)));
        faulty.Add(platform::hart::DDEditDisplayItem(var("v2")));
        // Gives the display an action that could run, so that the missing ExecuteActions trace
        // below means something.
        display.PreEditActions().Add(ref("pre", DDObjectKind::Method));
        dd->objects.clear();
        addObject(DDVariable(var("v1")));
        addObject(DDVariable(var("v2")));
        addObject(platform::hart::DDMethod(ref("m1", DDObjectKind::Method)));
        addObject(display);
        // A new database for each row keeps the objects of the previous row out. It must be joined
        // to the set before initialize() is called.
        db = std::make_shared<lib::CDDWorkerDB>();
        set->db = db;
        db->SetComponentModel(set);
        initialize();
        gui->objectErrors.clear();
        gui->shownObjects.clear();
        gui->traceLog->clear();

        const auto started = kernel->StartEditDisplay(display.Definition());

        ASSERT_TRUE(started);
        EXPECT_THAT(gui->objectErrors,
                    ElementsAre(testsupport::RecordingGuiBridge::ObjectErrorCall{"m1", row.code}));
        // This applies to the row with the fault in the display items: v1 is item 1, the method
        // item 2 and v2 item 3. Entries on both 1 and 3 would mean that binding went on past the
        // method.
        EXPECT_FALSE(started->DisplayItems().Item(1).Entry() && row.faultInDisplayItems &&
                     started->DisplayItems().Item(3).Entry())
            << "items after the fault stay unbound";
        EXPECT_THAT(gui->shownObjects, Not(Contains(name)));
        EXPECT_FALSE(traced("[ IDDKernel_ExecuteActions"));
        EXPECT_THAT(exits(), Contains(row.exit));
    }
}

} // namespace
} // namespace kerneltest
