/*
 * Checks the entry that wraps one object of any kind together with its stamps and availability
 * flag. Typed views give access to the object and raise an error when the kind differs or the
 * entry is empty. The copy tests change one side through such a view and read the other, down to
 * nested lists and menu items. Further tests cover taking over another entry's contents, equality
 * that ignores stamps, and access without knowing the kind. The last one shows the contrast: an
 * object put in a Variant is shared, not copied.
 */
#include "platform/hart/WorkerDBEntry.h"

#include "platform/hart/DDArray.h"
#include "platform/hart/DDCollection.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDRefreshRelation.h"
#include "platform/hart/DDUnitRelation.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/DDWriteAsOne.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace platform::hart;
using platform::com::E_POINTER;
using platform::com::kTypeMismatch;
using platform::com::Variant;
using testsupport::throwsComError;

DDObjectRef ref(const char* name, DDObjectKind kind) {
    return DDObjectRef(name, kind);
}

// One entry of every kind, in the order of DDObjectKind.
std::vector<WorkerDBEntry> oneEntryOfEachKind() {
    // The objects are temporaries that are gone when the function returns, so an entry must keep
    // its object usable by itself. A new kind has to be inserted at the index equal to its
    // enumeration value.
    return {
        DDVariable(ref("v", DDObjectKind::Variable)).Entry(),
        DDCommand(ref("c", DDObjectKind::Command)).Entry(),
        DDMenu(ref("m", DDObjectKind::Menu)).Entry(),
        DDEditDisplay(ref("e", DDObjectKind::EditDisplay)).Entry(),
        DDMethod(ref("f", DDObjectKind::Method)).Entry(),
        DDRefreshRelation(ref("r", DDObjectKind::RefreshRelation)).Entry(),
        DDUnitRelation(ref("u", DDObjectKind::UnitRelation)).Entry(),
        DDWriteAsOne(ref("w", DDObjectKind::WriteAsOne)).Entry(),
        DDArray(ref("a", DDObjectKind::Array)).Entry(),
        DDCollection(ref("k", DDObjectKind::Collection)).Entry(),
    };
}

TEST(WorkerDBEntry, TypedViewAnswersOnlyItsOwnKindAndRaisesTypeMismatchOtherwise) {
    // The order matches oneEntryOfEachKind, so that equal indexes mean that view and entry fit
    // together. A kind added there needs its view at the same index here.
    const std::vector<std::function<void(WorkerDBEntry&)>> views = {
        [](WorkerDBEntry& e) { e.MakeVariable(); },
        [](WorkerDBEntry& e) { e.MakeCommand(); },
        [](WorkerDBEntry& e) { e.MakeMenu(); },
        [](WorkerDBEntry& e) { e.MakeEditDisplay(); },
        [](WorkerDBEntry& e) { e.MakeMethod(); },
        [](WorkerDBEntry& e) { e.MakeRefreshRelation(); },
        [](WorkerDBEntry& e) { e.MakeUnitRelation(); },
        [](WorkerDBEntry& e) { e.MakeWriteAsOne(); },
        [](WorkerDBEntry& e) { e.MakeArray(); },
        [](WorkerDBEntry& e) { e.MakeCollection(); },
    };
    auto entries = oneEntryOfEachKind();
    // Tries all 10 x 10 pairs. Entry 2, the menu, accepts view 2, MakeMenu, and has to raise a
    // type mismatch for the other nine.
    for (std::size_t kind = 0; kind < entries.size(); ++kind) {
        for (std::size_t view = 0; view < views.size(); ++view) {
            SCOPED_TRACE(testing::Message() << "entry kind " << kind << ", view " << view);
            auto call = [&] { views[view](entries[kind]); };
            if (kind == view)
                EXPECT_NO_THROW(call());
            else
                EXPECT_THAT(call, throwsComError(kTypeMismatch));
        }
        // Ties the index to the enumeration: if the entries were listed in another order than
        // DDObjectKind, this would fail.
        EXPECT_EQ(static_cast<std::size_t>(entries[kind].ObjectDefinition().Kind()), kind);
    }
}

TEST(WorkerDBEntry, EmptyEntryHasUnsetDefinitionAndNoObject) {
    WorkerDBEntry empty;
    EXPECT_FALSE(empty.HasObject());
    EXPECT_EQ(empty.ObjectDefinition().Kind(), DDObjectKind::Unset);
    // An empty entry raises E_POINTER rather than a type mismatch, so callers can tell a missing
    // object from one of the wrong kind.
    EXPECT_THAT([&] { empty.MakeVariable(); }, throwsComError(E_POINTER));
    EXPECT_THAT([&] { empty.UntypedObject(); }, throwsComError(E_POINTER));
    EXPECT_TRUE(empty.Equals(WorkerDBEntry()));
    EXPECT_FALSE(empty.Equals(oneEntryOfEachKind()[0]));
}

TEST(WorkerDBEntry, CopyIsIndependentOfTheOriginal) {
    const auto original =
        testsupport::DDVariableBuilder("PV_Unit", ddvTEnumerated).value(Variant(1)).entry();

    // The changes below go through references into the copy and reach plain values as well as the
    // enumeration list and the action list. A copy that shared either list with its source would
    // show the additions there.
    auto copy = original.GetCopy();
    auto& variable = copy.MakeVariable();
    variable.SetValue(Variant(0));
    variable.TypeInfo().EnumList()->Add(2, "Extra");
    variable.PreEditActions().Add(ref("check_unit", DDObjectKind::Method));
    variable.SetLabel("Unit of the PV");
    variable.SetHelp("Shown in the views");

    const auto& kept = original.MakeVariable();
    EXPECT_EQ(kept.Label(), "PV_Unit");
    EXPECT_EQ(kept.Help(), "");
    EXPECT_EQ(variable.Label(), "Unit of the PV");
    EXPECT_EQ(kept.Value(), Variant(1));
    // The enumeration keeps its two entries although a third was added through the copy. EnumList
    // is reached through a pointer, so copying that pointer alone would not be enough.
    EXPECT_EQ(kept.TypeInfo().EnumList()->Count(), 2);
    EXPECT_EQ(kept.PreEditActions().Count(), 0);
    EXPECT_FALSE(copy.Equals(original));
}

TEST(WorkerDBEntry, MenuItemEntriesAreCopiedWithTheMenu) {
    DDMenu menu(ref("root_menu", DDObjectKind::Menu));
    DDMenuItem item(ref("PV", DDObjectKind::Variable));
    item.SetEntry(testsupport::DDVariableBuilder("PV").value(Variant(1.0)).entry());
    menu.Items().Add(item);
    const auto original = menu.Entry();

    // Plain copying is used here instead of GetCopy, and it has to be just as deep: from the entry
    // to the menu, its items, their entries and the variable inside.
    auto copy = original;
    copy.MakeMenu().Items().Item(1).Entry()->MakeVariable().SetValue(Variant(2.0));

    EXPECT_EQ(original.MakeMenu().Items().Item(1).Entry()->MakeVariable().Value(), Variant(1.0));
}

TEST(WorkerDBEntry, TakeOverTakesObjectAndBookkeeping) {
    auto stored = testsupport::DDVariableBuilder("PV").value(Variant(1.0)).entry();
    auto copy = stored.GetCopy();
    copy.MakeVariable().SetValue(Variant(5.0));
    copy.SetAttributesStamp(7);
    copy.SetValueStamp(8);
    copy.SetAttributesAvailable(true);

    // The object and the bookkeeping move together. If the value 5.0 arrived without the stamps 7
    // and 8, the stored entry would describe its new contents with old stamps.
    stored.TakeOver(copy);

    EXPECT_EQ(stored.MakeVariable().Value(), Variant(5.0));
    EXPECT_EQ(stored.AttributesStamp(), 7);
    EXPECT_EQ(stored.ValueStamp(), 8);
    EXPECT_TRUE(stored.AttributesAvailable());
}

TEST(WorkerDBEntry, EqualityComparesObjectsNotStamps) {
    auto a = testsupport::DDVariableBuilder("PV").entry();
    auto b = a.GetCopy();
    // A stamp says something about the entry, not about the object, so a difference in it leaves
    // the two equal.
    b.SetAttributesStamp(99);
    EXPECT_TRUE(a.Equals(b));

    // The mark for writing belongs to the variable itself, so it does count as a difference.
    b.MakeVariable().SetToBeWritten(true);
    EXPECT_FALSE(a.Equals(b));

    // Same name, different kind of object: never equal.
    EXPECT_FALSE(DDMethod(ref("x", DDObjectKind::Method))
                     .Entry()
                     .Equals(DDMenu(ref("x", DDObjectKind::Menu)).Entry()));
}

TEST(WorkerDBEntry, UntypedObjectGivesLabelOfAnyKind) {
    DDMethod method(ref("reset", DDObjectKind::Method));
    method.SetLabel("Reset|de|Zuruecksetzen");
    const auto entry = method.Entry();
    // The label comes back whole, with its language part still in it; nothing is selected or cut
    // off at this level.
    EXPECT_EQ(entry.UntypedObject().Label(), "Reset|de|Zuruecksetzen");
    EXPECT_EQ(entry.UntypedObject().ObjectKind(), DDObjectKind::Method);
}

TEST(WorkerDBEntry, ObjectTravelsInAVariantByReference) {
    auto variable = std::make_shared<DDVariable>(testsupport::DDVariableBuilder("PV").build());
    const Variant held(variable);

    // The value is changed after the Variant was made. Reading 3.0 through the Variant below
    // therefore proves that it refers to the same object.
    variable->SetValue(Variant(3.0));
    const auto back = held.toInterface<DDVariable>();

    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back.get(), variable.get()); // a Variant holds the object, it does not copy it
    EXPECT_EQ(back->Value(), Variant(3.0));
}

} // namespace
