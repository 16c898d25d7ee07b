#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayTooltip.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/PageObject.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDWriteAsOne.h"
#include "tests/Ctrl/display/DisplayStackTest.h"
#include "tests/support/DDVariableBuilder.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ctrl;
using namespace ctrl::ToolsModule;
using platform::hart::DDEditDisplay;
using platform::hart::DDEditDisplayItem;
using platform::hart::DDMenu;
using platform::hart::DDMenuItem;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;
using testing::ElementsAre;
using testsupport::DDVariableBuilder;

constexpr auto kReadOnlyMarker = static_cast<std::int32_t>(0xFFFF8000u);

WorkerDBEntry variable(const std::string& name, double value = 1.5) {
    return DDVariableBuilder(name).label(name + " label").value(Variant(value)).entry();
}

WorkerDBEntry object(const std::string& name, DDObjectKind kind) {
    switch (kind) {
    case DDObjectKind::Menu:
        return WorkerDBEntry(DDMenu(DDObjectRef(name, kind)));
    case DDObjectKind::EditDisplay:
        return WorkerDBEntry(DDEditDisplay(DDObjectRef(name, kind)));
    case DDObjectKind::Method: {
        platform::hart::DDMethod method(DDObjectRef(name, kind));
        method.SetValid(true);
        return WorkerDBEntry(method);
    }
    default:
        return variable(name);
    }
}

DDMenuItem entry(const std::string& name, DDObjectKind kind, bool readOnly = false) {
    DDMenuItem item(DDObjectRef(name, kind));
    item.SetEntry(kind == DDObjectKind::Command ? std::nullopt
                                                : std::optional<WorkerDBEntry>(object(name, kind)));
    item.SetQualifier(platform::hart::kMenuItemReadOnly, readOnly);
    return item;
}

DDMenu menu(const std::string& name, std::vector<DDMenuItem> items) {
    DDMenu result(DDObjectRef(name, DDObjectKind::Menu));
    result.SetLabel(name + " label");
    for (auto& item : items)
        result.Items().Add(std::move(item));
    return result;
}

class PagesTest : public ctrltest::DisplayStackTest {
protected:
    PagesTest() { PlinthCtlCompat::SetDefaultLanguage("|en"); }

    std::vector<std::string> keysOf(std::int32_t page) const {
        std::vector<std::string> keys;
        for (const DisplayItem* item : stack->Page(page).Items().items())
            keys.push_back(item->Name() + ":" + std::to_string(item->Kind()));
        return keys;
    }
    std::vector<std::string> shownValues(std::int32_t page) const {
        std::vector<std::string> values;
        for (DisplayItem* item : stack->Page(page).Items().items())
            if (auto* part = dynamic_cast<DisplayItemPart*>(item))
                values.push_back(part->Name() + "=" + part->ValueText());
        return values;
    }
};

TEST_F(PagesTest, AMenuPageHasAnItemOfEachShownKindKeyedByNameAndNumber) {
    CreateMenuItems(
        *stack,
        menu("Main", {entry("PV", DDObjectKind::Variable), entry("Setup", DDObjectKind::Menu),
                      entry("Range", DDObjectKind::EditDisplay),
                      entry("cmd_3", DDObjectKind::Command), entry("Trim", DDObjectKind::Method)}),
        nullptr);
    ASSERT_EQ(stack->PageCount(), 1);
    DisplayContainer& page = stack->Page(1);
    EXPECT_EQ(page.Name(), "Main");
    EXPECT_EQ(page.Caption(), "Main label");
    EXPECT_EQ(page.TitleStyle(), 0);
    EXPECT_EQ(PageObject::kindOf(page), DDObjectKind::Menu);
    // The command's entry uses up number 4 and gets no item.
    EXPECT_THAT(keysOf(1),
                ElementsAre("PV^I0001:4", "Setup^I0002:0", "Range^I0003:2", "Trim^I0005:1"));
    EXPECT_EQ(page.Items().Item(1).Caption(), "PV label");
    EXPECT_EQ(EntryTag::peek(page.Items().Item(4).Tag())->ObjectDefinition().Name(), "Trim");

    CreateMenuItems(*stack, menu("Setup", {entry("SV", DDObjectKind::Variable)}), nullptr);
    EXPECT_EQ(stack->PageCount(), 2);
    EXPECT_EQ(stack->Page(1).TitleStyle(), 1);
}

TEST_F(PagesTest, ReadOnlyEntriesMarkVariablesForGoodAndActionsAsReadOnly) {
    CreateMenuItems(*stack,
                    menu("Main", {entry("PV", DDObjectKind::Variable, true),
                                  entry("Setup", DDObjectKind::Menu, true),
                                  entry("Trim", DDObjectKind::Method, true),
                                  entry("Range", DDObjectKind::EditDisplay, true)}),
                    nullptr);
    DisplayItems& items = stack->Page(1).Items();
    auto& pv = dynamic_cast<DisplayItemPart&>(items.Item(1));
    EXPECT_EQ(pv.ParamState() & (1 | kReadOnlyMarker), 1 | kReadOnlyMarker);
    EXPECT_TRUE(pv.ValueItem().ReadOnly());
    EXPECT_EQ(items.Item(2).ActionState(), 0);
    EXPECT_EQ(items.Item(3).ActionState() & 1, 1);
    EXPECT_EQ(items.Item(4).ActionState() & 1, 1);

    // The writable variable stays read only through later updates.
    BuildPage(*stack, variable("PV", 7.25), nullptr, false);
    EXPECT_EQ(pv.ParamState() & 1, 1);
    EXPECT_EQ(pv.ValueText(), "7.25");
}

TEST_F(PagesTest, BuildingAMenuWhosePageIsOnTheStackRefillsThatPage) {
    CreateMenuItems(*stack, menu("Main", {entry("PV", DDObjectKind::Variable)}), nullptr);
    CreateMenuItems(*stack, menu("Setup", {entry("SV", DDObjectKind::Variable)}), nullptr);
    // The first page again, as a page activation rebuilds it: never appended to another page.
    CreateMenuItems(
        *stack,
        menu("Main", {entry("TV", DDObjectKind::Variable), entry("QV", DDObjectKind::Variable)}),
        nullptr);
    settleAndDelete();
    EXPECT_EQ(stack->PageCount(), 2);
    EXPECT_THAT(keysOf(1), ElementsAre("TV^I0001:4", "QV^I0002:4"));
    EXPECT_THAT(keysOf(2), ElementsAre("SV^I0001:4"));
}

TEST_F(PagesTest, AMenuShownAgainAdjustsOnlyTheTopPage) {
    const auto pv = entry("PV", DDObjectKind::Variable);
    const auto sv = entry("SV", DDObjectKind::Variable);
    const auto tv = entry("TV", DDObjectKind::Variable);
    CreateMenuItems(*stack, menu("Main", {pv, sv}), nullptr);
    settle();

    const struct {
        const char* what;
        DDMenu shown;
        bool changed;
        std::vector<std::string> keys;
    } cases[] = {
        {"same entries", menu("Main", {pv, sv}), false, {"PV^I0001:4", "SV^I0002:4"}},
        {"one entry more",
         menu("Main", {pv, sv, tv}),
         true,
         {"PV^I0001:4", "SV^I0002:4", "TV^I0003:4"}},
        {"entry 2 replaced",
         menu("Main", {pv, tv, tv}),
         true,
         {"PV^I0001:4", "TV^I0002:4", "TV^I0003:4"}},
        {"two entries fewer", menu("Main", {pv}), true, {"PV^I0001:4"}},
        {"another menu", menu("Other", {sv}), false, {"PV^I0001:4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShowObjectInStack(*stack, c.shown, nullptr), c.changed);
        settleAndDelete();
        EXPECT_EQ(keysOf(1), c.keys);
    }
    EXPECT_TRUE(stack->Page(1).isAncestorOf(QApplication::focusWidget()));
}

TEST_F(PagesTest, AnEditDisplayPageHasEditDisplayAndGroupItemsAndItsButtons) {
    DDEditDisplay display(DDObjectRef("RangeDisplay", DDObjectKind::EditDisplay));
    display.SetLabel("Range|de|Bereich");
    DDEditDisplayItem tag(DDObjectRef("Tag", DDObjectKind::Variable));
    tag.SetEntry(variable("Tag"));
    display.EditItems().Add(tag);
    platform::hart::DDWriteAsOne group(DDObjectRef("Range", DDObjectKind::WriteAsOne));
    for (const char* name : {"URV", "LRV"}) {
        platform::hart::DDWriteAsOneItem member(DDObjectRef(name, DDObjectKind::Variable));
        member.SetVariable(variable(name).MakeVariable());
        group.Items().Add(member);
    }
    DDEditDisplayItem groupItem(DDObjectRef("Range", DDObjectKind::WriteAsOne));
    groupItem.SetEntry(WorkerDBEntry(group));
    display.EditItems().Add(groupItem);
    DDEditDisplayItem damping(DDObjectRef("Damping", DDObjectKind::Variable));
    damping.SetEntry(variable("Damping"));
    display.EditItems().Add(damping);
    // Shown only, though the variable may be written.
    DDEditDisplayItem unit(DDObjectRef("Unit", DDObjectKind::Variable));
    unit.SetEntry(variable("Unit"));
    display.DisplayItems().Add(unit);

    CreateMenuItems(*stack, menu("Main", {entry("PV", DDObjectKind::Variable)}), nullptr);
    CreateItemControl(*stack, display, nullptr);
    ASSERT_EQ(stack->PageCount(), 2);
    DisplayContainer& page = stack->Page(2);
    EXPECT_EQ(page.Kind(), -1);
    EXPECT_EQ(page.Caption(), "Range");
    EXPECT_EQ(PageObject::kindOf(page), DDObjectKind::EditDisplay);
    EXPECT_THAT(keysOf(2),
                ElementsAre("Tag^I0001^EditItem:4", "URV^I0001^WAO0002:4", "LRV^I0002^WAO0002:4",
                            "Damping^I0003^EditItem:4", "Unit^I0001^DisplayItem:4"));
    auto& shownUnit = dynamic_cast<DisplayItemPart&>(page.Items().Item(5));
    BuildPage(*stack, variable("Unit", 3), nullptr, false);
    EXPECT_EQ(shownUnit.ValueText(), "3");
    EXPECT_EQ(shownUnit.ParamState() & 1, 1);
    EXPECT_TRUE(shownUnit.ValueItem().ReadOnly());

    ASSERT_EQ(page.Buttons().Count(), 2);
    const DisplayButton& ok = page.Buttons().Item(1);
    const DisplayButton& cancel = page.Buttons().Item(2);
    EXPECT_EQ(ok.Name(), "bOk");
    EXPECT_EQ(ok.Caption(), "OK");
    EXPECT_TRUE(ok.Default());
    EXPECT_TRUE(ok.Visible());
    EXPECT_EQ(cancel.Name(), "bCancel");
    EXPECT_EQ(cancel.Caption(), "Cancel Method");
    EXPECT_FALSE(cancel.Default());
    EXPECT_TRUE(cancel.Visible());
    EXPECT_EQ(page.GetActiveItem(true), 1);
}

TEST_F(PagesTest, AnObjectShownOrHiddenReachesItsItemsOnEveryPage) {
    CreateMenuItems(
        *stack,
        menu("Main", {entry("PV", DDObjectKind::Variable), entry("Trim", DDObjectKind::Method),
                      entry("Setup", DDObjectKind::Menu)}),
        nullptr);
    CreateMenuItems(
        *stack,
        menu("Setup", {entry("SV", DDObjectKind::Variable), entry("PV", DDObjectKind::Variable),
                       entry("Trim", DDObjectKind::Method)}),
        nullptr);
    // "PVX" begins with "PV", yet is another object.
    BuildPage(*stack, variable("PVX", 9), nullptr, false);
    BuildPage(*stack, variable("PV", 4.5), nullptr, false);
    EXPECT_THAT(shownValues(1), ElementsAre("PV^I0001=4.5"));
    EXPECT_THAT(shownValues(2), ElementsAre("SV^I0001=1.5", "PV^I0002=4.5"));

    HideObjectInStack(*stack, object("Setup", DDObjectKind::Menu));
    HideObjectInStack(*stack, object("Trim", DDObjectKind::Method));
    HideObjectInStack(*stack, variable("PV", 6));
    EXPECT_FALSE(stack->Page(1).Items().Item(1).Visible());
    EXPECT_FALSE(stack->Page(1).Items().Item(2).Visible());
    EXPECT_TRUE(stack->Page(1).Items().Item(3).Visible());
    EXPECT_FALSE(stack->Page(2).Items().Item(2).Visible());
    EXPECT_FALSE(stack->Page(2).Items().Item(3).Visible());
    EXPECT_EQ(EntryTag::peek(stack->Page(2).Items().Item(2).Tag())->MakeVariable().Value(),
              Variant(6.0));
    // Shown again by the next update.
    BuildPage(*stack, variable("PV", 7), nullptr, false);
    EXPECT_TRUE(stack->Page(2).Items().Item(2).Visible());
}

TEST_F(PagesTest, AVariablesErrorTextShowsInItsInformationAsItsCodeTells) {
    struct Case {
        std::int32_t code;
        const char* shown;
        QColor colour;
    };
    const Case cases[] = {
        // A warning on the state line, an error on a line of its own.
        {0, " (Sensor drift)\nDescription:", QColor(0, 0x80, 0)},
        {3, "\nError: Sensor drift\nDescription:", QColor(0xFF, 0, 0)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.code);
        CreateMenuItems(*stack, menu("Main", {entry("PV", DDObjectKind::Variable)}), nullptr);
        UpdateControl(
            stack->Page(1).Items().Item(1),
            DDVariableBuilder("PV").value(Variant(2.0)).error(each.code, "Sensor drift").entry(),
            nullptr, true);
        ShowItemInformation(*stack, 1, 1);
        const DisplayTooltip* tip = nullptr;
        for (QFrame* frame : stack->Page(1).findChildren<QFrame*>())
            if (const auto* found = dynamic_cast<const DisplayTooltip*>(frame))
                tip = found;
        ASSERT_TRUE(tip);
        EXPECT_THAT(tip->Text(), testing::HasSubstr(each.shown));
        EXPECT_EQ(tip->Text().find("Error:") == std::string::npos, each.code == 0);
        // The error text alone takes the colour.
        QColor drawn;
        for (QTextBlock block = tip->browser().document()->begin(); block.isValid();
             block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (fragment.fragment().text().contains("Sensor drift"))
                    drawn = fragment.fragment().charFormat().foreground().color();
        // On a dark ground the colour is lightened until it reads; it keeps its hue.
        EXPECT_TRUE(drawn.isValid());
        EXPECT_EQ(drawn.hue(), each.colour.hue());
        stack->Cut(0);
    }
}

} // namespace
