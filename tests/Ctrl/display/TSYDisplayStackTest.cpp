#include "Ctrl/display/TSYDisplayStack.h"

#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "tests/Ctrl/display/DisplayStackTest.h"
#include "tests/support/ComErrorMatchers.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace ctrl;
using testing::ElementsAre;
using testsupport::throwsComError;

class TSYDisplayStackTest : public ctrltest::DisplayStackTest {
protected:
    /// Pages "Main", "Sub" and "Edit" (a dialog page) on top of each other.
    void addThreePages() {
        stack->AddPage("Main", "Main menu", 0);
        stack->AddPage("Sub", "Sub menu", 0);
        stack->AddPage("Edit", "Edit display", -1);
    }

    /// The links of the title line, once the ones it replaced are gone.
    std::vector<QToolButton*> titleLinks() {
        settleAndDelete();
        const auto links = extender.window()->findChildren<QToolButton*>("titleLink");
        return {links.begin(), links.end()};
    }

    static void click(QWidget& target, QPoint at = {4, 4}) {
        QMouseEvent down(QEvent::MouseButtonPress, at, target.mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &down);
    }
};

TEST_F(TSYDisplayStackTest, PagesAreNumberedFromTheBottomAndFoundByKey) {
    ASSERT_NE(stack, nullptr);
    DisplayContainer* main = stack->AddPage("Main", "Main menu", 0);
    DisplayContainer* sub = stack->AddPage("Sub", "Sub menu", 0);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(stack->PageCount(), 2);
    EXPECT_EQ(&stack->Page(1), main);
    EXPECT_EQ(&stack->Page(2), sub);
    EXPECT_EQ(sub->Name(), "Sub");
    EXPECT_EQ(sub->Caption(), "Sub menu");
    EXPECT_EQ(stack->FindPage("main"), 1);
    EXPECT_EQ(stack->FindPage("Other"), 0);
    EXPECT_TRUE(sub->isVisibleTo(extender.window()));
    EXPECT_FALSE(main->isVisibleTo(extender.window())); // only the top page shows

    // A key on the stack already answers no page and changes nothing.
    EXPECT_EQ(stack->AddPage("SUB", "again", 0), nullptr);
    EXPECT_EQ(stack->PageCount(), 2);
    EXPECT_THAT([&] { stack->Page(3); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { stack->Page(0); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { stack->Cut(-1); }, throwsComError(kInvalidProcedureCall));
}

TEST_F(TSYDisplayStackTest, CuttingClosesFromTheTopAndActivatesTheNewTop) {
    addThreePages();
    // A listener that wants to keep a page cannot keep it from the host's cut.
    sink->onPageClose = [](std::int32_t, bool& cancel) { cancel = true; };
    stack->Cut(1);
    EXPECT_THAT(sink->take(), ElementsAre("PageClose(3)", "PageClose(2)", "PageActivate(1)"));
    EXPECT_EQ(stack->PageCount(), 1);
    EXPECT_TRUE(stack->Page(1).isVisibleTo(extender.window()));

    stack->Cut(1); // nothing above: nothing happens
    stack->Cut(0);
    EXPECT_THAT(sink->take(), ElementsAre("PageClose(1)")); // no page left to activate
    EXPECT_EQ(stack->PageCount(), 0);
}

TEST_F(TSYDisplayStackTest, APageMayBeReachedWhileItsCloseIsAnswered) {
    addThreePages();
    std::vector<std::string> seen;
    sink->onPageClose = [&](std::int32_t page, bool&) {
        seen.push_back(stack->Page(page).Name() + " over " + stack->Page(page - 1).Name());
    };
    const QPointer<DisplayContainer> closed = &stack->Page(3);
    stack->Cut(stack->PageCount() - 1);
    EXPECT_THAT(seen, ElementsAre("Edit over Sub"));
    EXPECT_EQ(stack->PageCount(), 2);
    EXPECT_NE(closed, nullptr); // the closed page goes when control returns to the event loop
    settleAndDelete();
    EXPECT_EQ(closed, nullptr);
}

TEST_F(TSYDisplayStackTest, TheTitleLineGoesBackAndStopsWhereTheListenerKeepsAPage) {
    stack->AddPage("Main", "Main & more", 0);
    stack->AddPage("Sub", "Sub menu", 0);
    stack->AddPage("Deeper", "Deeper menu", 0);
    ASSERT_EQ(titleLinks().size(), 2u);
    EXPECT_EQ(titleLinks()[0]->text(), "Main && more"); // the caption as written
    EXPECT_EQ(extender.window()->findChild<QLabel*>("titleCaption")->text(), "Deeper menu");

    sink->onPageClose = [](std::int32_t page, bool& cancel) { cancel = page == 2; };
    titleLinks()[0]->click();
    EXPECT_THAT(sink->take(), ElementsAre("PageClose(3)", "PageClose(2)", "PageActivate(2)"));
    EXPECT_EQ(stack->PageCount(), 2);

    // Title style 0 on the top page: no title line.
    stack->Page(2).SetTitleStyle(0);
    EXPECT_TRUE(extender.window()->findChild<QWidget*>("title")->isHidden());
}

TEST_F(TSYDisplayStackTest, ADialogPageKeepsThePagesBelowItOutOfReach) {
    addThreePages();
    const auto links = titleLinks();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_FALSE(links[0]->isEnabled());
    EXPECT_FALSE(links[1]->isEnabled());
    stack->Cut(2);
    EXPECT_TRUE(titleLinks()[0]->isEnabled());
}

TEST_F(TSYDisplayStackTest, ItemsKeepTheirOrderKeysAndKinds) {
    DisplayContainer& page = *stack->AddPage("Main", "Main menu", 0);
    DisplayItems& items = page.Items();
    items.AddParameterItem("PV^I0001", 4);
    items.AddActionItem("Setup^I0003", 0);
    items.AddActionItem("Trim^I0004", 1);
    items.AddActionItem("Range^I0002", 2, 2); // in second place
    ASSERT_EQ(items.Count(), 4);
    const char* keys[] = {"PV^I0001", "Range^I0002", "Setup^I0003", "Trim^I0004"};
    for (std::int32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(items.Item(i).Name(), keys[i - 1]);
    EXPECT_FALSE(items.Item(1).isAction());
    EXPECT_EQ(items.Item(2).Kind(), 2);
    EXPECT_EQ(&items.Item("range^i0002"), &items.Item(2));
    EXPECT_EQ(&items.Item(3).Parent(), &page);

    EXPECT_THAT([&] { items.AddParameterItem("pv^i0001", 4); },
                throwsComError(platform::com::kDuplicateKey));
    EXPECT_THAT([&] { items.Item(5); }, throwsComError(kSubscriptOutOfRange));
    items.Remove("Setup^I0003");
    items.Remove(1);
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Item(1).Name(), "Range^I0002");
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
}

TEST_F(TSYDisplayStackTest, LayoutReportsEachItemOnceSoThatItsMenuIsAddedOnce) {
    DisplayContainer& page = *stack->AddPage("Main", "Main menu", 0);
    page.Items().AddParameterItem("PV^I0001", 4);
    page.Items().AddActionItem("Setup^I0002", 0);
    sink->onLayout = [&](std::int32_t p, std::int32_t item) {
        stack->Page(p).Items().Item(item).AddMenuItem("?");
    };
    page.Layout(true, 1, true, 8.05);
    page.ReLayout(0);
    page.Items().AddActionItem("Trim^I0003", 1);
    page.ReLayout(0);
    settle(); // a new layout is done once control returns to the event loop
    EXPECT_THAT(sink->take(),
                ElementsAre("ParameterLayout(1,1)", "ActionLayout(1,2)", "ActionLayout(1,3)"));
    EXPECT_THAT(page.Items().Item(1).MenuItems(), ElementsAre("?"));
}

TEST_F(TSYDisplayStackTest, FocusAndKeysReachTheListenerAndAConsumedKeyStopsThere) {
    DisplayContainer& page = *stack->AddPage("Main", "Main menu", 0);
    auto& first = page.Items().AddParameterItem("PV^I0001", 4);
    auto& second = page.Items().AddParameterItem("SV^I0002", 4);
    page.Layout(true, 1, true, 0);
    settle();
    sink->take();

    first.SetFocus();
    second.SetFocus();
    EXPECT_THAT(sink->take(),
                ElementsAre("ItemGotFocus(1,1)", "ItemLostFocus(1,1)", "ItemGotFocus(1,2)"));
    EXPECT_EQ(page.GetActiveItem(true), 2);
    EXPECT_EQ(page.ActiveItem(), 2);

    QWidget& editor = *second.ValueItem().editor();
    press(editor, Qt::Key_F1);
    press(editor, Qt::Key_Return);
    press(editor, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_THAT(sink->take(),
                ElementsAre("KeyDown(1,112,0)", "ItemKeyUp(1,2,112,0)", "KeyDown(1,13,0)",
                            "ItemKeyUp(1,2,13,0)", "KeyDown(1,27,1)", "ItemKeyUp(1,2,27,1)"));

    // A listener that sets the key to 0 keeps it from the editor.
    sink->onKeyDown = [](std::int32_t, std::int16_t& key) {
        if (key == 'X')
            key = 0;
    };
    type(editor, "7X8");
    EXPECT_EQ(static_cast<QLineEdit&>(editor).text(), "78");
}

/// A key belongs to the item it goes down in, also where the application has no active window
/// (the focus still is the item's in its own window). A key that comes up in an item without
/// having gone down on the page (it closed a dialog, which handed the focus back) is no key of
/// the page.
TEST_F(TSYDisplayStackTest, AKeyIsTheItemsItWentDownInAndComesUpOnlyThere) {
    DisplayContainer& page = *stack->AddPage("Main", "Main menu", 0);
    page.Items().AddParameterItem("PV^I0001", 4);
    auto& second = page.Items().AddParameterItem("SV^I0002", 4);
    page.Layout(true, 1, true, 0);
    settle();
    QWidget& editor = *second.ValueItem().editor();
    QApplication::setActiveWindow(nullptr);
    std::vector<std::int32_t> active;
    sink->onKeyDown = [&](std::int32_t, std::int16_t&) {
        active.push_back(page.GetActiveItem(true));
    };
    sink->take();

    press(editor, Qt::Key_Return);
    EXPECT_THAT(active, ElementsAre(2));
    EXPECT_EQ(page.GetActiveItem(true), 0) << "once the key is handled, the focus decides";

    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&editor, &up);
    EXPECT_THAT(sink->take(), ElementsAre("KeyDown(1,13,0)", "ItemKeyUp(1,2,13,0)"));
}

TEST_F(TSYDisplayStackTest, ClicksMenusAndEditsOfItemsAreRaisedWithTheirNumbers) {
    DisplayContainer& page = *stack->AddPage("Main", "Main menu", 0);
    auto& value = page.Items().AddParameterItem("PV^I0001", 4);
    auto& action = page.Items().AddActionItem("Setup^I0002", 0);
    value.AddMenuItem("?");
    page.Layout(true, 1, true, 0);
    settle();
    sink->take();

    QWidget& editor = *value.ValueItem().editor();
    click(editor);
    type(editor, "5");
    value.findChild<QToolButton*>("icon2")->click();
    action.findChild<QAbstractButton*>("caption")->click();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2),
                              editor.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&editor, &request);
    auto* menu = value.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "?");
    menu->actions()[0]->trigger();

    // Typing and clicking also move the focus and raise keys; those are tested above.
    std::vector<std::string> events;
    for (const std::string& event : sink->take())
        if (event.rfind("Key", 0) != 0 &&
            (event.rfind("Item", 0) != 0 || event.rfind("ItemMenuClick", 0) == 0))
            events.push_back(event);
    EXPECT_THAT(events, ElementsAre("ParameterClick(1,1)", "ParameterChange(1,1)",
                                    "ParameterIcon2Click(1,1)", "ActionClick(1,2)",
                                    "ItemMenuClick(1,1,1)"));
}

TEST_F(TSYDisplayStackTest, ButtonsStartHiddenAndRaiseTheirNumber) {
    DisplayContainer& page = *stack->AddPage("Edit", "Edit display", -1);
    DisplayButton& ok = page.Buttons().Add("bOk", "OK");
    DisplayButton& cancel = page.Buttons().Add("bCancel", "Cancel Method");
    EXPECT_FALSE(ok.Visible());
    ok.SetValue(1);
    ok.SetDefault(true);
    ok.SetVisible(true);
    cancel.SetVisible(true);
    EXPECT_EQ(page.Buttons().Count(), 2);
    EXPECT_EQ(&page.Buttons().Item(1), &ok);
    EXPECT_EQ(page.Buttons().Item(1).Name(), "bOk");
    EXPECT_TRUE(ok.Default());
    EXPECT_THAT([&] { page.Buttons().Item(3); }, throwsComError(kSubscriptOutOfRange));

    cancel.click();
    EXPECT_THAT(sink->take(), ElementsAre("ButtonClick(1,2)"));
}

TEST_F(TSYDisplayStackTest, AnActionThatClosesItsOwnPageLeavesNothingDangling) {
    stack->AddPage("Main", "Main menu", 0);
    DisplayContainer& sub = *stack->AddPage("Sub", "Sub menu", 0);
    auto& action = sub.Items().AddActionItem("Back^I0001", 0);
    sink->onActionClick = [&](std::int32_t page, std::int32_t) {
        stack->Cut(page - 1);
        throw ComError(E_NOTIMPL, "", ""); // a failing listener does not stop the stack
    };
    action.findChild<QAbstractButton*>("caption")->click();
    EXPECT_THAT(sink->take(), ElementsAre("ActionClick(2,1)", "PageClose(2)", "PageActivate(1)"));
    settleAndDelete();
    EXPECT_EQ(stack->PageCount(), 1);
}

} // namespace
