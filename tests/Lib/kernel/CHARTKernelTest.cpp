#include "tests/Lib/kernel/KernelFixture.h"

#include "Lib/common/modDDPrintF.h"
#include "Lib/kernel/CEmptyErrorHandler.h"
#include "platform/hart/DDMenuItem.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include <gmock/gmock.h>

namespace kerneltest {
namespace {

using lib::CEmptyErrorHandler;
using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDArray;
using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDMenu;
using platform::hart::DDMenuItem;
using platform::hart::DDMethod;
using platform::hart::DDRefreshRelation;
using platform::hart::DDTransaction;
using platform::hart::DDUnitRelation;
using platform::hart::DDVariable;
using platform::hart::DDWriteAsOne;
using platform::hart::IDDKernel;
using ::testing::ElementsAre;
using testsupport::DDVariableBuilder;
using testsupport::throwsComError;

DDObjectRef ref(const std::string& name, DDObjectKind kind) {
    return {name, kind};
}

DDUnitRelation unitRelation(const std::string& name, const std::string& unit,
                            std::vector<std::string> dependents) {
    DDUnitRelation relation(ref(name, DDObjectKind::UnitRelation));
    relation.SetUnitVariable(var(unit));
    for (const auto& dependent : dependents)
        relation.DependentItems().Add(var(dependent));
    return relation;
}

DDRefreshRelation refreshRelation(const std::string& name, std::vector<std::string> watched,
                                  std::vector<std::string> updated) {
    DDRefreshRelation relation(ref(name, DDObjectKind::RefreshRelation));
    for (const auto& w : watched)
        relation.WatchedItems().Add(var(w));
    for (const auto& u : updated)
        relation.UpdatedItems().Add(var(u));
    return relation;
}

// ---- set-up ---------------------------------------------------------------------------------

TEST_F(KernelTest, InitializeDBRunsBothModelsInOrderThenTheUnitRelationsSilenced) {
    addObject(DDVariableBuilder("PV").available().build());
    addObject(DDVariableBuilder("PV_Unit", platform::hart::ddvTEnumerated).available().build());
    addObject(unitRelation("UR", "PV_Unit", {"PV"}));
    addObject(refreshRelation("RR", {"PV_Unit"}, {"PV"}));
    dd->relations.Add(ref("RR", DDObjectKind::RefreshRelation));
    dd->relations.Add(ref("UR", DDObjectKind::UnitRelation));
    dd->commands.Add(ref("read_pv", DDObjectKind::Command));
    const auto userHandler = std::make_shared<CEmptyErrorHandler>();
    gui->SetErrorHandler(userHandler);
    bool silencedDuringUnits = false;
    bool recursionModeDuringUnits = false;
    dd->onUnit["UR"] = [&](IDDKernel&, DDUnitRelation&) {
        silencedDuringUnits = gui->ErrorHandler() != userHandler &&
                              std::dynamic_pointer_cast<CEmptyErrorHandler>(gui->ErrorHandler());
        recursionModeDuringUnits = kernel->RecursionMode();
    };

    initialize();

    const std::vector<std::string> order = {"InitVariables",    "InitCommands",   "InitMenus",
                                            "InitEditDisplays", "InitMethods",    "InitRelations",
                                            "InitArrays",       "InitCollections"};
    std::vector<std::string> expected;
    for (const char* prefix : {"dd:", "host:"})
        for (const auto& member : order)
            expected.push_back(prefix + member);
    expected.push_back("dd:ComputeUnitSpecifier:UR");
    expected.push_back("host:ComputeUnitSpecifier:UR");
    ASSERT_GE(log->size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log->begin(), log->begin() + expected.size()), expected);
    EXPECT_EQ(dd->computeCount.count("RR"), 0u) << "only UNIT relations run at start-up";
    EXPECT_TRUE(silencedDuringUnits);
    EXPECT_TRUE(recursionModeDuringUnits);
    EXPECT_EQ(gui->ErrorHandler(), userHandler);
    EXPECT_FALSE(kernel->RecursionMode());
    EXPECT_EQ(kernel->DataModel(), dd);
    EXPECT_EQ(kernel->RelationList().Count(), 2);
    EXPECT_EQ(kernel->Commands()->Count(), 1);
    for (const char* name : {"PV", "PV_Unit"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(db->ReadObject(var(name))->MakeVariable().Available());
    }
}

TEST_F(KernelTest, InitializeDBWithAnUnknownClassRaisesAndKeepsTheModel) {
    kernel->SetDataModel(host);
    EXPECT_THAT([&] { kernel->InitializeDB("KernelTest.NoSuchModel"); },
                throwsComError(platform::com::kCannotCreateObject));
    EXPECT_EQ(kernel->DataModel(), host);
}

TEST_F(KernelTest, AFailingUnitRelationAtStartUpRestoresHandlerModeAndRelationFlag) {
    addObject(DDVariableBuilder("PV").build());
    addObject(unitRelation("UR", "PV_Unit", {"PV"}));
    dd->relations.Add(ref("UR", DDObjectKind::UnitRelation));
    dd->onUnit["UR"] = [](IDDKernel&, DDUnitRelation&) {
        throw ComError(platform::com::E_FAIL, "DD", "broken specifier");
    };
    const auto userHandler = std::make_shared<CEmptyErrorHandler>();
    gui->SetErrorHandler(userHandler);

    EXPECT_THAT([&] { initialize(); }, throwsComError(platform::com::E_FAIL));
    EXPECT_EQ(gui->ErrorHandler(), userHandler);
    EXPECT_FALSE(kernel->RecursionMode());
    EXPECT_FALSE(db->IsUnitInRecursion(ref("UR", DDObjectKind::UnitRelation)));
}

TEST_F(KernelTest, SettingsStoreTheirValuesAndArrayCommandsNeverStayEmpty) {
    kernel->SetArrayCommands(nullptr);
    ASSERT_NE(kernel->ArrayCommands(), nullptr);
    EXPECT_EQ(kernel->ArrayCommands()->count(), 0);

    kernel->SetDetectConditionalObjects(true);
    EXPECT_TRUE(db->RelationTracking());
    kernel->SetDetectConditionalObjects(false);
    EXPECT_FALSE(db->RelationTracking());
}

TEST_F(KernelTest, CommandsIsACopy) {
    dd->commands.Add(ref("read_pv", DDObjectKind::Command));
    initialize();
    auto copy = kernel->Commands();
    copy->Add(ref("other", DDObjectKind::Command));
    copy->Remove(1);
    EXPECT_EQ(kernel->Commands()->Count(), 1);
    EXPECT_EQ(kernel->Commands()->Item(1).Name(), "read_pv");
}

TEST_F(KernelTest, VariableDefinitionsAreFetchedOnce) {
    addObject(DDVariableBuilder("PV").build());
    addObject(DDVariableBuilder("SV").build());
    initialize();
    EXPECT_EQ(kernel->VariableDefinitions().count(), 2);
    db->AddObject(DDVariableBuilder("TV").entry());
    EXPECT_EQ(kernel->VariableDefinitions().count(), 2);
}

// ---- resolution and the attribute cache -----------------------------------------------------

TEST_F(KernelTest, GetVariableComputesOnceThenAnswersFromTheCache) {
    addObject(DDVariableBuilder("PV").build());
    dd->onVariable["PV"] = [](IDDKernel&, DDVariable& v) { v.SetLabel("Pressure"); };
    initialize();
    log->clear();
    gui->traceLog->clear();

    const auto first = kernel->GetVariable(var("PV"));
    const auto second = kernel->GetVariable(var("PV"));

    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Label(), "Pressure");
    EXPECT_EQ(second->Label(), "Pressure");
    EXPECT_THAT(*log, ElementsAre("dd:ComputeVarAttrs:PV", "host:ComputeVarAttrs:PV"));
    EXPECT_THAT(exits(), ElementsAre("] IDDKernel_GetVariable: Exit(2)",
                                     "] IDDKernel_GetVariable: Exit(1)"));
    const auto texts = traceTexts();
    EXPECT_EQ(texts.front(), "[ IDDKernel_GetVariable");
    EXPECT_EQ(texts[1].rfind("> Def: PV", 0), 0u);
    EXPECT_EQ(texts[2], "");
    EXPECT_TRUE(traced("VARIABLE PV calculated"));
    EXPECT_THAT(gui->shownObjects, ElementsAre("PV"));
    EXPECT_EQ(kernel->CalculateVariableType(var("PV"))->Label(), "Pressure");
    EXPECT_TRUE(kernel->GetVariableValidity(var("PV")));
}

TEST_F(KernelTest, ACountedChangeRecomputesAllButStaticObjects) {
    addObject(DDVariableBuilder("PV").build());
    addObject(DDVariableBuilder("Cond").build());
    addObject(DDVariableBuilder("Other").build());
    addObject(DDArray(ref("arr", DDObjectKind::Array)));
    dd->onVariable["Cond"] = [](IDDKernel& k, DDVariable&) {
        k.GetArray(ref("arr", DDObjectKind::Array));
    };
    initialize();
    kernel->SetAutoDetectStaticObjects(true);

    const auto change = [&] { db->WriteValue(var("Other"), Variant(1.5)); };
    kernel->GetVariable(var("PV"));
    kernel->GetVariable(var("Cond"));
    change();
    kernel->GetVariable(var("PV"));
    kernel->GetVariable(var("Cond"));

    EXPECT_EQ(dd->computeCount["PV"], 1) << "computed without dynamic access: static";
    EXPECT_EQ(dd->computeCount["Cond"], 2) << "asked for an array: never static";
    EXPECT_TRUE(db->IsStaticObject(var("PV")));
    EXPECT_FALSE(db->IsStaticObject(var("Cond")));

    kernel->SetAutoDetectStaticObjects(false);
    kernel->GetVariable(var("Other"));
    change();
    kernel->GetVariable(var("Other"));
    EXPECT_EQ(dd->computeCount["Other"], 2);
}

TEST_F(KernelTest, AnObjectIsComputedAgainOnlyWhenWhatItsComputationReadChanged) {
    for (const char* name : {"Sel", "Other", "Dep", "Unread"})
        addObject(DDVariableBuilder(name).value(Variant(1)).build());
    addObject(DDVariableBuilder("Asks").build());
    addObject(DDArray(ref("arr", DDObjectKind::Array)));
    // Dep reads Sel only through the array, whose attributes are current when Dep asks.
    dd->onArray["arr"] = [](IDDKernel& k, DDArray&) { k.ReadVariable(var("Sel")); };
    dd->onVariable["Dep"] = [](IDDKernel& k, DDVariable&) {
        k.GetArray(ref("arr", DDObjectKind::Array));
    };
    // A variable not read yet would be read from the device: no record stands in for that.
    dd->onVariable["Asks"] = [](IDDKernel& k, DDVariable&) { k.ReadVariable(var("Unread")); };
    initialize();
    db->WriteValue(var("Sel"), Variant(1)); // available from now on, as after a device read
    kernel->GetArray(ref("arr", DDObjectKind::Array));
    const auto ask = [&] {
        kernel->GetVariable(var("Dep"));
        kernel->GetVariable(var("Asks"));
        return std::vector<int>{dd->computeCount["Dep"], dd->computeCount["arr"],
                                dd->computeCount["Asks"]};
    };
    ASSERT_EQ(ask(), (std::vector<int>{1, 1, 1}));

    db->WriteValue(var("Other"), Variant(2));
    EXPECT_EQ(ask(), (std::vector<int>{1, 1, 2})) << "a value nothing read changed";
    db->WriteValue(var("Sel"), Variant(2));
    EXPECT_EQ(ask(), (std::vector<int>{2, 2, 3})) << "read by the array Dep asked for";
    db->WriteValue(var("Sel"), Variant(2));
    EXPECT_EQ(ask(), (std::vector<int>{3, 3, 4})) << "written again: a counted change";
    db->SetVariableAvailable(var("Sel"), false);
    db->WriteValue(var("Other"), Variant(3));
    EXPECT_EQ(ask(), (std::vector<int>{4, 4, 5})) << "no longer available";
    EXPECT_TRUE(db->ReadObject(var("Dep"))->AttributesAvailable());
}

TEST_F(KernelTest, AVariableThatAsksForItselfIsComputedTwiceThenReportedAsCyclic) {
    addObject(DDVariableBuilder("Loop").build());
    std::vector<bool> recursionModes;
    dd->onVariable["Loop"] = [&](IDDKernel& k, DDVariable& v) {
        recursionModes.push_back(kernel->RecursionMode());
        const auto level = recursionModes.size();
        const auto inner = k.GetVariable(var("Loop"));
        v.SetLabel("level " + std::to_string(level));
        EXPECT_TRUE(inner.has_value());
    };
    initialize();
    gui->traceLog->clear();

    const auto result = kernel->GetVariable(var("Loop"));

    ASSERT_TRUE(result);
    EXPECT_EQ(result->Label(), "level 1");
    EXPECT_THAT(recursionModes, ElementsAre(false, true));
    ASSERT_EQ(gui->objectErrors.size(), 1u);
    EXPECT_EQ(gui->objectErrors[0], (testsupport::RecordingGuiBridge::ObjectErrorCall{"Loop", -1}));
    EXPECT_FALSE(kernel->RecursionMode());
    EXPECT_FALSE(db->IsVariableInRecursion(var("Loop")));
    EXPECT_THAT(exits(),
                ElementsAre("] IDDKernel_GetVariable: Exit(3)", "] IDDKernel_GetVariable: Exit(2)",
                            "] IDDKernel_GetVariable: Exit(2)"));
}

TEST_F(KernelTest, ACommandThatAsksForItselfIsReportedAndAnsweredUncomputed) {
    addObject(DDCommand(ref("cmd", DDObjectKind::Command)));
    std::optional<DDCommand> inner;
    dd->onCommand["cmd"] = [&](IDDKernel& k, DDCommand& c) {
        inner = k.GetCommand(ref("cmd", DDObjectKind::Command));
        c.SetNumber(3);
    };
    initialize();

    const auto outer = kernel->GetCommand(ref("cmd", DDObjectKind::Command));

    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->Number(), 3);
    EXPECT_EQ(inner->Number(), 0) << "the inner answer is the uncomputed command";
    EXPECT_EQ(gui->objectErrors,
              (std::vector<testsupport::RecordingGuiBridge::ObjectErrorCall>{{"cmd", -2}}));
    EXPECT_FALSE(db->IsCommandInRecursion(ref("cmd", DDObjectKind::Command)));
}

TEST_F(KernelTest, GetSafeCommandAnswersNothingForCyclesAndFailuresAndTellsTheEnclosingCall) {
    for (const char* name : {"plain", "self", "outer", "inner", "failing"})
        addObject(DDCommand(ref(name, DDObjectKind::Command)));
    const auto cmd = [](const char* name) { return ref(name, DDObjectKind::Command); };
    dd->onCommand["self"] = [&](IDDKernel& k, DDCommand&) { k.GetCommand(cmd("self")); };
    std::optional<DDCommand> innerAnswer = DDCommand();
    dd->onCommand["outer"] = [&](IDDKernel& k, DDCommand&) {
        innerAnswer = k.GetSafeCommand(cmd("inner"));
    };
    dd->onCommand["inner"] = [&](IDDKernel& k, DDCommand&) { k.GetCommand(cmd("inner")); };
    dd->onCommand["failing"] = [](IDDKernel&, DDCommand&) {
        throw ComError(platform::com::E_FAIL, "DD", "broken");
    };
    initialize();
    const auto userHandler = std::make_shared<CEmptyErrorHandler>();
    gui->SetErrorHandler(userHandler);

    EXPECT_TRUE(kernel->GetSafeCommand(cmd("plain")).has_value());
    EXPECT_FALSE(kernel->GetSafeCommand(cmd("unknown")).has_value());
    EXPECT_FALSE(kernel->GetSafeCommand(cmd("failing")).has_value());
    EXPECT_FALSE(db->IsCommandInRecursion(cmd("failing")));
    EXPECT_FALSE(userHandler->CriticalErrors());

    EXPECT_FALSE(kernel->GetSafeCommand(cmd("self")).has_value());
    EXPECT_TRUE(userHandler->CriticalErrors()) << "the cycle reaches the held handler";
    userHandler->SetCriticalErrors(false);

    EXPECT_FALSE(kernel->GetSafeCommand(cmd("outer")).has_value());
    EXPECT_FALSE(innerAnswer.has_value());
    EXPECT_EQ(gui->ErrorHandler(), userHandler);
}

TEST_F(KernelTest, AFailingComputationRaisesAndLeavesNoMarkBehind) {
    addObject(DDVariableBuilder("Bad").build());
    addObject(DDVariableBuilder("Outer").build());
    bool fail = true;
    dd->onVariable["Bad"] = [&](IDDKernel&, DDVariable&) {
        if (fail)
            throw ComError(platform::com::E_FAIL, "DD", "broken");
    };
    std::optional<DDObjectRef> computingDuringOuter;
    dd->onVariable["Outer"] = [&](IDDKernel& k, DDVariable&) {
        EXPECT_THAT([&] { k.GetVariable(var("Bad")); }, throwsComError(platform::com::E_FAIL));
        computingDuringOuter = kernel->ComputingObject();
    };
    initialize();

    kernel->GetVariable(var("Outer"));
    EXPECT_EQ(computingDuringOuter, var("Outer")) << "the outer computation is current again";
    EXPECT_FALSE(kernel->ComputingObject().has_value());
    EXPECT_FALSE(db->IsVariableInRecursion(var("Bad")));

    fail = false;
    EXPECT_TRUE(kernel->GetVariable(var("Bad")).has_value());
    EXPECT_EQ(dd->computeCount["Bad"], 2);
}

TEST_F(KernelTest, AnObjectTheModelsAnswerAsNoneIsNoneAndNotCached) {
    addObject(DDVariableBuilder("Gone").build());
    dd->answerNone.insert("Gone");
    initialize();
    log->clear();
    gui->traceLog->clear();

    EXPECT_FALSE(kernel->GetVariable(var("Gone")).has_value());
    EXPECT_FALSE(kernel->GetVariable(var("Gone")).has_value());
    EXPECT_THAT(*log, ElementsAre("dd:ComputeVarAttrs:Gone", "dd:ComputeVarAttrs:Gone"));
    EXPECT_TRUE(traced("<Result = Nothing "));
    EXPECT_FALSE(db->IsVariableInRecursion(var("Gone")));
    EXPECT_FALSE(kernel->GetVariableValidity(var("Gone")));
}

TEST_F(KernelTest, AnUnknownNameRaises) {
    initialize();
    EXPECT_THAT([&] { kernel->GetVariable(var("nowhere")); },
                throwsComError(platform::com::E_INVALIDARG));
    EXPECT_THAT([&] { kernel->GetMenu(ref("nowhere", DDObjectKind::Menu)); },
                throwsComError(platform::com::E_INVALIDARG));
}

TEST_F(KernelTest, AVariableTakesItsUnitTextAndAvailabilityFromItsUnitVariable) {
    addObject(DDVariableBuilder("PV").unitVariable("PV_Unit").build());
    addObject(DDVariableBuilder("PV_Unit", platform::hart::ddvTEnumerated)
                  .enumItem(7, "bar")
                  .enumItem(8, "psi")
                  .value(Variant(7))
                  .build());
    initialize();

    db->WriteValue(var("PV"), Variant(1.5));
    db->SetVariableAvailable(var("PV_Unit"), false);
    const auto pv = kernel->GetVariable(var("PV"));
    ASSERT_TRUE(pv);
    EXPECT_FALSE(pv->Available()) << "a value without a known unit is no value";
    EXPECT_EQ(pv->UnitText(), lib::VariableDisplayText(*kernel->GetVariable(var("PV_Unit"))));

    db->WriteValue(var("PV_Unit"), Variant(8));
    db->WriteValue(var("PV"), Variant(2.5));
    const auto again = kernel->GetVariable(var("PV"));
    EXPECT_TRUE(again->Available());
    EXPECT_EQ(again->UnitText(), "psi");
}

TEST_F(KernelTest, TwoVariablesThatAreEachOthersUnitEndInsteadOfLoopingForEver) {
    addObject(DDVariableBuilder("A").unitVariable("B").build());
    addObject(DDVariableBuilder("B").unitVariable("A").build());
    initialize();
    EXPECT_TRUE(kernel->GetVariable(var("A")).has_value());
    EXPECT_FALSE(kernel->RecursionMode());
}

TEST_F(KernelTest, GetCommandGivesReplyItemsOfInfoRequestVariablesTheInfoQualifier) {
    DDCommand command(ref("cmd", DDObjectKind::Command));
    DDTransaction transaction(0);
    DDDataItem index(var("idx"));
    index.SetInfo(true);
    transaction.RequestItems().Add(index);
    transaction.ReplyItems().Add(DDDataItem(var("idx")));
    transaction.ReplyItems().Add(DDDataItem(var("PV")));
    command.Transactions().Add(transaction);
    addObject(command);
    initialize();

    const auto computed = kernel->GetCommand(ref("cmd", DDObjectKind::Command));
    const auto& reply = computed->Transactions().ItemByNumber(0)->ReplyItems();
    EXPECT_TRUE(reply.Item(1).Info());
    EXPECT_FALSE(reply.Item(2).Info());
}

TEST_F(KernelTest, MenusAreReadOnlyWhileTheDataSetIsLockedOrTheUserHasNoLevel) {
    DDMenu menu(ref("M", DDObjectKind::Menu));
    menu.Items().Add(DDMenuItem(var("PV")));
    menu.Items().Add(DDMenuItem(var("SV")));
    addObject(menu);
    addObject(DDVariableBuilder("__TSY__DATASETLOCKSTATE", platform::hart::ddvTInteger).build());
    addObject(DDVariableBuilder("__TSY__FDTUserLevel", platform::hart::ddvTInteger).build());
    initialize();

    const struct {
        int lock;
        int level;
        bool readOnly;
    } cases[] = {{0, 1, false}, {1, 1, true}, {1, 0, true}, {0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.lock << " level " << c.level);
        // A fresh menu for every row: the rule only ever sets the qualifier.
        db->WriteObject(menu.Entry());
        db->WriteValue(var("__TSY__DATASETLOCKSTATE"), Variant(c.lock));
        db->WriteValue(var("__TSY__FDTUserLevel"), Variant(c.level));
        for (int call = 0; call < 2; ++call) {
            const auto shown = kernel->GetMenu(ref("M", DDObjectKind::Menu));
            for (const auto& item : shown->Items())
                EXPECT_EQ(item.IsReadOnly(), c.readOnly);
        }
    }
}

TEST_F(KernelTest, MethodsAreShownOrHiddenAndWriteAsOneStartsUnchecked) {
    addObject(DDMethod(ref("good", DDObjectKind::Method)));
    addObject(DDMethod(ref("bad", DDObjectKind::Method)));
    DDWriteAsOne writeAsOne(ref("wao", DDObjectKind::WriteAsOne));
    writeAsOne.SetAllChecked(true);
    addObject(writeAsOne);
    dd->onMethod["bad"] = [](IDDKernel&, DDMethod& m) { m.SetValid(false); };
    initialize();

    EXPECT_TRUE(kernel->GetMethodValidity(ref("good", DDObjectKind::Method)));
    EXPECT_FALSE(kernel->GetMethodValidity(ref("bad", DDObjectKind::Method)));
    EXPECT_THAT(gui->shownObjects, ElementsAre("good"));
    EXPECT_THAT(gui->hiddenObjects, ElementsAre("bad"));
    EXPECT_FALSE(kernel->GetWriteAsOne(ref("wao", DDObjectKind::WriteAsOne))->AllChecked());
}

TEST_F(KernelTest, ArraysAndCollectionsCountAsDynamicAccessAndAreRecordedAgainstTheComputation) {
    addObject(DDArray(ref("arr", DDObjectKind::Array)));
    addObject(DDVariableBuilder("Cond").build());
    dd->onVariable["Cond"] = [](IDDKernel& k, DDVariable&) {
        k.GetArray(ref("arr", DDObjectKind::Array));
    };
    initialize();

    kernel->SetDynamicAccessCount(lib::CHARTKernel::kMaxDynamicAccessCount);
    kernel->GetArray(ref("arr", DDObjectKind::Array));
    EXPECT_EQ(kernel->DynamicAccessCount(), lib::CHARTKernel::kMaxDynamicAccessCount + 1);
    kernel->GetArray(ref("arr", DDObjectKind::Array));
    EXPECT_EQ(kernel->DynamicAccessCount(), 0);

    kernel->SetDetectConditionalObjects(true);
    kernel->GetVariable(var("Cond"));
    EXPECT_TRUE(db->IsDependent(var("Cond"), ref("arr", DDObjectKind::Array)));
}

TEST_F(KernelTest, StaticRelationsLeaveTheListAndAreIndexedOncePerSource) {
    addObject(DDVariableBuilder("A").build());
    addObject(DDVariableBuilder("B").build());
    addObject(DDVariableBuilder("U").build());
    addObject(refreshRelation("RR", {"A", "A", "B"}, {"U"}));
    const auto rr = ref("RR", DDObjectKind::RefreshRelation);
    dd->relations.Add(rr);
    dd->relations.Add(rr);
    initialize();

    kernel->SetAutoDetectStaticObjects(true);
    kernel->ExecuteRefresh(rr, var("B"));
    EXPECT_EQ(kernel->RelationList().Count(), 2) << "without the optimisation the list stays";
    EXPECT_EQ(kernel->StaticRelations().count(), 0);

    // Taken off the static list, the relation is recorded again, now with the optimisation on.
    db->StaticObjectsList()->clear();
    kernel->SetOptimizeStaticRelations(true);
    kernel->ExecuteRefresh(rr, var("B"));
    EXPECT_EQ(kernel->RelationList().Count(), 0);
    ASSERT_NE(kernel->StaticRelations().find("A"), nullptr);
    EXPECT_EQ(kernel->StaticRelations().find("A")->Count(), 1);
    EXPECT_EQ(kernel->StaticRelations().find("B")->Count(), 1);
}

TEST_F(KernelTest, NestedMembersOpenNestedTraceEntries) {
    addObject(DDVariableBuilder("PV").build());
    initialize();
    gui->traceLog->clear();
    kernel->CalculateVariableType(var("PV"));
    std::vector<std::string> stack;
    for (const auto& call : *gui->traceLog)
        if (call.member == "AddStack" || call.member == "ReleaseStack")
            stack.push_back(call.text);
    EXPECT_THAT(stack, ElementsAre("[ IDDKernel_CalculateVariableType", "[ IDDKernel_GetVariable",
                                   "] IDDKernel_GetVariable: Exit(2)",
                                   "] IDDKernel_CalculateVariableType: Exit(1)"));
}

} // namespace
} // namespace kerneltest

namespace kerneltest {
namespace {

// Each value a device returns runs the relations: those it cannot concern must stay cheap.
TEST_F(KernelTest, ExecuteRelationsRunsOnlyTheRelationsTheChangedVariableConcerns) {
    for (const char* name : {"PV", "A", "B", "X", "U1", "U2"})
        addObject(DDVariableBuilder(name).available().build());
    addObject(unitRelation("UR", "U1", {"PV"}));
    addObject(refreshRelation("RR", {"A"}, {"B"}));
    dd->relations.Add(ref("RR", DDObjectKind::RefreshRelation));
    dd->relations.Add(ref("UR", DDObjectKind::UnitRelation));
    // The unit variable the relation selects follows the value of X.
    dd->onUnit["UR"] = [](IDDKernel& k, DDUnitRelation& relation) {
        const auto x = k.GetVariable(var("X"));
        relation.SetUnitVariable(var(x && x->Value() == Variant(2) ? "U2" : "U1"));
    };
    initialize();
    kernel->ExecuteRelations(var("X")); // the first run computes both specifiers
    const auto runs = [&](const DDObjectRef& trigger) {
        gui->traceLog->clear();
        kernel->ExecuteRelations(trigger);
        std::vector<std::string> entered;
        for (const auto& call : *gui->traceLog)
            if (call.member == "AddStack" && (call.text == "[ IDDKernel_ExecuteRefresh" ||
                                              call.text == "[ IDDKernel_ExecuteUnit"))
                entered.push_back(call.text.substr(2));
        return entered;
    };
    const auto pvUnit = [&] {
        const auto unit = db->ReadObject(var("PV"))->MakeVariable().UnitVariable();
        return unit ? unit->Name() : std::string();
    };

    EXPECT_THAT(runs(var("X")), ElementsAre()) << "nothing changed, nothing watches X";
    EXPECT_THAT(runs(var("A")), ElementsAre("IDDKernel_ExecuteRefresh"));
    EXPECT_FALSE(db->ReadObject(var("B"))->MakeVariable().Available()) << "B is read again";
    EXPECT_THAT(runs(var("U1")), ElementsAre("IDDKernel_ExecuteUnit"));
    EXPECT_EQ(pvUnit(), "U1");

    // Stored as a device reply stores it.
    const auto storeX = [&](int value) {
        auto entry = *db->ReadObject(var("X"));
        entry.MakeVariable().SetValue(Variant(value));
        db->WriteObject(entry);
    };
    // A changed value makes the specifier that read it compute again (the refresh relation's
    // never read X); the new unit converts on its read.
    storeX(2);
    EXPECT_THAT(runs(var("X")), ElementsAre("IDDKernel_ExecuteUnit"));
    EXPECT_EQ(pvUnit(), "U1");
    EXPECT_THAT(runs(var("U1")), ElementsAre());
    EXPECT_THAT(runs(var("U2")), ElementsAre("IDDKernel_ExecuteUnit"));
    EXPECT_EQ(pvUnit(), "U2");

    // The same value written again changes nothing the relation could select from.
    storeX(2);
    EXPECT_THAT(runs(var("X")), ElementsAre());
    EXPECT_THAT(runs(var("A")), ElementsAre("IDDKernel_ExecuteRefresh"));
}

} // namespace
} // namespace kerneltest
