/*
 * Checks what happens to dependent values when the variable naming their unit changes, and the
 * unit table that does the arithmetic. A test fills the table, links a variable to a unit
 * variable, writes the new unit and then calls SetUnit, which compares the recorded unit with the
 * current one, converts the number and records the new unit. That order matters, because the old
 * unit is known only from the dependent variable. SetRefresh covers the other relation, which
 * makes a variable unavailable after a watched write. The UnitTable tests at the end call the
 * table directly, without a database.
 */
#include "tests/Lib/database/WorkerDBTestSet.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/ComErrorMatchers.h"

#include <gmock/gmock.h>

using namespace workerdbtest;
using lib::CHartUnit;
using platform::com::ComError;
using platform::com::E_INVALIDARG;
using platform::com::kDuplicateKey;
using platform::hart::ddvTAscii;
using platform::hart::ddvTEnumerated;
using ::testing::ElementsAre;
using testsupport::throwsComError;

namespace {

class UnitRelationTest : public WorkerDBTest {
protected:
    // A value in a unit is (base value + offset) x factor, with A as the base. So 5 A is (5 + 10)
    // x 2 = 30 C, and 2.5 A is 2.5 x 100 = 250 B. The offset in C would expose a conversion that
    // adds after multiplying, which would give 20.
    void addUnits() {
        db->AddUnit(CHartUnit(1, 1.0, 0.0, "A", ""));
        db->AddUnit(CHartUnit(2, 100.0, 0.0, "B", ""));
        db->AddUnit(CHartUnit(3, 2.0, 10.0, "C", ""));
    }
    /// A dependent variable "d" already linked to the text unit variable "u", in `fromUnit`.
    void linked(double value, const std::string& fromUnit) {
        // The text of u is itself the name of the unit. Setting the link and the unit through the
        // builder skips the first SetUnit call, which would only record the unit and convert
        // nothing.
        add(DDVariableBuilder("u", ddvTAscii).value(Variant(fromUnit)));
        add(DDVariableBuilder("d").value(Variant(value)).unitVariable("u").unit(fromUnit));
    }
    /// A new empty database in the set, for the next case of a table.
    void freshDatabase() {
        // The set and the kernel each hold the database, so all the pointers have to move
        // together; otherwise the kernel would go on working with the one from the previous case.
        db = std::make_shared<lib::CDDWorkerDB>();
        set->db = db;
        set->kernel->db = db;
        db->SetComponentModel(set);
    }
    /// Switches the unit variable to `toUnit` and runs the relation.
    void switchTo(const std::string& toUnit) {
        // The write has to come first: SetUnit takes the new unit from u and the old one from what
        // d has recorded. In the opposite order both would still be equal and nothing would be
        // converted.
        db->WriteValue(var("u"), Variant(toUnit));
        db->SetUnit(var("d"), var("u"));
    }
};

} // namespace

TEST_F(UnitRelationTest, FirstLinkOnlyRecordsTheUnit) {
    // The unit is held as a code here, and the text of the matching item is what gets recorded:
    // code 12 becomes "kPa".
    add(DDVariableBuilder("unit_code", ddvTEnumerated)
            .enumItem(12, "kPa")
            .enumItem(7, "bar")
            .value(Variant(std::int32_t{12})));
    add(DDVariableBuilder("pressure").value(Variant(100.0)));
    addUnits();
    // Taken after the set-up, so the comparison below shows that a first link is shown to the user
    // but is not counted as a change.
    const auto counter = db->ChangeCounter();
    db->SetUnit(var("pressure"), var("unit_code"));

    const auto pressure = stored("pressure");
    EXPECT_EQ(pressure.Value(), Variant(100.0));
    EXPECT_TRUE(pressure.Available());
    EXPECT_EQ(pressure.UnitText(), "kPa");
    ASSERT_TRUE(pressure.UnitVariable());
    EXPECT_EQ(pressure.UnitVariable()->Name(), "unit_code");
    EXPECT_TRUE(pressure.Dependencies().Contains(var("unit_code")));
    EXPECT_EQ(db->ChangeCounter(), counter);
    EXPECT_THAT(gui.shownObjects, ElementsAre("pressure"));
}

TEST_F(UnitRelationTest, UnitSwitchConvertsWithTheUnitTable) {
    // Each known pair runs in both directions, which checks that the way back undoes the factor
    // and the offset. With an unknown name on either side the number stays as it was, but the new
    // unit text is recorded all the same.
    const struct {
        const char* from;
        double value;
        const char* to;
        double expected;
    } cases[] = {
        {"A", 2.5, "B", 250.0},
        {"B", 250.0, "A", 2.5},
        {"A", 5.0, "C", 30.0},
        {"C", 30.0, "A", 5.0},
        {"A", 5.0, "not_a_unit", 5.0}, // an unknown target converts
                                       // into the unit it has
        {"not_a_unit", 5.0, "B", 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // Needed for each row, because adding a name that already exists leaves the first entry in
        // place, and the row would work on the previous row's variables.
        freshDatabase();
        addUnits();
        linked(c.value, c.from);
        const auto counter = db->ChangeCounter();
        switchTo(c.to);

        const auto dependent = stored("d");
        EXPECT_DOUBLE_EQ(dependent.Value().toDouble(), c.expected);
        // Holds for the unknown units too: the dependent variable becomes unavailable with the
        // change of unit, not with the change of its number.
        EXPECT_FALSE(dependent.Available());
        EXPECT_EQ(dependent.UnitText(), c.to);
        // The unit variable's write counts once; a changed value once more.
        EXPECT_EQ(db->ChangeCounter(), counter + (c.expected != c.value ? 2 : 1));
        // Looks at the last entry only, since the write to u may have added entries of its own.
        EXPECT_EQ(set->kernel->computed.back(), "d");
    }
}

TEST_F(UnitRelationTest, AConvertedNumberIsADoubleOfTheNumberItStoodForANoValueStaysNone) {
    // Widened to a double, the float nearest 0.1 is slightly more than 0.1, and times 100 it would
    // not be exactly 10. The exact comparison below passes only if the float is first taken as the
    // decimal it stands for.
    const struct {
        const char* name;
        Variant value;
        Variant expected;
    } cases[] = {
        // The float nearest 0.1 stands for 0.1, which B holds exactly as 10.
        {"a 4-byte float", Variant(0.1f), Variant(10.0)},
        {"a double", Variant(2.5), Variant(250.0)},
        {"no value", Variant(), Variant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshDatabase();
        addUnits();
        add(DDVariableBuilder("u", ddvTAscii).value(Variant("A")));
        add(DDVariableBuilder("d").value(c.value).unitVariable("u").unit("A"));
        switchTo("B");
        const auto value = stored("d").Value();
        // The type is checked on its own, because a 4-byte float goes in and a double has to come
        // out, while an empty value must not turn into a number such as 0.
        EXPECT_EQ(value.vt(), c.expected.vt());
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(stored("d").UnitText(), "B");
    }
}

TEST_F(UnitRelationTest, DependentsAreComputedAgainOnlyOnceAllOfThemAreConverted) {
    addUnits();
    linked(2.5, "A");
    add(DDVariableBuilder("e").value(Variant(1.0)).unitVariable("u").unit("A"));
    db->WriteValue(var("u"), Variant("B"));
    // Drops what the linking and the write have left, so that only computations started by the
    // relations are seen.
    set->kernel->computed.clear();
    db->BeginUnitConversion();
    db->SetUnit(var("d"), var("u"));
    db->SetUnit(var("e"), var("u"));
    // Both numbers are already converted at this point, e from 1 to 100, and still nothing was
    // computed. A computation started after d alone could combine d in the new unit with e in the
    // old one.
    EXPECT_TRUE(set->kernel->computed.empty());
    EXPECT_DOUBLE_EQ(stored("e").Value().toDouble(), 100.0);
    db->EndUnitConversion(true);
    EXPECT_THAT(set->kernel->computed, ElementsAre("d", "e"));

    // A conversion that failed half-way computes nothing at its end.
    db->WriteValue(var("u"), Variant("A"));
    set->kernel->computed.clear();
    db->BeginUnitConversion();
    db->SetUnit(var("d"), var("u"));
    // Passing false drops the waiting list. The next SetUnit outside the bracket then computes e
    // alone and at once, which shows that d was not carried over.
    db->EndUnitConversion(false);
    EXPECT_TRUE(set->kernel->computed.empty());
    db->SetUnit(var("e"), var("u"));
    EXPECT_THAT(set->kernel->computed, ElementsAre("e"));
}

TEST_F(UnitRelationTest, TheDataSetKeepsAConvertedValueToBeWrittenTheDeviceImageReadsItAgain) {
    const struct {
        const char* name;
        std::int32_t role;
        // Kept as a builder rather than an entry, because each row is built twice, once for either
        // order of the relations. The loop copies it before adding the value and the unit, so the
        // row itself stays unchanged.
        DDVariableBuilder dependent;
        bool available;
        bool toBeWritten;
    } cases[] = {
        {"data set, the user's", lib::kOfflineDataSet,
         DDVariableBuilder("d").giver(platform::hart::ValueGiver::User), true, true},
        {"data set, the device's", lib::kOfflineDataSet,
         DDVariableBuilder("d").giver(platform::hart::ValueGiver::Device), true, true},
        // The DD's default of a new instance: the device converts its own value.
        {"data set, nobody's", lib::kOfflineDataSet, DDVariableBuilder("d"), true, false},
        {"data set, read only", lib::kOfflineDataSet, DDVariableBuilder("d").handling(true, false),
         true, false},
        {"data set, local", lib::kOfflineDataSet, DDVariableBuilder("d").local(), true, false},
        // Not known before, not known after: the conversion makes up nothing.
        {"data set, not available", lib::kOfflineDataSet, DDVariableBuilder("d").available(false),
         false, false},
        {"device image", lib::kOnlineDataSet, DDVariableBuilder("d"), false, false},
    };
    for (const auto& c : cases) {
        // The unit variable's change runs both of its relations, in the order the DD lists them:
        // a refresh of the values given in its unit and their conversion.
        for (const bool refreshFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (refreshFirst ? ", refresh first" : ""));
            freshDatabase();
            // Set before anything is added or written, so that every step of the case runs under
            // the role being tested.
            db->SetDataSetRole(c.role);
            addUnits();
            add(DDVariableBuilder("u", ddvTAscii).value(Variant("A")));
            add(DDVariableBuilder(c.dependent).value(Variant(2.5)).unitVariable("u").unit("A"));
            db->WriteValue(var("u"), Variant("B"));
            // A refresh can itself make a variable unavailable. Running it on either side of the
            // conversion shows that the number and both flags come out the same whichever relation
            // runs first.
            if (refreshFirst)
                db->SetRefresh(var("d"), var("u"));
            db->SetUnit(var("d"), var("u"));
            if (!refreshFirst)
                db->SetRefresh(var("d"), var("u"));
            const auto dependent = stored("d");
            EXPECT_DOUBLE_EQ(dependent.Value().toDouble(), 250.0);
            EXPECT_EQ(dependent.UnitText(), "B");
            EXPECT_EQ(dependent.Available(), c.available);
            EXPECT_EQ(dependent.ToBeWritten(), c.toBeWritten);
        }
    }
}

TEST_F(UnitRelationTest, UnitSwitchWithoutConversion) {
    const struct {
        const char* name;
        bool table;
        bool recalculationOff;
    } cases[] = {{"no unit table", false, false}, {"recalculation off", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built here and not through freshDatabase(), because the parameters are handed over
        // before the database gets its component set.
        db = std::make_shared<lib::CDDWorkerDB>();
        set->db = db;
        set->kernel->db = db;
        if (c.recalculationOff) {
            // The replaced registry lasts only to the end of this block. The parameters therefore
            // have to be initialized inside it; afterwards the object carries the setting by
            // itself.
            const platform::registry::ScopedRegistry registry(
                platform::registry::Registry::loadFromText(
                    "Windows Registry Editor Version 5.00\n\n[" +
                    std::string(lib::RegUtil::kDtmKeyPath).substr(1) +
                    "]\n\"DisableUnitRecalculation\"=dword:00000001\n"));
            auto params = std::make_shared<lib::CPlinthParams>();
            params->Initialize("TestDD");
            // Ends the test here if the setting was not read. Otherwise the failure would show up
            // further down as an unexpected conversion to 250.
            ASSERT_TRUE(params->PrmDisableUnitRecalculation());
            db->SetParams(params);
        }
        db->SetComponentModel(set);
        if (c.table)
            addUnits();
        linked(2.5, "A");
        switchTo("B");
        // Only the arithmetic is left out. The variable still becomes unavailable and still takes
        // the new unit text.
        EXPECT_EQ(stored("d").Value(), Variant(2.5));
        EXPECT_FALSE(stored("d").Available());
        EXPECT_EQ(stored("d").UnitText(), "B");
    }
}

TEST_F(UnitRelationTest, SameUnitOrAnotherUnitVariableConvertsNothing) {
    addUnits();
    linked(2.5, "A");
    db->SetUnit(var("d"), var("u")); // still "A"
    EXPECT_TRUE(stored("d").Available());
    EXPECT_TRUE(gui.shownObjects.empty());

    add(DDVariableBuilder("other_unit", ddvTAscii).value(Variant("B")));
    // A link to a different unit variable is treated like a first link. The text changes from A to
    // B, but 2.5 stays 2.5 where a switch within the same variable would have given 250.
    db->SetUnit(var("d"), var("other_unit"));
    EXPECT_EQ(stored("d").Value(), Variant(2.5));
    EXPECT_EQ(stored("d").UnitText(), "B");
    EXPECT_EQ(stored("d").UnitVariable()->Name(), "other_unit");
    EXPECT_THAT(gui.shownObjects, ElementsAre("d"));
}

TEST_F(UnitRelationTest, UnitNamesArePickedInTheUserInterfaceLanguage) {
    db->AddUnit(CHartUnit(1, 1.0, 0.0, "m|de|Meter", ""));
    db->AddUnit(CHartUnit(2, 100.0, 0.0, "cm|de|Zentimeter", ""));
    gui.SetLanguageID("de");
    // The unit text carries its translations as well. With the language set to "de" both sides
    // come down to one name each, and 1.5 x 100 gives 150.
    add(DDVariableBuilder("d").value(Variant(1.5)).unit("m|de|Meter"));
    EXPECT_DOUBLE_EQ(db->ConvertUnitValue(stored("d"), "cm|de|Zentimeter"), 150.0);
    EXPECT_DOUBLE_EQ(db->ConvertUnitValue(stored("d"), "unknown"), 1.5);
}

TEST_F(UnitRelationTest, RelationsRefuseObjectsThatAreNoVariables) {
    add(DDVariableBuilder("v"));
    const auto menu = addObject<platform::hart::DDMenu>("menu");
    // The menu is the second argument of one relation and the first argument of the other, so both
    // positions are covered by a refusal.
    for (const bool refresh : {true, false}) {
        // Caught by hand and not with the matcher, because the source and the description are
        // checked next to the number, and the source differs between the two calls.
        try {
            if (refresh)
                db->SetRefresh(var("v"), menu);
            else
                db->SetUnit(menu, var("v"));
            ADD_FAILURE() << "no error";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), E_INVALIDARG);
            EXPECT_EQ(error.source(),
                      refresh ? "CDDStdWorkerDB.SetRefresh" : "CDDStdWorkerDB.SetUnit");
            EXPECT_EQ(error.description(), "The Object has the wrong kind for that action!");
        }
    }
    // A name that is not stored raises a different error from a stored object of the wrong kind.
    EXPECT_THAT([&] { db->SetRefresh(var("v"), var("missing")); },
                throwsComError(platform::com::kInvalidProcedureCall));
}

TEST_F(WorkerDBTest, RefreshMarksTheUpdatedVariableOncePerWatchedWrite) {
    // Builds a chain: updated is refreshed by watched, follower takes its unit from updated, and
    // the menu is computed from updated. The refresh has to reach all of them.
    const auto watched = add(DDVariableBuilder("watched"));
    const auto updated = add(DDVariableBuilder("updated"));
    add(DDVariableBuilder("follower").unitVariable("updated"));
    const auto menu = addObject<platform::hart::DDMenu>("menu");
    db->AddReverseDependency(menu, updated);
    db->SetRelationTracking(true);
    // The callback gets the stored entries by reference and changes them in place. Starting with
    // everything current makes the later loss on the menu visible.
    db->NewEnum([](WorkerDBEntry& entry) { entry.SetAttributesAvailable(true); });

    db->WriteValue(watched, Variant(1.0));
    db->SetRefresh(updated, watched);
    EXPECT_FALSE(stored("updated").Available());
    EXPECT_FALSE(stored("follower").Available());
    EXPECT_FALSE(db->Object("menu").AttributesAvailable());
    EXPECT_TRUE(stored("updated").Dependencies().Contains(watched));
    EXPECT_EQ(db->Object("updated").AttributesStamp(), db->ChangeCounter());
    // watched comes from the write and follower from the refresh. updated itself is not shown by
    // the relation.
    EXPECT_THAT(gui.shownObjects, ElementsAre("watched", "follower"));

    // Read again from the device; the same watched write must not mark it a second time.
    db->SetVariableAvailable(updated, true);
    db->SetRefresh(updated, watched);
    EXPECT_TRUE(stored("updated").Available());

    // A new write to watched makes the same relation effective again, so the guard belongs to the
    // single write and not to the pair of variables.
    db->WriteValue(watched, Variant(2.0));
    db->SetRefresh(updated, watched);
    EXPECT_FALSE(stored("updated").Available());
}

TEST_F(WorkerDBTest, InitUnitTableRunsTheDDMethodWhenThereIsAValidOne) {
    db->InitUnitTable();
    EXPECT_TRUE(kernel.methodsRun.empty());

    addObject<platform::hart::DDMethod>("__TSY__init_unit_table");
    // The method exists now, but the kernel calls it invalid. It is left out quietly, just as when
    // there is none.
    kernel.methodValid = false;
    db->InitUnitTable();
    EXPECT_TRUE(kernel.methodsRun.empty());

    kernel.methodValid = true;
    db->InitUnitTable();
    EXPECT_THAT(kernel.methodsRun, ElementsAre("__TSY__init_unit_table"));
}

TEST(UnitTable, RegistersEveryNameOfAUnitButNoLanguageCode) {
    lib::UnitTable table;
    // Covers the accepted forms of a name: blanks around it, an empty first part, language codes
    // between bars, and a three-digit prefix that is cut off, so that "049Liter" is found as
    // "Liter" only.
    table.AddUnit(CHartUnit(1, 1, 0, " Meter|de|Meter|fr|Mètre ", ""));
    table.AddUnit(CHartUnit(2, 1, 0, "|en|kPa|de|Kilopascal", ""));
    table.AddUnit(CHartUnit(3, 1, 0, "l|049Liter|033Litre", ""));
    table.AddUnit(CHartUnit(4, 1, 0, "METER|de|100 Meter", "")); // "METER" is taken
    // Code 0 stands for a name that is not found. The row "meter" gives 1 and not 4: names ignore
    // case, and the unit added first keeps a name, while unit 4 is still reachable as "100 Meter".
    const struct {
        const char* name;
        std::int32_t code;
    } cases[] = {{"Meter", 1}, {"meter", 1}, {"Mètre", 1},    {"kPa", 2},       {"Kilopascal", 2},
                 {"l", 3},     {"Liter", 3}, {"Litre", 3},    {"100 Meter", 4}, {"de", 0},
                 {"fr", 0},    {"en", 0},    {"049Liter", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CHartUnit* unit = table.findByName(c.name);
        EXPECT_EQ(unit ? unit->code() : 0, c.code);
    }
}

TEST(UnitTable, ARefusedUnitLeavesNoName) {
    lib::UnitTable table;
    table.AddUnit(CHartUnit(1, 1, 0, "m", ""));
    // The code 1 is already taken. The name must not be registered before the refusal, or
    // findByName would lead to a unit that the table does not hold.
    EXPECT_THAT([&] { table.AddUnit(CHartUnit(1, 1, 0, "other", "")); },
                throwsComError(kDuplicateKey));
    EXPECT_EQ(table.findByName("other"), nullptr);
    EXPECT_EQ(table.count(), 1);
}

namespace {

/// The pressure units of a transmitter: a value in one is (kPa + offset) x factor.
const CHartUnit kPressureUnits[] = {
    {12, 1, 0, "kPa", ""},         {11, 1000, 0, "Pa", ""}, {237, 0.001, 0, "MPa", ""},
    {7, 0.01, 0, "bar", ""},       {8, 10, 0, "mbar", ""},  {6, 0.14503774, 0, "psi", ""},
    {1, 4.018598, 0, "inH2O", ""},
};
// These references go by position in the table above. A unit inserted before one of them would
// silently make the tests use a different unit.
const CHartUnit& kPa = kPressureUnits[0];
const CHartUnit& MPa = kPressureUnits[2];
const CHartUnit& psi = kPressureUnits[5];

} // namespace

TEST(UnitTable, ATypedValueComesBackFromEveryUnitAsTyped) {
    // 1000 kPa is exactly 145.03774 psi, and that is 1000 kPa again.
    EXPECT_EQ(lib::UnitTable::convert(1000.0, &kPa, &psi), 145.03774);
    // The comparison is exact, not within a tolerance. Multiplying by 0.14503774 and dividing
    // again may leave a rounding error in the last digits of a double, and the result has to be
    // free of it.
    for (const double typed : {1000.0, 2000.0, -100.0, 0.4, 1234.567})
        for (const auto& unit : kPressureUnits) {
            SCOPED_TRACE(std::to_string(typed) + " kPa in " + unit.Name());
            const double there = lib::UnitTable::convert(Variant(typed), &kPa, &unit);
            EXPECT_EQ(lib::UnitTable::convert(Variant(there), &unit, &kPa), typed);
        }
}

TEST(UnitTable, AFloatFromTheDeviceIsTheSimplestNumberItStandsFor) {
    // A float holds only about seven digits, so 290.07548 psi comes in slightly off and a plain
    // division by 0.14503774 would miss 2000. The conversion has to find the simple number that
    // lies within the precision of the float.
    const struct {
        float reported;
        const CHartUnit& in;
        double kPa;
    } cases[] = {
        // Limits of 2000 and -100 kPa as a device in psi or MPa reports them.
        {290.07548f, psi, 2000.0},
        {-14.503774f, psi, -100.0},
        {-0.1f, MPa, -100.0},
        // No simpler number lies within the float: its own decimal, converted.
        {150.0f, psi, lib::UnitTable::convert(150.0, &psi, &kPa)},
        // The float nearest 0.1 kPa is 0.1 kPa.
        {0.1f, kPa, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.reported) + " " + c.in.Name());
        EXPECT_EQ(lib::UnitTable::convert(Variant(c.reported), &c.in, &kPa), c.kPa);
    }
    // Without a unit, the number stays.
    EXPECT_EQ(lib::UnitTable::convert(Variant(0.5f), nullptr, &kPa), 0.5);
}
