/*
 * Drives the parameter view on an offline data set and checks both what its pages show and what
 * the data set then holds. A test starts a menu, which becomes page 1, opens further pages on top
 * of it by clicking items, and types into values. Shown text is read from the items, stored text
 * from the worker database, so an edit that has reached one but not the other is told apart.
 * Further tests cover refused access to the component set, locked updates, the information tooltip
 * and enabling during an asynchronous wait.
 */
#include "Ctrl/paramview/ctrlStdParam.h"

#include "Ctrl/ActiveCtrlHolder.h"
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayTooltip.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Lib/common/DDConstants.h"
#include "Lib/common/clsEventDispatcher.h"
#include "platform/async/Asynchronizer.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/Ctrl/paramview/ParamViewTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/VirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace ctrl;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::throwsComError;

/// The sample DD's offline data set.
class OfflineSet : public testsupport::VirtualTimeTest {
protected:
    // A derived fixture is destroyed before this body runs, so its own members are gone by the
    // time the set is terminated. The set itself still exists here, because members are destroyed
    // after the body.
    ~OfflineSet() override { set->PrepareTermination(); }

    // Reads the variable anew from the worker database at every call, so the result is the data
    // set's state and not the text an item shows. The name must be that of an existing variable,
    // as the result of the read is used unchecked.
    platform::hart::DDVariable stored(const std::string& name) const {
        return set->DDWorkerDB()
            ->ReadObject(DDObjectRef(name, DDObjectKind::Variable))
            ->MakeVariable();
    }

    // Declared before the set so that it is in place while the set is built and outlives it on
    // destruction.
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CDDComponents> set = testsupport::makeSampleOfflineSet();
};

class ParamViewTest : public paramviewtest::ParamViewFixture<OfflineSet> {};

// Follows the page stack from 1 to 2 and back: a click adds a page, Escape takes the top one away.
TEST_F(ParamViewTest, TheStartMenuBecomesPageOneAndSubMenusOpenAndCloseAbove) {
    start(set, "offline_root_menu", /*online=*/false);
    ASSERT_EQ(stack().PageCount(), 1);
    EXPECT_EQ(page(1).Caption(), "Parameters");
    EXPECT_EQ(view->Title(), "Parameters");
    EXPECT_THAT(keys(1), ElementsAre("basic_setup_menu^I0001", "detailed_setup_menu^I0002",
                                     "security_menu^I0003", "review_menu^I0004"));

    click("basic_setup_menu");
    ASSERT_EQ(stack().PageCount(), 2);
    EXPECT_EQ(top().Caption(), "Basic setup");
    EXPECT_EQ(page(1).TitleStyle(), 1);
    // The number in a key is the item's position on its page, counted over menus, edit displays
    // and variables alike: the edit display is 1, the variable after it 2.
    EXPECT_THAT(keys(2), ElementsAre("tag_edit_display^I0001", "pressure_unit^I0002",
                                     "range_edit_display^I0003", "pv_damping^I0004",
                                     "transfer_function^I0005"));
    EXPECT_EQ(parameter("pv_damping").ValueText(), "0.4");
    // ParamState is a set of bits; the mask tests the lowest one and lets the others be anything.
    EXPECT_EQ(parameter("transfer_function").ParamState() & 1, 1);

    // Escape leaves the sub-menu; on page 1 it closes nothing.
    parameter("pv_damping").SetFocus();
    settle();
    press(Qt::Key_Escape);
    EXPECT_EQ(stack().PageCount(), 1);
    press(Qt::Key_Escape);
    EXPECT_EQ(stack().PageCount(), 1);
    EXPECT_THAT(container->errors, IsEmpty());
}

// edit() without a key argument also confirms the value, unlike the calls with key 0, which leave
// the typed text pending.
TEST_F(ParamViewTest, OfflineEnterStoresTheValueInTheDataSetWithoutWritingIt) {
    start(set, "signal_condition_menu", /*online=*/false);
    edit("upper_range_value", "500");
    const platform::hart::DDVariable upper = stored("upper_range_value");
    EXPECT_EQ(upper.Value().toDouble(), 500);
    EXPECT_TRUE(upper.ToBeWritten());
    // The item shows the stored value formatted anew: 500 was typed, 500.000 is shown.
    EXPECT_EQ(parameter("upper_range_value").ValueText(), "500.000");
    EXPECT_FALSE(parameter("upper_range_value").ValueChanged());
    // The edit goes on in the item, which the container was told of.
    EXPECT_EQ(QApplication::focusWidget(), parameter("upper_range_value").ValueItem().editor());
    ASSERT_FALSE(container->activeCtrlHistory.empty());
    // The newest entry is the last one, hence the check for an empty history before back(). The
    // cast gives null if something other than a control reference was recorded, which the next
    // assertion catches.
    const auto active =
        std::dynamic_pointer_cast<ActiveControlRef>(container->activeCtrlHistory.back());
    ASSERT_TRUE(active);
    // Compares addresses: the container must have been given this very item, not another one for
    // the same variable.
    EXPECT_EQ(active->control(), &parameter("upper_range_value"));
    // A write to a device would have failed on the offline set and been reported.
    EXPECT_THAT(container->errors, IsEmpty());
}

// With a pending edit, Escape takes back the text and leaves the page open: 9 is typed, 0.4 is
// shown again, and the items can still be found afterwards.
TEST_F(ParamViewTest, EscapeAfterAnEditShowsTheStoredValueAndTheEditGoesOn) {
    start(set, "basic_setup_menu", /*online=*/false);
    edit("pv_damping", "9", /*key=*/0);
    EXPECT_TRUE(parameter("pv_damping").ValueChanged());
    press(Qt::Key_Escape);
    EXPECT_EQ(parameter("pv_damping").ValueText(), "0.4");
    EXPECT_FALSE(parameter("pv_damping").ValueChanged());
    // Compared as float, since 0.4 has no exact binary form and its float and double values
    // differ.
    EXPECT_FLOAT_EQ(stored("pv_damping").Value().toFloat(), 0.4f);
    // A focus change now ends the edit with nothing to take.
    parameter("pressure_unit").SetFocus();
    settle();
    EXPECT_FALSE(stored("pv_damping").ToBeWritten());
}

TEST_F(ParamViewTest, TheStartMenuIsCheckedAndKeptOrReplaced) {
    // The names are looked up in the component set, so the container needs it before the first
    // SetStartMenu, although no page has been started yet.
    container->SetComponentModel(set);
    // Turns the outcome into one string, so that number, source and description are compared
    // together and a call that does not throw yields "accepted" instead of passing unnoticed.
    const auto refusal = [&](const std::string& name) {
        try {
            view->SetStartMenu(name);
        } catch (const ComError& error) {
            return std::to_string(error.number()) + " " + error.source() + ": " +
                   error.description();
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal("no_such_menu"), "-2147467263 OCX: DD-Object no_such_menu not found");
    // A variable of that name is no menu.
    EXPECT_EQ(refusal("pv_damping"), "-2147467263 OCX: DD-Object pv_damping not found");

    start(set, "offline_root_menu", /*online=*/false);
    click("basic_setup_menu");
    // Naming the menu that is already the start menu keeps the open pages, here 2. Naming another
    // one drops the whole stack at once, and the new page 1 appears only with RefreshAllData.
    view->SetStartMenu("offline_root_menu");
    EXPECT_EQ(stack().PageCount(), 2);
    view->SetStartMenu("basic_setup_menu");
    EXPECT_EQ(stack().PageCount(), 0);
    // Nothing starts before the refresh; the title asks for the menu's label.
    EXPECT_EQ(view->Title(), "Basic setup");
    view->RefreshAllData();
    EXPECT_EQ(stack().PageCount(), 1);
    EXPECT_EQ(page(1).Name(), "basic_setup_menu");
    EXPECT_EQ(view->Title(), "Basic setup");

    // The false result does not mean that closing was refused: the pages are gone afterwards.
    EXPECT_FALSE(view->QueryClose());
    EXPECT_EQ(stack().PageCount(), 0);
}

// Runs one operation per row while the container's component set is locked, and checks that the
// view stays in a usable state. What is expected differs: a click does nothing, a running edit
// goes on, RefreshAllData ends with no pages.
TEST_F(ParamViewTest, WhatTheViewDoesWhenTheContainerRefusesTheComponentSet) {
    // The steps are run in the order prepare, act, check. Only act runs under the lock; prepare
    // needs the set to build its pages, and check looks at the result after the release.
    struct Row {
        const char* operation;
        std::function<void()> prepare; // with the component set
        std::function<void()> act;     // while another operation holds it
        std::function<void()> check;
    };
    // Leaves 123 typed but unconfirmed, so that the item counts as changed while the data set
    // still holds 1000.
    const auto editRunning = [&] {
        start(set, "signal_condition_menu", /*online=*/false);
        edit("upper_range_value", "123", /*key=*/0);
    };
    // An edit survives a refusal if three things hold: the editor has the focus, the item still
    // counts as changed, and the stored value is still 1000, not 123.
    const auto editGoesOn = [&] {
        EXPECT_EQ(QApplication::focusWidget(), parameter("upper_range_value").ValueItem().editor());
        EXPECT_TRUE(parameter("upper_range_value").ValueChanged());
        EXPECT_EQ(stored("upper_range_value").Value().toDouble(), 1000);
    };
    const auto onSubMenu = [&] {
        start(set, "offline_root_menu", /*online=*/false);
        click("basic_setup_menu");
    };
    const auto onEditDisplay = [&] {
        start(set, "basic_setup_menu", /*online=*/false);
        click("tag_edit_display");
        ASSERT_EQ(stack().PageCount(), 2);
    };
    // Shared by two rows. The first leaves its error text here, so the later expectation of an
    // empty string shows that Title() really returned one and that this is no leftover initial
    // value.
    std::string caught;
    const Row rows[] = {
        {"SetStartMenu", [&] { container->SetComponentModel(set); },
         [&] {
             // The menu does exist in the set; being unable to reach the set is reported with the
             // same text as an unknown name.
             try {
                 view->SetStartMenu("offline_root_menu");
             } catch (const ComError& error) {
                 caught = error.source() + ": " + error.description();
             }
         },
         [&] { EXPECT_EQ(caught, "OCX: DD-Object offline_root_menu not found"); }},
        {"RefreshAllData", onSubMenu, [&] { view->RefreshAllData(); },
         [&] { EXPECT_EQ(stack().PageCount(), 0); }},
        {"Title without pages",
         [&] {
             start(set, "offline_root_menu", false);
             // With no page left, the title cannot come from page 1 and has to be looked up in the
             // set, which is what gets refused.
             stack().Cut(0);
         },
         [&] { caught = view->Title(); }, [&] { EXPECT_EQ(caught, ""); }},
        {"StopCurrentEditing", editRunning,
         [&] {
             // Takes the focus off the edited item first, so that editGoesOn proves the refused
             // stop brought it back.
             host->setFocus();
             view->StopCurrentEditing();
         },
         editGoesOn},
        {"ItemGotFocus", editRunning,
         [&] {
             parameter("lower_range_value").SetFocus();
             settle();
         },
         [&] {
             editGoesOn();
             // This refusal must stay untraced. It still counts in refusals, which the loop
             // requires to be above zero.
             EXPECT_EQ(container->tracedRefusals, 0);
         }},
        {"ActionClick", [&] { start(set, "offline_root_menu", false); },
         [&] { click("basic_setup_menu"); }, [&] { EXPECT_EQ(stack().PageCount(), 1); }},
        {"Enter on an action item", [&] { start(set, "offline_root_menu", false); },
         [&] {
             item("basic_setup_menu").SetFocus();
             press(Qt::Key_Return);
         },
         [&] { EXPECT_EQ(stack().PageCount(), 1); }},
        {"ButtonClick", onEditDisplay, [&] { top().Buttons().Item(1).click(); },
         [&] { EXPECT_EQ(stack().PageCount(), 2); }},
        {"PageActivate", onSubMenu,
         [&] {
             // The caption serves as a marker: had page 1 been loaded again on becoming the top
             // page, "before" would have been overwritten.
             stack().Page(1).Items().Item(1).SetCaption("before");
             stack().Cut(1);
         },
         [&] { EXPECT_EQ(page(1).Items().Item(1).Caption(), "before"); }},
        {"PageClose", onSubMenu,
         [&] {
             // The user goes back to page 1 through the title line.
             view->window()->findChild<QToolButton*>("titleLink")->click();
             settle();
         },
         [&] { EXPECT_EQ(stack().PageCount(), 2); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        row.prepare();
        settle();
        // Zeroed after prepare, so that the counts below come from act alone.
        container->refusals = 0;
        container->tracedRefusals = 0;
        const std::size_t activeCtrlWrites = container->activeCtrlHistory.size();
        container->SetSyncProcessLock(true);
        row.act();
        settle();
        container->SetSyncProcessLock(false);
        // Guards against a row that passes for the wrong reason: if act never asked for the
        // component set, nothing was refused and the row tests nothing.
        EXPECT_GT(container->refusals, 0);
        EXPECT_EQ(container->activeCtrlHistory.size(), activeCtrlWrites)
            << "a refused operation leaves the container's ActiveCtrl alone";
        row.check();
        // The next row starts from an ended edit.
        view->QueryClose();
        settle();
        // The rows share one data set, and editGoesOn expects 1000. The value is put back here
        // whatever became of the typed 123 when the view closed.
        set->DDWorkerDB()->WriteValue(DDObjectRef("upper_range_value", DDObjectKind::Variable),
                                      Variant(1000.0));
    }
}

TEST_F(ParamViewTest, AnEditDisplayWithAGroupKeepsToTheGroupAndOkStoresWhatWasEdited) {
    start(set, "basic_setup_menu", /*online=*/false);
    click("range_edit_display");
    ASSERT_EQ(stack().PageCount(), 2);
    // The two group members share the suffix WAO0001 and are numbered 1 and 2 within it. The
    // numbers start again for the display items, so a number alone does not identify an item on
    // this page.
    EXPECT_THAT(keys(2),
                ElementsAre("upper_range_value^I0001^WAO0001", "lower_range_value^I0002^WAO0001",
                            "pv_damping^I0002^EditItem", "pressure_unit^I0001^DisplayItem",
                            "upper_sensor_limit^I0002^DisplayItem",
                            "lower_sensor_limit^I0003^DisplayItem",
                            "minimum_span^I0004^DisplayItem"));
    // Lists the enabled items in page order, each name cut at its first '^', so
    // "pv_damping^I0002^EditItem" gives "pv_damping". The OK button is not among the items and is
    // added last.
    const auto enabled = [&] {
        std::vector<std::string> names;
        for (const DisplayItem* each : top().Items().items())
            if (each->Enabled())
                names.push_back(each->Name().substr(0, each->Name().find('^')));
        if (top().Buttons().Item(1).Enabled())
            names.push_back("bOk");
        return names;
    };
    // The page opens with its first item focused; the group opens when the user enters one of
    // its members, and keeps the rest out of reach until each member has been confirmed.
    EXPECT_EQ(QApplication::focusWidget(), parameter("upper_range_value").ValueItem().editor());
    edit("lower_range_value", "100", /*key=*/0);
    EXPECT_THAT(enabled(), ElementsAre("upper_range_value", "lower_range_value"));
    testsupport::renderWidget(*host, "paramview-offline-group-open");
    // This is the second and last member to be edited, so the rest of the page and OK come back.
    // Neither edit needed Enter.
    edit("upper_range_value", "900", /*key=*/0);
    EXPECT_THAT(enabled(),
                ElementsAre("upper_range_value", "lower_range_value", "pv_damping", "pressure_unit",
                            "upper_sensor_limit", "lower_sensor_limit", "minimum_span", "bOk"));
    top().Buttons().Item(1).click();
    settle();
    EXPECT_EQ(stack().PageCount(), 1);
    EXPECT_EQ(stored("upper_range_value").Value().toDouble(), 900);
    EXPECT_EQ(stored("lower_range_value").Value().toDouble(), 100);
    EXPECT_TRUE(stored("upper_range_value").ToBeWritten());
    EXPECT_TRUE(stored("lower_range_value").ToBeWritten());
    EXPECT_THAT(container->errors, IsEmpty());
}

// Cancel must undo the stored values and also the mark that they are to be written; a value of
// 1000 still marked would be a leftover of the edit.
TEST_F(ParamViewTest, CancellingAnEditDisplayRestoresWhatItShowedAtTheStart) {
    start(set, "basic_setup_menu", /*online=*/false);
    click("range_edit_display");
    edit("upper_range_value", "900", /*key=*/0);
    edit("lower_range_value", "100", /*key=*/0);
    // Has to come after both range values, because the open group keeps pv_damping disabled until
    // then.
    edit("pv_damping", "3", /*key=*/0);
    ASSERT_EQ(top().Buttons().Item(2).Name(), "bCancel");
    top().Buttons().Item(2).click();
    settle();
    EXPECT_EQ(stack().PageCount(), 1);
    EXPECT_EQ(stored("upper_range_value").Value().toDouble(), 1000);
    EXPECT_EQ(stored("lower_range_value").Value().toDouble(), 0);
    EXPECT_FLOAT_EQ(stored("pv_damping").Value().toFloat(), 0.4f);
    EXPECT_FALSE(stored("upper_range_value").ToBeWritten());
    // The edit display is closed by now, so this reads the item on the page beneath it.
    EXPECT_EQ(parameter("pv_damping").ValueText(), "0.4");
}

TEST_F(ParamViewTest, F1ShowsTheItemsInformation) {
    start(set, "basic_setup_menu", /*online=*/false);
    parameter("pv_damping").SetFocus();
    settle();
    press(Qt::Key_F1);
    // Found once and kept: the later F1 presses on this page are checked through the same pointer,
    // so the page has to reuse its tooltip.
    DisplayTooltip* tip = nullptr;
    for (QFrame* frame : top().findChildren<QFrame*>())
        if (auto* found = dynamic_cast<DisplayTooltip*>(frame))
            tip = found;
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Text(), "Parameter 'Damping'\nValue: 0.4\nStatus: initial value\n"
                           "Description:\nPV damping time constant\n\nDD Ref: pv_damping");

    parameter("pressure_unit").SetFocus();
    settle();
    press(Qt::Key_F1);
    // A variable with listed values shows them one per line as number, tab and label. With the DD
    // information switched off, the number goes and the tab stays.
    EXPECT_THAT(tip->Text(), testing::HasSubstr("\n12\tkPa\n"));
    EXPECT_THAT(tip->Text(), testing::EndsWith("DD Ref: pressure_unit"));
    testsupport::renderWidget(*tip, "paramview-offline-information");

    // Without the DD information: no numbers, no reference.
    platform::registry::ScopedRegistry switchedOff{platform::registry::Registry::loadFromText(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\n"
        "\"ShowDDInformation\"=dword:00000000\n")};
    // The setting is cached per thread; without the reset, the next F1 would still use the value
    // read before the registry was replaced.
    lib::DDConstants::resetThreadCache();
    press(Qt::Key_F1);
    EXPECT_THAT(tip->Text(), testing::HasSubstr("\n\tkPa\n"));
    EXPECT_THAT(tip->Text(), testing::Not(testing::HasSubstr("DD Ref")));
    lib::DDConstants::resetThreadCache();

    // An action item tells only its kind, label and help.
    item("range_edit_display").SetFocus();
    settle();
    press(Qt::Key_F1);
    EXPECT_THAT(tip->Text(), testing::StartsWith("Action 'Range values'\nDescription:"));
}

TEST_F(ParamViewTest, ARenderedPageShowsLabelsValuesAndUnits) {
    start(set, "offline_root_menu", /*online=*/false);
    click("detailed_setup_menu");
    click("signal_condition_menu");
    settle();
    std::vector<std::string> texts;
    for (const QWidget* widget : top().findChildren<QWidget*>()) {
        // Hidden widgets are skipped, so a text counts only if it can be seen on the page.
        if (!widget->isVisible())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && !label->text().isEmpty())
            texts.push_back(label->text().toStdString());
        // Brackets mark text from an input field, so "[0.4]" cannot be satisfied by a label that
        // reads 0.4.
        if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            texts.push_back("[" + field->text().toStdString() + "]");
    }
    // Other texts may be present and the order is free; the page may gain items without breaking
    // this.
    EXPECT_THAT(texts,
                testing::IsSupersetOf({"Upper range value", "[1000.000]", "kPa",
                                       "Lower range value", "[0.000]", "Damping", "[0.4]", "s"}));
    testsupport::renderWidget(*host, "paramview-offline-signal-condition");
}

TEST_F(ParamViewTest, WhileUpdatesAreLockedShownObjectsLeaveThePagesAlone) {
    start(set, "basic_setup_menu", /*online=*/false);
    platform::hart::WorkerDBEntry changed =
        *set->DDWorkerDB()->ReadObject(DDObjectRef("pv_damping", DDObjectKind::Variable));
    // Changes the entry read above, and the item does not follow by itself: 7.0 appears once
    // ShowObject is given the entry with the lock off.
    changed.MakeVariable().SetValue(Variant(7.0));
    view->SetLockUpdate(true);
    view->ShowObject(changed);
    view->HideObject(changed);
    EXPECT_EQ(parameter("pv_damping").ValueText(), "0.4");
    EXPECT_TRUE(parameter("pv_damping").Visible());
    view->SetLockUpdate(false);
    view->ShowObject(changed);
    EXPECT_EQ(parameter("pv_damping").ValueText(), "7.0");

    // A view given the component set takes over its GUI bridge's lock.
    const auto bridge =
        std::dynamic_pointer_cast<platform::hart::IDDDTMGUIUpdateControl>(set->DDGUI());
    // Locked before the view is given the set, because the view takes the lock over at that
    // moment.
    bridge->SetLockUpdate(true);
    view->SetComponentModel(set);
    EXPECT_TRUE(view->LockUpdate());
    bridge->SetLockUpdate(false);
}

TEST_F(ParamViewTest, TheViewIsNeverDisabledInsideASynchronousWait) {
    platform::async::Asynchronizer async;
    // Starts as false so that the test also fails if the handler is never run.
    bool enabledInside = false;
    // Inside the handler the request is recorded, as Enabled() tells afterwards, but the window
    // stays enabled. The same call made outside the wait does disable it.
    async.setHandlers(nullptr, [&](const Variant&) {
        view->SetEnabled(false);
        enabledInside = view->window()->isEnabled();
    });
    async.Signal(Variant(1));
    lib::clsEventDispatcher().DoDispatch();
    EXPECT_TRUE(enabledInside);
    EXPECT_FALSE(view->Enabled());
    view->SetEnabled(false);
    EXPECT_FALSE(view->window()->isEnabled());
    view->SetEnabled(true);
    EXPECT_TRUE(view->window()->isEnabled());
}

} // namespace
