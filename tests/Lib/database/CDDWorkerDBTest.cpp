/*
 * Checks the core of the worker database: its entries, change counter, stamps, flags and
 * dependency records. Objects are added once and looked up by name or position; reads hand out
 * copies, and a change comes back through WriteValue for one value or WriteObject for an edited
 * copy. A counted change raises one shared counter, whose number is stamped on the entry and
 * decides whether computed attributes are still current, unless relation tracking is on, in which
 * case recorded dependencies decide. Several expectations therefore depend on the exact number and
 * order of the writes before them. The fake user interface, kernel and single-storage link record
 * what the database sends out.
 */
#include "tests/Lib/database/WorkerDBTestSet.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "tests/support/ComErrorMatchers.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using namespace workerdbtest;
using lib::CDDWorkerDB;
using platform::com::kInvalidProcedureCall;
using platform::com::kSubscriptOutOfRange;
using ::testing::ElementsAre;
using testsupport::throwsComError;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// ---- change counter and dirty state -----------------------------------------------------------

TEST_F(WorkerDBTest, NewDatabaseIsDirtyUntilMarkedClean) {
    EXPECT_EQ(db->ChangeCounter(), 1);
    EXPECT_TRUE(db->IsDirty());
    db->SetIsDirty(false);
    EXPECT_FALSE(db->IsDirty());
    // Read after the call above and not before it, because marking the database clean can move the
    // counter as well, as the wrap test shows. Only the step caused by marking it dirty is
    // measured.
    const auto counter = db->ChangeCounter();
    db->SetIsDirty(true);
    EXPECT_TRUE(db->IsDirty());
    EXPECT_EQ(db->ChangeCounter(), counter + 1);
}

TEST_F(WorkerDBTest, CounterWrapsAfterItsLimitWithAllStampsCleared) {
    const auto ref = add(DDVariableBuilder("v"));
    // Starts one below the limit, so the first write just reaches it and is still stamped
    // normally.
    db->SetChangeCounter(CDDWorkerDB::kMaxChangeCounter - 1);
    db->WriteValue(ref, Variant(1.0));
    EXPECT_EQ(db->ChangeCounter(), CDDWorkerDB::kMaxChangeCounter);
    EXPECT_EQ(db->Object("v").ValueStamp(), CDDWorkerDB::kMaxChangeCounter);

    db->SetIsDirty(false);
    // Marking the database clean takes the counter one past the limit without a restart. The
    // restart waits for the next counted change.
    EXPECT_EQ(db->ChangeCounter(), CDDWorkerDB::kMaxChangeCounter + 1);
    EXPECT_FALSE(db->IsDirty());
    db->WriteValue(ref, Variant(2.0));
    // The write itself happened after the restart: its stamp is the new counter.
    EXPECT_EQ(db->ChangeCounter(), 1);
    EXPECT_EQ(db->Object("v").ValueStamp(), 1);
    // Cleared by the restart. An old stamp near the limit would otherwise look newer than every
    // change counted from 1 on.
    EXPECT_EQ(db->Object("v").AttributesStamp(), 0);
    // The new counter of 1 is far below the number at which the database was marked clean, and it
    // still has to count as dirty.
    EXPECT_TRUE(db->IsDirty());
}

// ---- entries -----------------------------------------------------------------------------------

TEST_F(WorkerDBTest, EntriesAreKeyedByNameWithoutRegardToCaseAndKeepTheirOrder) {
    // Six additions give four entries: the second spelling of Pressure and the object without a
    // name are dropped, and neither raises an error.
    add(DDVariableBuilder("Pressure").value(Variant(1.0)));
    addObject<platform::hart::DDMenu>("main_menu");
    add(DDVariableBuilder("PRESSURE").value(Variant(2.0))); // the first entry stays
    addObject<platform::hart::DDCommand>("cmd_3");
    add(DDVariableBuilder("unit"));
    add(DDVariableBuilder("")); // no name: not stored

    ASSERT_EQ(db->Count(), 4);
    // Positions start at 1 and follow the order of adding, across all kinds of objects.
    EXPECT_EQ(db->Object(1).ObjectDefinition().Name(), "Pressure");
    EXPECT_EQ(db->Object(4).ObjectDefinition().Name(), "unit");
    EXPECT_EQ(db->Object("pressure").MakeVariable().Value(), Variant(1.0));
    EXPECT_TRUE(db->ReadObject(var("PRESSURE")).has_value());

    std::vector<std::string> names;
    db->NewEnum([&](WorkerDBEntry& entry) { names.push_back(entry.ObjectDefinition().Name()); });
    EXPECT_THAT(names, ElementsAre("Pressure", "main_menu", "cmd_3", "unit"));

    // A position out of range and an unknown name raise different errors, so a caller can tell the
    // two apart.
    EXPECT_THAT([&] { db->Object(0); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { db->Object(5); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { db->Object("nothing"); }, throwsComError(kInvalidProcedureCall));
}

TEST_F(WorkerDBTest, FindNextObjectWalksEntriesOfOneKind) {
    add(DDVariableBuilder("a"));
    addObject<platform::hart::DDMenu>("m1");
    add(DDVariableBuilder("b"));
    addObject<platform::hart::DDMenu>("m2");
    // The search includes the start position itself and returns a position or -1. With a at 1, m1
    // at 2, b at 3 and m2 at 4, a search for variables from 2 gives 3, and from 4 it gives -1.
    // Without a kind any entry matches, and a start outside 1 to 4 finds nothing.
    const struct {
        std::int32_t start;
        std::optional<DDObjectKind> kind;
        std::int32_t expected;
    } cases[] = {
        {1, DDObjectKind::Variable, 1},
        {2, DDObjectKind::Variable, 3},
        {4, DDObjectKind::Variable, -1},
        {1, DDObjectKind::Menu, 2},
        {3, DDObjectKind::Menu, 4},
        {1, DDObjectKind::Method, -1},
        {3, std::nullopt, 3},
        {5, std::nullopt, -1},
        {5, DDObjectKind::Variable, -1},
        {0, std::nullopt, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(db->FindNextObject(c.start, c.kind), c.expected);
    }
    const auto menus = db->GetItemsOfKind(2);
    ASSERT_EQ(menus.count(), 2);
    EXPECT_EQ(menus.item("M2").Name(), "m2");
}

TEST_F(WorkerDBTest, ObjectsLeaveOnlyAsCopies) {
    const auto ref = add(DDVariableBuilder("v").value(Variant(1.0)));
    auto copy = db->ReadObject(ref);
    ASSERT_TRUE(copy);
    // Changes the copy only. The stored value stays 1.0 until the copy is handed back with
    // WriteObject.
    copy->MakeVariable().SetValue(Variant(99.0));
    auto byIndex = db->Object(1);
    byIndex.MakeVariable().SetValue(Variant(98.0));
    EXPECT_EQ(stored("v").Value(), Variant(1.0));

    db->WriteObject(*copy);
    EXPECT_EQ(stored("v").Value(), Variant(99.0));
    // Writing back never adds an entry: a name the database does not know is an error here.
    EXPECT_THAT([&] { db->WriteObject(DDVariableBuilder("stranger").entry()); },
                throwsComError(kInvalidProcedureCall));
}

TEST_F(WorkerDBTest, InPlaceReadAndMovedWriteAgreeWithTheCopyingOnes) {
    const auto ref = add(DDVariableBuilder("v").value(Variant(1.0)));
    // Used only before the next write. Nothing below relies on the pointer once the entry has been
    // replaced.
    const auto* held = db->ReadObjectInPlace(var("V"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->MakeVariable().Value(), Variant(1.0));
    EXPECT_EQ(db->ReadObjectInPlace(var("missing")), nullptr);

    auto copy = *db->ReadObject(ref);
    copy.MakeVariable().SetValue(Variant(2.0));
    const auto counter = db->ChangeCounter();
    // The copy is given away here and must not be read afterwards; the checks go to the database
    // instead.
    db->WriteObjectMoved(std::move(copy));
    // A changed value counts a change and stamps the entry, as a copied write does.
    EXPECT_EQ(stored("v").Value(), Variant(2.0));
    EXPECT_EQ(db->ChangeCounter(), counter + 1);
    EXPECT_EQ(db->Object("v").ValueStamp(), counter + 1);
    EXPECT_THAT([&] { db->WriteObjectMoved(DDVariableBuilder("stranger").entry()); },
                throwsComError(kInvalidProcedureCall));
}

// ---- reading -----------------------------------------------------------------------------------

TEST_F(WorkerDBTest, LifeSignalGoesOutEveryTwentySixthRead) {
    add(DDVariableBuilder("v"));
    // 78 calls are three rounds of 26, so signals are due at calls 26, 52 and 78. Odd calls find
    // the variable and even ones miss, and a count of hits alone would reach only 39.
    for (int call = 1; call <= 78; ++call) {
        db->ReadObject(var(call % 2 ? "v" : "missing")); // misses count as well
        // Calls 25 and 26 are checked separately to fix the exact step; the total at the end would
        // not notice a signal that came too early.
        if (call == 25) {
            EXPECT_TRUE(gui.lifeSignals.empty());
        }
        if (call == 26) {
            EXPECT_EQ(gui.lifeSignals.size(), 1u);
        }
    }
    ASSERT_EQ(gui.lifeSignals.size(), 3u);
    EXPECT_EQ(gui.lifeSignals[0].code, 1);
}

TEST_F(WorkerDBTest, ReadObjectNeverRaises) {
    EXPECT_FALSE(db->ReadObject(var("missing")));
    EXPECT_FALSE(db->ReadObject(DDObjectRef()));
    // Without a component set there is no life signal to send, and still no failure.
    db->SetComponentModel(nullptr);
    // 30 calls go past the 26th, where a signal would be due, so the case of having nobody to send
    // it to really occurs.
    for (int call = 0; call < 30; ++call)
        EXPECT_FALSE(db->ReadObject(var("missing")));
}

TEST_F(WorkerDBTest, AttributesStayCurrentUntilTheNextCountedChange) {
    const auto menu = addObject<platform::hart::DDMenu>("menu");
    const auto fixed = addObject<platform::hart::DDMenu>("fixed_menu");
    const auto value = add(DDVariableBuilder("v"));
    // Storing the menu stamps it with the present counter, and that alone makes its attributes
    // current. v was added but never stored again, so its attributes are not.
    db->WriteObject(db->Object("menu"));
    auto computed = db->Object("fixed_menu");
    computed.SetAttributesAvailable(true); // as the kernel stores a computed object
    db->WriteObject(computed);
    // Objects in this list are exempt from the counter: their attributes stay available however
    // many changes follow.
    db->StaticObjectsList()->add("fixed_menu", "fixed_menu");

    EXPECT_TRUE(db->ReadObject(menu)->AttributesAvailable());
    EXPECT_FALSE(db->ReadObject(value)->AttributesAvailable()); // never stored since added

    db->WriteValue(value, Variant(3.0));
    // The write to v raised the counter above the menu's stamp. Without tracking, any counted
    // change has this effect, even one the menu does not depend on.
    EXPECT_FALSE(db->ReadObject(menu)->AttributesAvailable());
    db->SetIsDirty(true);
    EXPECT_TRUE(db->IsStaticObject(fixed));
    EXPECT_TRUE(db->ReadObject(fixed)->AttributesAvailable());

    // Passing null empties the list but leaves a list to ask, so the next line can still call
    // count().
    db->SetStaticObjectsList(nullptr);
    EXPECT_FALSE(db->IsStaticObject(fixed));
    EXPECT_EQ(db->StaticObjectsList()->count(), 0);
}

// ---- WriteValue --------------------------------------------------------------------------------

TEST_F(WorkerDBTest, EveryWriteCountsAndShowsButOnlyANewValueIsStored) {
    const auto ref = add(DDVariableBuilder("v").value(Variant(1.0)));
    const auto start = db->ChangeCounter();
    db->WriteValue(ref, Variant(2.0));
    EXPECT_TRUE(stored("v").ToBeWritten());
    // Both marks are cleared so that the second write shows by itself which of them it sets.
    db->SetVariableToBeWritten(ref, false);
    db->SetVariableIsChecked(ref, false);

    db->WriteValue(ref, Variant(std::int32_t{2})); // the same number in another type
    const auto variable = stored("v");
    EXPECT_FALSE(variable.ToBeWritten());
    // The equal value was not stored, yet the write marks the variable as checked. The stored
    // number also keeps its type and is still the double 2.0.
    EXPECT_TRUE(variable.Checked());
    EXPECT_EQ(variable.Value(), Variant(2.0));
    EXPECT_EQ(db->ChangeCounter(), start + 2);
    // The stamp follows the write and not the change of value, so a relation watching this
    // variable sees a new event even after an equal write.
    EXPECT_EQ(db->Object("v").ValueStamp(), start + 2);
    EXPECT_THAT(gui.shownObjects, ElementsAre("v", "v"));
}

TEST_F(WorkerDBTest, NotANumberAndInfinityCompareAsOneValue) {
    // The to-be-written mark shows whether a value was taken as new. NaN and infinity count as the
    // same, so a device repeating either does not cause an endless change; texts are compared with
    // regard to case; and a stored null is not replaced by 5.0.
    const struct {
        Variant stored;
        Variant written;
        bool changes;
    } cases[] = {
        {Variant(kNaN), Variant(kNaN), false},  {Variant(kNaN), Variant(1.5), true},
        {Variant(1.5), Variant(kNaN), true},    {Variant(kInf), Variant(kNaN), false},
        {Variant(1.5f), Variant(kInf), true},   {Variant(1.5f), Variant(1.5), false},
        {Variant("abc"), Variant("ABC"), true}, {Variant("abc"), Variant(5.0), true},
        {Variant::null(), Variant(5.0), false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row);
        // A new name for each row, because adding an existing one would leave the earlier variable
        // and its value in place.
        const auto ref = add(DDVariableBuilder("v" + std::to_string(row++)).value(c.stored));
        db->WriteValue(ref, c.written);
        EXPECT_EQ(stored(ref.Name()).ToBeWritten(), c.changes);
    }
}

TEST_F(WorkerDBTest, AnUnavailableVariableTakesEvenAnEqualValue) {
    const struct {
        const char* name;
        bool local;
        bool writable;
        bool toBeWritten;
    } cases[] = {
        {"plain", false, true, true},
        {"local", true, true, false},
        {"read_only", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ref = add(DDVariableBuilder(c.name)
                                 .value(Variant(4.0))
                                 .available(false)
                                 .local(c.local)
                                 .handling(true, c.writable));
        // The value equals the stored one and would normally be skipped. An unavailable variable
        // takes it all the same, since the number it held was not known to be valid.
        db->WriteValue(ref, Variant(4.0));
        EXPECT_TRUE(stored(c.name).Available());
        // Becoming available does not depend on the class or the handling, but the mark does: a
        // local or read-only variable has nothing to send to the device.
        EXPECT_EQ(stored(c.name).ToBeWritten(), c.toBeWritten);
    }
}

TEST_F(WorkerDBTest, WritingAnUnknownNameRaisesAndChangesNothing) {
    add(DDVariableBuilder("v"));
    const auto counter = db->ChangeCounter();
    EXPECT_THAT([&] { db->WriteValue(var("unknown"), Variant(1.0)); },
                throwsComError(kInvalidProcedureCall));
    // The name is checked before anything is counted or shown, so a failed write leaves no trace.
    EXPECT_EQ(db->ChangeCounter(), counter);
    EXPECT_TRUE(gui.shownObjects.empty());
}

TEST_F(WorkerDBTest, WritingANonVariableOnlyAppliesNothing) {
    const auto menu = addObject<platform::hart::DDMenu>("menu");
    const auto counter = db->ChangeCounter();
    // The object exists, so no error is raised as for an unknown name; it just has no value to
    // take.
    db->WriteValue(menu, Variant(1.0));
    EXPECT_EQ(db->ChangeCounter(), counter);
    EXPECT_TRUE(gui.shownObjects.empty());
}

TEST_F(WorkerDBTest, ZeroAvailabilityTimeMeansValuesNeverExpire) {
    const auto item = add(DDVariableBuilder("__TSY__DynAvailTime", platform::hart::ddvTUnsigned)
                              .value(Variant(std::int32_t{10}))
                              .local());
    add(DDVariableBuilder("a"));
    // 0 is turned into -1, and the new time is handed on to the variables already stored, the item
    // itself included.
    db->WriteValue(item, Variant(std::int32_t{0}));
    EXPECT_EQ(db->DynAvailTime(), -1);
    EXPECT_EQ(stored("a").DynAvailTime(), -1);
    EXPECT_EQ(stored("__TSY__DynAvailTime").DynAvailTime(), -1);
    EXPECT_TRUE(stored("__TSY__DynAvailTime").Available());
    EXPECT_FALSE(stored("__TSY__DynAvailTime").ToBeWritten());

    // While the item is not available, a new time is refused and the time in use shown.
    db->SetVariableAvailable(item, false);
    auto copy = db->Object("__TSY__DynAvailTime");
    copy.MakeVariable().SetValue(Variant(std::int32_t{30}));
    // A copy of the local class would become available just by being stored. Taking the class away
    // keeps the item unavailable, which is the state this part is about.
    copy.MakeVariable().SetClass(platform::hart::DDVariableClass::Local, false);
    copy.MakeVariable().SetHandling(true, true);
    db->WriteObject(copy);
    EXPECT_EQ(db->DynAvailTime(), -1);
    // The refused 30 is not left standing: the item shows the -1 that is really in use.
    EXPECT_EQ(stored("__TSY__DynAvailTime").Value(), Variant(std::int32_t{-1}));
}

TEST_F(WorkerDBTest, StaticAvailabilityTimeReachesVariablesOnlyInTheOnlineSet) {
    for (const std::int32_t role : {lib::kOfflineDataSet, lib::kOnlineDataSet}) {
        SCOPED_TRACE(role);
        // A database of its own for each role, without a component set; the writes below have to
        // work without one.
        auto database = std::make_shared<CDDWorkerDB>();
        database->SetDataSetRole(role);
        const auto item = DDVariableBuilder("__TSY__StaticAvailTime", platform::hart::ddvTUnsigned)
                              .value(Variant(std::int32_t{-1}))
                              .local()
                              .entry();
        database->AddObject(item);
        // a is stored before the time is written and b after it. The first checks that the new
        // time is handed to existing variables, the second that later ones receive it on adding.
        database->AddObject(DDVariableBuilder("a").entry());
        database->WriteValue(item.ObjectDefinition(), Variant(std::int32_t{60}));
        database->AddObject(DDVariableBuilder("b").entry());
        const std::int32_t expected = role == lib::kOnlineDataSet ? 60 : -1;
        EXPECT_EQ(database->Object("a").MakeVariable().StaticAvailTime(), expected);
        EXPECT_EQ(database->Object("b").MakeVariable().StaticAvailTime(), expected);
        // There is no item for this time in the database, so the built-in 10 applies in both
        // roles.
        EXPECT_EQ(database->Object("b").MakeVariable().DynAvailTime(), 10);
    }
}

TEST_F(WorkerDBTest, SynchronousModeWritesToTheDeviceAtOnce) {
    const auto mode = add(DDVariableBuilder("__TSY__OnlineMode", platform::hart::ddvTUnsigned)
                              .value(Variant(std::int32_t{1}))
                              .local());
    const auto ref = add(DDVariableBuilder("v"));
    db->SetSynchronousMode(true);
    // Switching the mode on moves the item from 1 to 2, and switching it off further down moves it
    // back to 1.
    EXPECT_EQ(stored("__TSY__OnlineMode").Value(), Variant(std::int32_t{2}));

    db->WriteValue(ref, Variant(5.0));
    ASSERT_EQ(kernel.deviceWrites.size(), 1u);
    EXPECT_EQ(kernel.deviceWrites[0].first, "v");
    // The value has already gone to the device, so nothing remains to be written.
    EXPECT_FALSE(stored("v").ToBeWritten());

    // With emulation on, the write stays in the database: the number of device writes is still 1,
    // and the earlier synchronized state is lost.
    set->comm->emulate = true;
    db->SetIsSynchronized(true);
    db->WriteValue(ref, Variant(6.0));
    EXPECT_EQ(kernel.deviceWrites.size(), 1u);
    EXPECT_FALSE(db->IsSynchronized());

    db->SetSynchronousMode(false);
    EXPECT_EQ(stored("__TSY__OnlineMode").Value(), Variant(std::int32_t{1}));
    db->WriteValue(mode, Variant(std::int32_t{0}));
    db->SetSynchronousMode(true); // offline: the mode item is left alone
    EXPECT_EQ(stored("__TSY__OnlineMode").Value(), Variant(std::int32_t{0}));
}

TEST_F(WorkerDBTest, ValueListsReadAndWriteVariableItemsOnly) {
    add(DDVariableBuilder("a").value(Variant(1.0)));
    add(DDVariableBuilder("b").value(Variant(2.0)));
    platform::hart::DDDataItemList items;
    items.Add(platform::hart::DDDataItem(var("a")));
    // A constant between two variables. Reading returns the constant itself, so the values keep
    // the positions of the items.
    items.Add(platform::hart::DDDataItem(Variant(std::int32_t{42})));
    items.Add(platform::hart::DDDataItem(var("B")));
    const auto values = db->ReadValues(items);
    ASSERT_EQ(values.Count(), 3);
    EXPECT_EQ(values.Item(1), Variant(1.0));
    EXPECT_EQ(values.Item(2), Variant(std::int32_t{42}));
    EXPECT_EQ(values.Item(3), Variant(2.0));

    platform::hart::DDValueList written;
    for (const double value : {5.0, 6.0, 7.0})
        written.Add(Variant(value));
    // The values are matched by position. The 6.0 meets the constant and is dropped without moving
    // the rest, so b gets 7.0.
    db->WriteValues(items, written);
    EXPECT_EQ(stored("a").Value(), Variant(5.0));
    EXPECT_EQ(stored("b").Value(), Variant(7.0));
}

// ---- WriteObject -------------------------------------------------------------------------------

TEST_F(WorkerDBTest, StoringACopyCountsOnlyAValueChange) {
    const auto ref = add(DDVariableBuilder("v").value(Variant(1.0)));
    const auto start = db->ChangeCounter();

    auto copy = *db->ReadObject(ref);
    copy.MakeVariable().SetErrorCode(5);
    db->WriteObject(copy);
    EXPECT_EQ(db->ChangeCounter(), start);
    // Storing a copy renews the attributes stamp even if the value is the same, while the counter
    // stays where it was.
    EXPECT_EQ(db->Object("v").AttributesStamp(), start);
    EXPECT_EQ(stored("v").ErrorCode(), 5);

    copy = *db->ReadObject(ref);
    copy.MakeVariable().SetValue(Variant(2.0));
    db->WriteObject(copy);
    EXPECT_EQ(db->ChangeCounter(), start + 1);
    EXPECT_EQ(db->Object("v").ValueStamp(), start + 1);

    // Clearing the to-be-written mark is a change too: the data set differs from before.
    db->SetVariableToBeWritten(ref, true);
    // Setting the mark just before was not counted: the counter goes from start + 1 to start + 2
    // only with the copy that clears it.
    copy = *db->ReadObject(ref);
    copy.MakeVariable().SetToBeWritten(false);
    db->WriteObject(copy);
    EXPECT_EQ(db->ChangeCounter(), start + 2);
    // WriteObject stores silently, also for a new value. Only WriteValue tells the user interface.
    EXPECT_TRUE(gui.shownObjects.empty());
}

TEST_F(WorkerDBTest, StampsOfACopyFromTheOtherDataSetAreNotTaken) {
    const auto ref = add(DDVariableBuilder("v"));
    db->WriteValue(ref, Variant(3.0));
    const auto valueStamp = db->Object("v").ValueStamp();

    auto foreign = db->Object("v");
    // 500 ahead of the counter, as a copy from a set with more changes could be. If it were taken
    // over, the entry would seem newer than the next 500 changes.
    foreign.SetValueStamp(db->ChangeCounter() + 500);
    foreign.SetAttributesStamp(db->ChangeCounter() + 500);
    db->WriteObject(foreign);
    EXPECT_EQ(db->Object("v").ValueStamp(), valueStamp);
    // The attributes stamp becomes the present counter, because the attributes were stored just
    // now; the value stamp stays, because the value is the same.
    EXPECT_EQ(db->Object("v").AttributesStamp(), db->ChangeCounter());

    // A fresh entry of a variable whose type is known keeps the stored value stamp.
    db->WriteObject(stored("v").Entry());
    EXPECT_EQ(db->Object("v").ValueStamp(), valueStamp);
}

TEST_F(WorkerDBTest, ACopyGetsTheAvailabilityTimesOfItsDataSet) {
    db->SetDataSetRole(lib::kOnlineDataSet);
    const auto ref = add(DDVariableBuilder("v"));
    const auto local = add(DDVariableBuilder("l").local().available(false));
    auto copy = *db->ReadObject(ref);
    // The 99 is overwritten on storing with the 10 this set uses, so a copy cannot bring in a time
    // from elsewhere.
    copy.MakeVariable().SetDynAvailTime(99);
    db->WriteObject(copy);
    EXPECT_EQ(stored("v").DynAvailTime(), 10);
    EXPECT_EQ(stored("v").StaticAvailTime(), -1);

    db->WriteObject(*db->ReadObject(local));
    EXPECT_TRUE(stored("l").Available()); // nothing would ever read a local value
}

TEST_F(WorkerDBTest, OnlyTheDeviceImageKeepsTheReadTimesOfValues) {
    constexpr double kReadAt = 45366.5; // a date serial
    const struct {
        std::int32_t role;
        double kept;
    } cases[] = {{lib::kOnlineDataSet, kReadAt}, {lib::kOfflineDataSet, 0.0}};
    // One variable serves both rows, and only the role of the database changes between them. Under
    // the second role the stored time has to return to 0.
    const auto ref = add(DDVariableBuilder("pv").dynamic());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        db->SetDataSetRole(c.role);
        auto copy = *db->ReadObject(ref);
        copy.MakeVariable().SetAvailable(true);
        // Stored with the value as the moment of reading. One day later the online set lets the
        // value expire, as its time of 10 has long passed.
        copy.MakeVariable().SetTimeStamp(kReadAt);
        db->WriteObject(copy);
        EXPECT_EQ(stored("pv").TimeStamp(), c.kept);
        // In the data set of the instance nothing ever expires.
        EXPECT_EQ(stored("pv").IsAvailableNow(kReadAt + 1.0), c.role == lib::kOfflineDataSet);
    }
}

TEST_F(WorkerDBTest, SingleStorageVariablesGoToTheOtherSetOnce) {
    auto link = std::make_shared<RecordingSingleStorage>();
    db->SetSingleStorageManager(link);
    db->SetDataSetRole(lib::kOnlineDataSet);
    // The name alone, through the part in its middle, marks the variable as shared; nothing is set
    // on the object itself.
    const auto shared = add(DDVariableBuilder("dev_TSYsingleStorage_mode"));
    const auto plain = add(DDVariableBuilder("plain"));
    db->WriteValue(shared, Variant(1.0));
    db->WriteValue(plain, Variant(1.0));
    db->WriteObject(db->Object("dev_TSYsingleStorage_mode"));
    // The copy arriving from the other set is written with false. Otherwise each set would pass
    // the same change back to the other without end.
    db->WriteItem(db->Object("dev_TSYsingleStorage_mode"), /*updateSingleStorage=*/false);
    using Update = std::pair<std::int32_t, std::string>;
    EXPECT_THAT(link->updates, ElementsAre(Update{1, "dev_TSYsingleStorage_mode"},
                                           Update{1, "dev_TSYsingleStorage_mode"}));

    // The menu bears the same mark in its name but is not listed, since only variables have a
    // value to share.
    addObject<platform::hart::DDMenu>("menu_TSYsingleStorage_x");
    const auto items = db->GetSingleStorageItems();
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items.item(1).Name(), "dev_TSYsingleStorage_mode");
}

// ---- flags -------------------------------------------------------------------------------------

TEST_F(WorkerDBTest, AvailabilityForAllCountsOnlyWhenCleared) {
    const auto item = add(DDVariableBuilder("__TSY__DynAvailTime").local());
    const auto a = add(DDVariableBuilder("a"));
    addObject<platform::hart::DDMenu>("menu");
    db->SetIsDirty(false);

    db->SetVariableAvailable(std::nullopt, true);
    // Making everything available is not counted as a change, while taking it away is. The clean
    // state set beforehand makes that difference visible.
    EXPECT_FALSE(db->IsDirty());
    db->SetVariableAvailable(std::nullopt, false);
    EXPECT_TRUE(db->IsDirty());
    EXPECT_FALSE(stored("a").Available());
    // The call for all leaves the time item out; a call naming it, as further down, does switch it
    // off.
    EXPECT_TRUE(stored("__TSY__DynAvailTime").Available());

    db->SetIsDirty(false);
    db->SetVariableAvailable(a, true);
    db->SetVariableAvailable(item, false);
    // An unknown name is ignored without an error, unlike in WriteValue. None of the three single
    // calls makes the database dirty.
    db->SetVariableAvailable(var("missing"), true);
    EXPECT_FALSE(db->IsDirty());
    EXPECT_TRUE(stored("a").Available());
    EXPECT_FALSE(stored("__TSY__DynAvailTime").Available());
}

TEST_F(WorkerDBTest, OnlyWritableVariablesOutsideTheLocalClassAreToBeWritten) {
    const struct {
        const char* name;
        bool local;
        bool writable;
        bool expected;
    } cases[] = {{"plain", false, true, true},
                 {"local", true, true, false},
                 {"read_only", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add(DDVariableBuilder(c.name).local(c.local).handling(true, c.writable));
    }
    // The call for all asks for the mark everywhere, but each variable still has to qualify, so
    // the local and the read-only one stay without it.
    db->SetVariableToBeWritten(std::nullopt, true);
    for (const auto& c : cases)
        EXPECT_EQ(stored(c.name).ToBeWritten(), c.expected) << c.name;
    db->SetVariableToBeWritten(var("plain"), false);
    EXPECT_FALSE(stored("plain").ToBeWritten());
}

TEST_F(WorkerDBTest, RecursionGuardsBelongToTheirKind) {
    const auto v = add(DDVariableBuilder("v"));
    const auto cmd = addObject<platform::hart::DDCommand>("cmd");
    const auto refresh = addObject<platform::hart::DDRefreshRelation>("rel");

    db->SetVariableInRecursion(v, true);
    // An empty optional sets the guard on the variables as a whole. Reading and the other
    // recursion have separate guards, so each is set and asked for on its own.
    db->SetVariableInReadRecursion(std::nullopt, true);
    db->SetCommandInRecursion(cmd, true);
    db->SetCommandInRecursion(v, true); // not a command: nothing happens
    db->SetRefreshInRecursion(refresh, true);
    EXPECT_TRUE(db->IsVariableInRecursion(v));
    EXPECT_TRUE(db->IDDWorkerDB_IsVariableInReadRecursion(v));
    EXPECT_TRUE(db->IsCommandInRecursion(cmd));
    EXPECT_FALSE(db->IsCommandInRecursion(v));
    // Asking with an object of another kind, or with an unknown name, gives false and no error.
    EXPECT_FALSE(db->IsVariableInRecursion(cmd));
    EXPECT_FALSE(db->IsVariableInRecursion(var("missing")));
    EXPECT_FALSE(db->IsRefreshInRecursion(DDObjectRef("missing", DDObjectKind::RefreshRelation)));

    db->ResetInRecursionFlags();
    EXPECT_FALSE(db->IsVariableInRecursion(v));
    EXPECT_FALSE(db->IsVariableInReadRecursion(v));
    EXPECT_FALSE(db->IsCommandInRecursion(cmd));
    EXPECT_TRUE(db->IsRefreshInRecursion(refresh)); // a running relation keeps its guard
}

TEST_F(WorkerDBTest, ErrorsAreSetOnOneOrAllVariables) {
    const auto a = add(DDVariableBuilder("a"));
    add(DDVariableBuilder("b"));
    db->SetVariableError(std::nullopt, 3, "all");
    // Comes after the call for all and replaces its text on a only. In the opposite order the
    // common error would overwrite the special one.
    db->SetVariableError(a, 16, "one");
    db->SetVariableError(var("missing"), 1, "none");
    EXPECT_EQ(stored("a").ErrorCode(), 16);
    EXPECT_EQ(stored("a").ErrorText(), "one");
    EXPECT_EQ(stored("b").ErrorText(), "all");
}

// ---- dependencies ------------------------------------------------------------------------------

TEST_F(WorkerDBTest, TrackedAttributesExpireWhenAnInputIsNoLongerAvailable) {
    const auto menu = addObject<platform::hart::DDMenu>("menu");
    const auto input = add(DDVariableBuilder("input").dynamic());
    db->SetRelationTracking(true);
    EXPECT_FALSE(db->ReadObject(menu)->AttributesAvailable());

    auto computed = db->Object("menu");
    computed.SetAttributesAvailable(true);
    db->WriteObject(computed);
    // Recorded after the menu was stored, in the order in which a computation ends and its inputs
    // are noted.
    db->AddDependency(menu, input);
    db->SetIsDirty(true); // counted changes do not matter while tracking
    EXPECT_TRUE(db->ReadObject(menu)->AttributesAvailable());
    EXPECT_TRUE(db->IsDependent(menu, input));

    // Losing the input is what makes the menu outdated while tracking is on. The next read of the
    // menu notices it.
    db->SetVariableAvailable(input, false);
    EXPECT_FALSE(db->ReadObject(menu)->AttributesAvailable());
    // The record is dropped with the recomputation it asked for.
    EXPECT_FALSE(db->IsDependent(menu, input));
}

TEST_F(WorkerDBTest, AWriteInvalidatesEverythingComputedFromIt) {
    const auto input = add(DDVariableBuilder("input"));
    const auto direct = addObject<platform::hart::DDMenu>("direct");
    const auto outer = addObject<platform::hart::DDArray>("outer");
    const auto inner = addObject<platform::hart::DDCollection>("inner");
    const auto deep = addObject<platform::hart::DDMenu>("deep");
    const auto other = addObject<platform::hart::DDMenu>("other");
    // The first argument is the object that was computed, the second the one it was computed from.
    // deep depends on input only through inner and outer, so the write has to follow the records
    // over several steps.
    db->AddReverseDependency(direct, input);
    db->AddReverseDependency(outer, input);
    db->AddReverseDependency(inner, outer);
    db->AddReverseDependency(outer, inner); // a cycle must end
    db->AddReverseDependency(deep, inner);
    db->SetRelationTracking(true);
    // Sets every entry to current in place, so a flag found cleared afterwards must come from the
    // write.
    db->NewEnum([](WorkerDBEntry& entry) { entry.SetAttributesAvailable(true); });

    db->WriteValue(input, Variant(8.0));
    for (const char* name : {"direct", "outer", "inner", "deep"})
        EXPECT_FALSE(db->Object(name).AttributesAvailable()) << name;
    // Nothing links this menu to the input. With tracking on it stays current, where the plain
    // counter would have outdated it as well.
    EXPECT_TRUE(db->Object("other").AttributesAvailable());
    EXPECT_TRUE(db->IsDependent(direct, input));
    EXPECT_FALSE(db->IsDependent(other, input));
}
