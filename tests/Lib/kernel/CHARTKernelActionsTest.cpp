// Array elements, collection members, actions, methods and relations of the kernel.
#include "tests/Lib/kernel/KernelFixture.h"

#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include <gmock/gmock.h>

namespace kerneltest {
namespace {

using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDArray;
using platform::hart::DDArrayElement;
using platform::hart::DDCollection;
using platform::hart::DDCollectionMember;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemList;
using platform::hart::DDMethod;
using platform::hart::DDObjectCollection;
using platform::hart::DDRefreshRelation;
using platform::hart::DDUnitRelation;
using platform::hart::DDVariable;
using platform::hart::IDDKernel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::DDVariableBuilder;
using testsupport::throwsComError;

DDObjectRef ref(const std::string& name, DDObjectKind kind) {
    return {name, kind};
}
DDObjectRef method(const std::string& name) {
    return ref(name, DDObjectKind::Method);
}

// Stores four variables, a collection and an array that refers to them. The array is also kept as
// a member because ReadArrayElement takes the array itself, not a reference to it.
class KernelArrayTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (const char* name : {"A", "B", "C", "D"})
            addObject(DDVariableBuilder(name).available().build());
        DDCollection collection(ref("col", DDObjectKind::Collection));
        collection.Members().Add(DDCollectionMember("Value", var("A")));
        collection.Members().Add(DDCollectionMember("unit", var("B")));
        addObject(collection);
        array = DDArray(ref("arr", DDObjectKind::Array));
        array.Elements().Add(DDArrayElement(1, var("A")));
        array.Elements().Add(DDArrayElement(2, var("B")));
        // Index 5 is used twice on purpose: a lookup has to stop at the first match and return C,
        // never D.
        array.Elements().Add(DDArrayElement(5, var("C")));
        array.Elements().Add(DDArrayElement(5, var("D")));
        array.Elements().Add(DDArrayElement(7, ref("col", DDObjectKind::Collection)));
        // No object of this name is added, so index 8 exists in the array but leads to nothing in
        // the database.
        array.Elements().Add(DDArrayElement(8, var("nowhere")));
        addObject(array);
        initialize();
        // Start-up writes trace lines of its own; they are dropped so that the tests see only the
        // calls they make.
        gui->traceLog->clear();
    }
    DDArray array;
};

TEST_F(KernelArrayTest, ReadArrayElementFindsTheFirstElementWithAnEqualIndex) {
    // The exits tell the outcomes apart: 1 for an object found, 2 for no element with that index,
    // 3 for an element whose object is not in the database. Indexes are matched by value and not
    // by variant type, so the double 5.0 finds the element stored under the integer 5, and a
    // 16-bit 1 finds element 1. A null index matches nothing and raises no error.
    const struct {
        Variant index;
        const char* expected; // nullptr: none
        const char* exit;
    } cases[] = {
        {Variant(5), "C", "Exit(1)"},
        {Variant(5.0), "C", "Exit(1)"},
        {Variant(std::int16_t{1}), "A", "Exit(1)"},
        {Variant(7), "col", "Exit(1)"},
        {Variant(3), nullptr, "Exit(2)"},
        {Variant::null(), nullptr, "Exit(2)"},
        {Variant(8), nullptr, "Exit(3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index.vt());
        gui->traceLog->clear();
        const auto entry = kernel->ReadArrayElement(array, c.index);
        if (c.expected) {
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->ObjectDefinition().Name(), c.expected);
        } else {
            EXPECT_FALSE(entry);
            EXPECT_TRUE(traced("<Result = Nothing"));
        }
        EXPECT_EQ(exits().back(), std::string("] IDDKernel_ReadArrayElement: ") + c.exit);
    }
    EXPECT_EQ(dd->computeCount["col"], 1) << "a nested collection is resolved";
    EXPECT_EQ(dd->computeCount.count("C"), 0u) << "a variable element is handed out as stored";
}

TEST_F(KernelArrayTest, AVariableElementComesAsStoredWithoutReading) {
    const auto entry = kernel->ReadArrayElement(array, Variant(2));
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->MakeVariable().Available()) << "start-up left every value unavailable";
}

TEST_F(KernelArrayTest, ReadCollectionMemberComparesNamesExactly) {
    const auto collection = kernel->GetCollection(ref("col", DDObjectKind::Collection));
    ASSERT_TRUE(collection);
    EXPECT_EQ(
        kernel->ReadCollectionMember(*collection, Variant("Value"))->ObjectDefinition().Name(),
        "A");
    EXPECT_EQ(kernel->ReadCollectionMember(*collection, Variant("unit"))->ObjectDefinition().Name(),
              "B");
    // The member is stored as "Value", so the lower-case spelling must miss. This differs from
    // lookups that fold case, and the miss is reported through Exit(2) with an empty result.
    EXPECT_FALSE(kernel->ReadCollectionMember(*collection, Variant("value")));
    EXPECT_EQ(exits().back(), "] IDDKernel_ReadCollectionMember: Exit(2)");
}

// ---- methods and actions --------------------------------------------------------------------

class KernelMethodTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (const char* name : {"m1", "m2", "bad", "__TSY__METHOD_REFRESH_DATASET"})
            addObject(DDMethod(method(name)));
        // The method is stored as valid and becomes invalid only while its attributes are
        // computed, so the kernel has to compute a method before deciding whether to run it.
        dd->onMethod["bad"] = [](IDDKernel&, DDMethod& m) { m.SetValid(false); };
        for (const char* name : {"V1", "V2", "X"})
            addObject(DDVariableBuilder(name).build());
        initialize();
        // Computations done during start-up are removed, since the tests compare the log with
        // exact lists.
        log->clear();
    }
    /// The method bodies that ran, without the attribute computations.
    std::vector<std::string> bodies() const {
        std::vector<std::string> result;
        for (const auto& line : *log)
            if (line.find("ExecuteMethodBody") != std::string::npos)
                result.push_back(line);
        return result;
    }
    // The entry of V1 is what the bodies report as "context=V1" in the expected log lines.
    WorkerDBEntry context = DDVariable(var("V1")).Entry();
};

TEST_F(KernelMethodTest, AValidMethodRunsInTheDDModelThenInTheHostModel) {
    bool inAbort = true;
    // The flag travels by reference through both models. It enters the DD's body as true, hence
    // the word "abort" in the first log line, is cleared there, and reaches the host's body as
    // false, so the second line ends without it.
    dd->onBody["__TSY__METHOD_REFRESH_DATASET"] = [](WorkerDBEntry&, bool& abort) {
        abort = false;
    };
    kernel->ExecuteMethod(method("__TSY__METHOD_REFRESH_DATASET"), context, inAbort);
    EXPECT_THAT(bodies(),
                ElementsAre("dd:ExecuteMethodBody:__TSY__METHOD_REFRESH_DATASET context=V1 abort",
                            "host:ExecuteMethodBody:__TSY__METHOD_REFRESH_DATASET context=V1"));
    EXPECT_FALSE(inAbort) << "the body hands InAbort back";
    EXPECT_TRUE(traced("> InAbort: True"));
    EXPECT_EQ(exits().back(), "] IDDKernel_ExecuteMethod: Exit(1)");
}

TEST_F(KernelMethodTest, AnInvalidMethodIsReportedAndRunsNowhere) {
    bool inAbort = false;
    kernel->ExecuteMethod(method("bad"), context, inAbort);
    EXPECT_THAT(bodies(), IsEmpty());
    // Exactly one error is expected, carrying the method's name and the number 12; a second report
    // for the same method would fail the comparison.
    EXPECT_EQ(gui->objectErrors,
              (std::vector<testsupport::RecordingGuiBridge::ObjectErrorCall>{{"bad", 12}}));
}

TEST_F(KernelMethodTest, ExecuteActionsGoesOnAfterAnInvalidMethodButStopsAtAFailingBody) {
    DDObjectCollection actions;
    for (const char* name : {"m1", "bad", "m2"})
        actions.Add(method(name));
    // The bad method in the middle produces no body but does not end the list, so m2 still runs.
    // Each valid method finishes in both models before the next one starts.
    kernel->ExecuteActions(actions, context);
    EXPECT_THAT(bodies(), ElementsAre("dd:ExecuteMethodBody:m1 context=V1",
                                      "host:ExecuteMethodBody:m1 context=V1",
                                      "dd:ExecuteMethodBody:m2 context=V1",
                                      "host:ExecuteMethodBody:m2 context=V1"));

    log->clear();
    // An exception is treated differently from an invalid method: it leaves ExecuteActions at
    // once. Even the host's body of m1 is missing from the log afterwards, and neither bad nor m2
    // is reached.
    dd->onBody["m1"] = [](WorkerDBEntry&, bool&) {
        throw ComError(platform::com::E_FAIL, "DD", "method aborted");
    };
    EXPECT_THAT([&] { kernel->ExecuteActions(actions, context); },
                throwsComError(platform::com::E_FAIL));
    EXPECT_THAT(bodies(), ElementsAre("dd:ExecuteMethodBody:m1 context=V1"));
}

TEST_F(KernelMethodTest, ItemActionsRunForEveryVariableItemThatIsNotInfo) {
    using Pick = DDObjectCollection& (*)(DDVariable&);
    // Each row pairs a kernel member with the action list it must use. As only that list is
    // filled, a member reading the wrong one would run nothing and fail. The lambdas capture
    // nothing, which lets them convert to the plain function pointer Pick.
    const struct {
        const char* name;
        Pick actions;
        void (lib::CHARTKernel::*member)(const DDDataItemList&);
    } cases[] = {
        {"ExecutePreReads", [](DDVariable& v) -> DDObjectCollection& { return v.PreReadActions(); },
         &lib::CHARTKernel::ExecutePreReads},
        {"ExecutePostReads",
         [](DDVariable& v) -> DDObjectCollection& { return v.PostReadActions(); },
         &lib::CHARTKernel::ExecutePostReads},
        {"ExecutePreWrites",
         [](DDVariable& v) -> DDObjectCollection& { return v.PreWriteActions(); },
         &lib::CHARTKernel::ExecutePreWrites},
        {"ExecutePostWrites",
         [](DDVariable& v) -> DDObjectCollection& { return v.PostWriteActions(); },
         &lib::CHARTKernel::ExecutePostWrites},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        gui->traceLog->clear();
        // Builds an item whose variable carries m1 in the list under test. The action must be
        // added before SetVariable is called, so that the variable handed over already contains
        // it.
        const auto bound = [&](const char* name, bool info) {
            DDVariable variable(var(name));
            c.actions(variable).Add(method("m1"));
            DDDataItem item(var(name));
            item.SetVariable(variable);
            item.SetInfo(info);
            return item;
        };
        DDDataItemList items;
        // Of the four items, two must be passed over: this one holds a constant and has no
        // variable, and X is marked as info although it does carry an action. V1 and V2 then run
        // m1 in list order, each as its own context.
        items.Add(DDDataItem(Variant(0x82)));
        items.Add(bound("X", /*info=*/true));
        items.Add(bound("V1", false));
        items.Add(bound("V2", false));
        (kernel.get()->*c.member)(items);
        EXPECT_THAT(bodies(), ElementsAre("dd:ExecuteMethodBody:m1 context=V1",
                                          "host:ExecuteMethodBody:m1 context=V1",
                                          "dd:ExecuteMethodBody:m1 context=V2",
                                          "host:ExecuteMethodBody:m1 context=V2"));
        EXPECT_EQ(traceTexts().front(), std::string("[ IDDKernel_") + c.name);
        EXPECT_EQ(exits().back(), std::string("] IDDKernel_") + c.name + ": Exit(1)");

        log->clear();
        (kernel.get()->*c.member)(DDDataItemList{});
        EXPECT_THAT(bodies(), IsEmpty());
    }
}

// ---- relations ------------------------------------------------------------------------------

class KernelRelationTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (const char* name : {"PV", "U1", "U2", "W1", "W2", "X", "Upd"})
            addObject(DDVariableBuilder(name).build());
        DDUnitRelation unit(ur);
        unit.SetUnitVariable(var("U1"));
        unit.DependentItems().Add(var("PV"));
        addObject(unit);
        DDRefreshRelation refresh(rr);
        refresh.WatchedItems().Add(var("W1"));
        refresh.WatchedItems().Add(var("W2"));
        refresh.UpdatedItems().Add(var("Upd"));
        addObject(refresh);
        dd->relations.Add(rr);
        dd->relations.Add(ur);
        // The specifier reads useSecondUnit each time it is computed, so a test can change the
        // relation's unit variable between two runs just by setting the flag.
        dd->onUnit["UR"] = [this](IDDKernel&, DDUnitRelation& r) {
            r.SetUnitVariable(var(useSecondUnit ? "U2" : "U1"));
        };
        initialize();
    }
    // Reads PV as stored, without computing it. An empty result means that no unit relation has
    // been applied to PV since it was last reset.
    std::optional<DDObjectRef> unitOfPV() {
        return db->ReadObject(var("PV"))->MakeVariable().UnitVariable();
    }
    // Overwrites PV with a fresh entry that has no unit, so a unit seen later can only come from
    // the run under test.
    void resetPV() { db->WriteObject(DDVariableBuilder("PV").entry()); }

    const DDObjectRef ur = ref("UR", DDObjectKind::UnitRelation);
    const DDObjectRef rr = ref("RR", DDObjectKind::RefreshRelation);
    bool useSecondUnit = false;
};

TEST_F(KernelRelationTest, AUnitRelationConvertsWhenTheTriggerConcernsIt) {
    // In the third row U1 is the trigger while the new specifier already names U2. The relation
    // must still react, because U1 was its unit variable before the computation, and PV receives
    // U2. In the last row X is neither the old nor the new unit variable, so PV stays without a
    // unit.
    const struct {
        const char* row;
        std::optional<DDObjectRef> trigger;
        bool switchUnit;
        std::optional<std::string> expectedUnit;
    } cases[] = {
        {"no trigger", std::nullopt, false, "U1"},
        {"trigger is the unit variable", var("U1"), false, "U1"},
        {"trigger is the old unit variable", var("U1"), true, "U2"},
        {"unrelated trigger", var("X"), false, std::nullopt},
    };
    int changes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Each row starts from a run without a trigger, which makes U1 the known previous unit
        // variable whatever the row before had left. PV is reset only after this run, as the run
        // itself gives PV a unit.
        useSecondUnit = false;
        kernel->ExecuteUnit(ur, std::nullopt);
        resetPV();
        useSecondUnit = c.switchUnit;
        // A trigger is a counted change: the specifier computed before is out of date.
        db->WriteValue(var("W1"), Variant(++changes));
        kernel->ExecuteUnit(ur, c.trigger);
        const auto unit = unitOfPV();
        if (c.expectedUnit) {
            ASSERT_TRUE(unit);
            EXPECT_EQ(unit->Name(), *c.expectedUnit);
        } else {
            EXPECT_FALSE(unit);
        }
        // The exit is the same whether or not PV was converted, so it cannot be used to tell the
        // two cases apart; the unit has to be checked.
        EXPECT_EQ(exits().back(), "] IDDKernel_ExecuteUnit: Exit(2)");
    }
}

TEST_F(KernelRelationTest, DisabledRelationsRunNothing) {
    kernel->SetDisableRefreshRelations(true);
    kernel->SetDisableUnitRelations(true);
    log->clear();
    kernel->ExecuteRelations(var("U1"));
    EXPECT_THAT(*log, IsEmpty());
    EXPECT_EQ(exits().back(), "] IDDKernel_ExecuteRelation: Exit(2)");

    // With only unit relations enabled again, the refresh relation is still entered but leaves
    // through Exit(3) before its specifier is computed, which is why the log holds the two lines
    // for UR alone.
    kernel->SetDisableUnitRelations(false);
    resetPV();
    kernel->ExecuteRelations(var("U1"));
    EXPECT_THAT(*log, ElementsAre("dd:ComputeUnitSpecifier:UR", "host:ComputeUnitSpecifier:UR"));
    EXPECT_TRUE(traced("] IDDKernel_ExecuteRefresh: Exit(3)"));
    EXPECT_EQ(exits().back(), "] IDDKernel_ExecuteRelation: Exit(1)");
    EXPECT_EQ(unitOfPV()->Name(), "U1");
}

TEST_F(KernelRelationTest, ATriggerMetDuringTheSpecifierIsDeferredAndAppliedOnce) {
    // Upd needs a value first; otherwise finding it unavailable at the end would prove nothing.
    db->WriteValue(var("Upd"), Variant(1.0));
    db->WriteValue(var("W2"), Variant(2.0));
    // Both calls arrive while RR is being computed, so they must be put off and not start the
    // computation again, which would call this hook without end. Each leaves through Exit(1), and
    // the outer call deals with them once the specifier is ready.
    dd->onRefresh["RR"] = [this](IDDKernel& k, DDRefreshRelation&) {
        k.ExecuteRefresh(rr, var("W2"));
        k.ExecuteRefresh(rr, var("W1"));
    };
    gui->traceLog->clear();
    // X is not watched by RR, so the outer trigger alone would leave Upd untouched; the change
    // seen below has to come from a deferred trigger.
    kernel->ExecuteRefresh(rr, var("X"));

    EXPECT_FALSE(db->ReadObject(var("Upd"))->MakeVariable().Available())
        << "the deferred W2 marked the updated variable for re-reading";
    // Exits are listed in the order the calls end: the two nested ones first, the outer one last.
    // A fourth line would mean that a deferred trigger had been run as a call of its own.
    EXPECT_THAT(exits(), ElementsAre("] IDDKernel_ExecuteRefresh: Exit(1)",
                                     "] IDDKernel_ExecuteRefresh: Exit(1)",
                                     "] IDDKernel_ExecuteRefresh: Exit(2)"));
    EXPECT_FALSE(db->IsRefreshInRecursion(rr));
}

TEST_F(KernelRelationTest, AFailingSpecifierDoesNotLeaveTheRelationDeferringForEver) {
    dd->onRefresh["RR"] = [](IDDKernel&, DDRefreshRelation&) {
        throw ComError(platform::com::E_FAIL, "DD", "broken specifier");
    };
    EXPECT_THAT([&] { kernel->ExecuteRefresh(rr, var("W1")); },
                throwsComError(platform::com::E_FAIL));
    // The mark has to be lifted on the way out of an exception too. If it stayed, later triggers
    // would be taken for nested ones and merely deferred, with no outer call left to apply them.
    EXPECT_FALSE(db->IsRefreshInRecursion(rr));
}

TEST_F(KernelRelationTest, ARefreshRelationMarksItsUpdatedVariablesOnlyForAWatchedTrigger) {
    for (const auto& [trigger, marked] : {std::pair{"W2", true}, std::pair{"X", false}}) {
        SCOPED_TRACE(trigger);
        // Upd is written again for each row because the W2 row leaves it without a value, and the
        // X row must start from an available one to show that it is kept.
        db->WriteValue(var("Upd"), Variant(1.0));
        db->WriteValue(var(trigger), Variant(2.0));
        log->clear();
        kernel->ExecuteRefresh(rr, var(trigger));
        EXPECT_THAT(*log,
                    ElementsAre("dd:ComputeRefreshSpecifier:RR", "host:ComputeRefreshSpecifier:RR"))
            << "computed either way";
        EXPECT_EQ(db->ReadObject(var("Upd"))->MakeVariable().Available(), !marked);
        EXPECT_EQ(exits().back(), "] IDDKernel_ExecuteRefresh: Exit(2)");
    }
}

TEST_F(KernelRelationTest, ADeferredUnitVariableIsReadFirstWhenItHasNoValue) {
    for (const bool unitAvailable : {false, true}) {
        SCOPED_TRACE(unitAvailable ? "unit variable available" : "unit variable not available");
        useSecondUnit = false;
        // Brings the relation back to U1, so that the change to U2 below happens inside the tested
        // run in both rounds.
        kernel->ExecuteUnit(ur, std::nullopt);
        resetPV();
        if (unitAvailable)
            db->WriteValue(var("U2"), Variant(2.0));
        // While the specifier is computed the unit variable changes to U2, and U2 itself
        // arrives as a trigger of this relation.
        bool inside = false;
        // The flag lets only the first computation raise the nested trigger, so a repeated
        // computation would not defer another one.
        dd->onUnit["UR"] = [&](IDDKernel& k, DDUnitRelation& r) {
            r.SetUnitVariable(var("U2"));
            if (!inside) {
                inside = true;
                k.ExecuteUnit(ur, var("U2"));
            }
        };
        gui->traceLog->clear();
        // Writing X is a change in the database that puts the earlier specifier out of date.
        // Without it the hook might not be called and the nested trigger would never arise.
        db->WriteValue(var("X"), Variant(1.0));
        kernel->ExecuteUnit(ur, var("X"));

        const auto unit = unitOfPV();
        if (unitAvailable) {
            ASSERT_TRUE(unit);
            EXPECT_EQ(unit->Name(), "U2");
            EXPECT_FALSE(traced("[ IDDKernel_ReadVariable"));
        } else {
            EXPECT_FALSE(unit) << "nothing converted before the unit variable has a value";
            EXPECT_TRUE(traced("[ IDDKernel_ReadVariable"));
        }
        // Exit(1) belongs to the nested call that was deferred, and Exit(2), the last one, to the
        // outer call that completed the work.
        EXPECT_THAT(exits(), ::testing::Contains("] IDDKernel_ExecuteUnit: Exit(1)"));
        EXPECT_EQ(exits().back(), "] IDDKernel_ExecuteUnit: Exit(2)");
        // The hook above refers to the local variable inside, which ends with this round. The
        // fixture's hook must be put back before that, because the next round starts with
        // ExecuteUnit and would otherwise call a lambda holding a dangling reference.
        dd->onUnit["UR"] = [this](IDDKernel&, DDUnitRelation& r) {
            r.SetUnitVariable(var(useSecondUnit ? "U2" : "U1"));
        };
    }
}

TEST_F(KernelRelationTest, AFailingUnitSpecifierLeavesNoMarkAndTheNextRunWorks) {
    dd->onUnit["UR"] = [](IDDKernel&, DDUnitRelation&) {
        throw ComError(platform::com::E_FAIL, "DD", "broken specifier");
    };
    EXPECT_THAT([&] { kernel->ExecuteUnit(ur, var("U1")); }, throwsComError(platform::com::E_FAIL));
    // Two pieces of state have to be undone when the specifier throws: the relation's recursion
    // mark, and the kernel's note that it is computing an object.
    EXPECT_FALSE(db->IsUnitInRecursion(ur));
    EXPECT_FALSE(kernel->ComputingObject());

    dd->onUnit["UR"] = [](IDDKernel&, DDUnitRelation& r) { r.SetUnitVariable(var("U1")); };
    // PV is cleared between the failed and the working run, so the unit U1 found at the end is the
    // work of the second run.
    resetPV();
    kernel->ExecuteUnit(ur, var("U1"));
    EXPECT_EQ(exits().back(), "] IDDKernel_ExecuteUnit: Exit(2)");
    ASSERT_TRUE(unitOfPV());
    EXPECT_EQ(unitOfPV()->Name(), "U1");
}

} // namespace
} // namespace kerneltest
