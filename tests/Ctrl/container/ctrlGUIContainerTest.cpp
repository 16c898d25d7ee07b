// The container's life cycle and its face towards the GUI bridge: creation by ProgID, binding
// with the registry settings, language, user messages, and what it passes on to its views.
#include "Ctrl/container/ctrlGUIContainer.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/ctrlDTMStatus.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDObjectList.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/Ctrl/container/ContainerTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include <QAbstractButton>
#include <QApplication>

#include <gmock/gmock.h>

#include <functional>

namespace {

using ctrltest::ContainerTest;
using platform::com::Variant;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::throwsComError;

// The section header ends with a single line break, so a value line can be appended straight after
// it. Text that opens another section has to add its own blank line first.
const std::string kDtmKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n";

// Builds a DD entry from its name alone. The name is what the recorded calls and the views' value
// tables in these tests go by.
platform::hart::WorkerDBEntry entryOf(const std::string& name) {
    return testsupport::DDVariableBuilder(name).entry();
}

TEST_F(ContainerTest, CreatedByProgIdWithItsBarAndTheSizeOfTheDtmKey) {
    ASSERT_NE(container, nullptr);
    // Sizes are in twips, at 15 to a pixel: 15225 stands for 1015 pixels and 9525 for 635.
    EXPECT_EQ(container->width(), 15225);
    EXPECT_EQ(container->height(), 9525);
    float width = 0, height = 0, textHeight = 0;
    container->GetClientAreaInfo(width, height, textHeight);
    EXPECT_EQ(width, 15225);
    EXPECT_EQ(height, 9525);
    EXPECT_GT(textHeight, 100) << "a line of text in twips";
    QWidget* bar = child("ctrlSmallBarControl");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isHidden());
    // The focus policy is a set of bits, so this tests the tab bit alone. A bar that takes the
    // focus by click still passes, while Qt::StrongFocus, which includes the tab bit, does not.
    EXPECT_FALSE(bar->focusPolicy() & Qt::TabFocus) << "the bar is out of the tab order";
    EXPECT_EQ(tabs().count(), 0);
    EXPECT_EQ(container->BottomBarStyle(), lib::bbsBig);

    // Pixels in the registry; a value that is no number counts as missing.
    const platform::registry::ScopedRegistry sized(
        platform::registry::Registry::current()->overlaid(
            "Windows Registry Editor Version 5.00\r\n\r\n" + kDtmKey +
                "\"Width\"=dword:00000320\r\n\"Height\"=\"tall\"\r\n",
            "size.reg"));
    // The overlay must already be in force here, because the new container takes its size from the
    // registry that is current when it is created.
    const auto other = std::dynamic_pointer_cast<ctrl::ctrlGUIContainer>(
        controls.Add(ctrl::ctrlGUIContainer::ProgID, "other").Object());
    // 0x320 is 800 pixels, and 800 times 15 gives 12000 twips. The height is a string instead of a
    // dword, so it falls back to 9525.
    EXPECT_EQ(other->width(), 12000);
    EXPECT_EQ(other->height(), 9525);
}

TEST_F(ContainerTest, BindingRegistersWithTheBridgeAndUnbindingLeavesIt) {
    // The language is set before the binding on purpose: the container then has to receive a
    // language the bridge already holds, not just a later change.
    bridge()->SetLanguageID("de");
    bind();
    EXPECT_EQ(bridge()->RegisteredControlCount(), 1u);
    EXPECT_EQ(container->ComponentModel(), set);
    EXPECT_EQ(container->LanguageID(), "de") << "the bridge passes its language at once";
    EXPECT_EQ(container->BottomBarStyle(), lib::bbsSmall) << "the sample DD's sub-key says so";

    // Makes the container active first, so that the unbinding has something to clear. Without this
    // step the null check on the active control below would prove little.
    bridge()->SetActiveControl(container);
    container->SetComponentModel(nullptr);
    EXPECT_EQ(bridge()->RegisteredControlCount(), 0u);
    EXPECT_EQ(bridge()->ActiveControl(), nullptr);
    EXPECT_EQ(container->ComponentModel(), nullptr);
}

TEST_F(ContainerTest, BindingReadsTheSettingsOfADDSubKeyOneLevelDeeper) {
    // Only the registry of this fixture: the DD's sub-key sits in a group below the DTM key.
    const platform::registry::ScopedRegistry grouped(platform::registry::Registry::loadFromText(
        "Windows Registry Editor Version 5.00\r\n\r\n" + kDtmKey + "\r\n" +
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\Group\\"
            "SamplePT7.DDDataModel]\r\n\"BottomBarStyle\"=dword:00000000\r\n"
            "\"UseErrorHandler\"=dword:00000000\r\n\"HeaderControl\"=\"ContainerTest.Header\"\r\n",
        "grouped.reg"));
    // Binding has to happen while the scoped registry is alive. The style and the header are given
    // only in the deeper sub-key, so both results show that the search goes down through the
    // group.
    bind();
    EXPECT_EQ(container->BottomBarStyle(), lib::bbsNone);
    EXPECT_NE(child("ManufacturerSpecHeader"), nullptr);
    std::string progId = kView;
    // The menu was never started, so its removal fails. With UseErrorHandler at 0 that error comes
    // out to the caller, which makes the setting visible from outside.
    EXPECT_THAT([&] { container->RemoveMenu("nothing", progId); },
                throwsComError(platform::com::kInvalidProcedureCall))
        << "without the error trap";
}

TEST_F(ContainerTest, TheEndOfItsWindowLeavesTheBridgeSoThatNothingKeepsTheContainer) {
    bind();
    ASSERT_TRUE(start("a"));
    // A weak pointer watches the container without keeping it alive. The fixture's own reference
    // must go before the removal, or it alone would hold the object and the last check would fail
    // whatever the bridge does.
    const std::weak_ptr<ctrl::ctrlGUIContainer> weak = container;
    container.reset();
    EXPECT_TRUE(controls.Remove("container"));
    EXPECT_EQ(bridge()->RegisteredControlCount(), 0u);
    EXPECT_TRUE(weak.expired());
}

// Names a header control that can be created. The setting goes in through the base constructor, so
// it is in the registry before a test body binds the container.
class HeaderTest : public ContainerTest {
protected:
    HeaderTest() : ContainerTest(kDtmKey + "\"HeaderControl\"=\"ContainerTest.Header\"\r\n\r\n") {}
};

TEST_F(HeaderTest, TheHeaderHearsEveryPassedOnCallBeforeTheViews) {
    bind();
    ASSERT_NE(child("ManufacturerSpecHeader"), nullptr);
    ASSERT_TRUE(start("a"));
    ASSERT_TRUE(start("b", kSimulation));
    // Binding and starting views leave calls of their own in the log. ElementsAre compares the
    // whole log, so it has to start empty here.
    log->clear();

    container->StopCurrentEditing();
    container->HideObject(entryOf("x"));
    container->ShowObject(entryOf("y"));
    container->LifeSignal(lib::kLifeSignalTransactionFinished, Variant());
    container->RefreshView();
    const std::string a = keyOf("a"), b = keyOf("b", kSimulation);
    // The first four calls give three entries each, header first and then the views in the order
    // they were started. RefreshView gives eight: a refresh round, a round of life signal 1, and
    // the online state, which goes to the two views but not to the header. The header is refreshed
    // through RefreshAllData where these views get RefreshView.
    EXPECT_THAT(*log, ElementsAre("ManufacturerSpecHeader.StopCurrentEditing()",
                                  a + ".StopCurrentEditing()", b + ".StopCurrentEditing()",
                                  "ManufacturerSpecHeader.HideObject(x)", a + ".HideObject(x)",
                                  b + ".HideObject(x)", "ManufacturerSpecHeader.ShowObject(y)",
                                  a + ".ShowObject(y)", b + ".ShowObject(y)",
                                  "ManufacturerSpecHeader.LifeSignal(3)", a + ".LifeSignal(3)",
                                  b + ".LifeSignal(3)", "ManufacturerSpecHeader.RefreshAllData()",
                                  a + ".RefreshView()", b + ".RefreshView()",
                                  "ManufacturerSpecHeader.LifeSignal(1)", a + ".LifeSignal(1)",
                                  b + ".LifeSignal(1)", a + ".SetIsOnline(False)",
                                  b + ".SetIsOnline(False)"));

    log->clear();
    container->RemoveAllMenus();
    EXPECT_EQ(child("ManufacturerSpecHeader"), nullptr);
    EXPECT_EQ(child(a), nullptr);
    EXPECT_EQ(tabs().count(), 0);
    // The exact list shows that the header is asked before the views and that each of the three is
    // asked once.
    EXPECT_THAT(*log, ElementsAre("ManufacturerSpecHeader.QueryClose()", a + ".QueryClose()",
                                  b + ".QueryClose()"));
    EXPECT_TRUE(start("a")) << "the collections start afresh";
}

class MissingHeaderTest : public ContainerTest {
protected:
    MissingHeaderTest()
        : ContainerTest(kDtmKey + "\"HeaderControl\"=\"ContainerTest.Nothing\"\r\n\r\n") {}
};

// A header that fails to be created must not stop the binding: the component model is set all the
// same, and no header widget is left behind.
TEST_F(MissingHeaderTest, AHeaderThatCannotBeCreatedIsLeftOut) {
    bind();
    EXPECT_EQ(container->ComponentModel(), set);
    EXPECT_EQ(child("ManufacturerSpecHeader"), nullptr);
}

TEST_F(ContainerTest, ObjectValueComesFromTheLastVisibleViewThatHasOne) {
    bind();
    ASSERT_TRUE(start("a"));
    ASSERT_TRUE(start("b", kTrend));
    // Null means that a view has no value and is passed over, while Empty counts as an answer. In
    // the first row b's Null leaves a's 5 standing; in the second b's Empty replaces it; in the
    // third both values are ignored because the views are hidden, which leaves Null.
    const struct {
        const char* name;
        Variant a, b;
        bool visible;
        Variant expected;
    } cases[] = {
        {"a value and Null", Variant(5), Variant::null(), true, Variant(5)},
        {"a value and Empty", Variant(5), Variant(), true, Variant()},
        {"no visible view", Variant(5), Variant(6), false, Variant::null()},
    };
    // The same two views serve all rows, so each pass sets both values and both visibilities anew.
    // Otherwise a row would inherit the state of the one before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        views.behaviour->objectValues["x"] = c.a;
        trends.behaviour->objectValues["x"] = c.b;
        child(keyOf("a"))->setVisible(c.visible);
        child(keyOf("b", kTrend))->setVisible(c.visible);
        const Variant answer = container->GetObjectValue(entryOf("x"));
        // Null and Empty are compared by their own tests first; the numbers are compared only
        // where the expected value is one.
        EXPECT_EQ(answer.isNull(), c.expected.isNull());
        EXPECT_EQ(answer.isEmpty(), c.expected.isEmpty());
        if (!c.expected.isNull() && !c.expected.isEmpty()) {
            EXPECT_EQ(answer.toInt32(), c.expected.toInt32());
        }
    }
}

TEST_F(ContainerTest, MembersThatAreNotTheContainersDoNothingOrRaiseNotImplemented) {
    // Answers true only for a ComError that carries E_NOTIMPL with a blank source and description.
    // A call that returns normally gives false, and an exception of another type is not caught
    // here, so it fails the test.
    const auto notImplemented = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const platform::com::ComError& error) {
            return error.number() == platform::com::E_NOTIMPL && error.source().empty() &&
                   error.description().empty();
        }
        return false;
    };
    EXPECT_TRUE(notImplemented([&] { container->EvaluationError("x"); }));
    EXPECT_TRUE(notImplemented([&] { container->ObjectError(entryOf("x"), 1); }));
    EXPECT_TRUE(notImplemented(
        [&] { container->ResponseCodeError({}, platform::hart::DDTransactionDef()); }));
    // The lock request is accepted but has no effect: it returns 0, and the state asked for next
    // is still unlocked.
    EXPECT_EQ(container->SetUILock(), 0);
    EXPECT_FALSE(container->IsUILocked());
    EXPECT_EQ(container->ErrorHandler(), nullptr);
    EXPECT_EQ(container->TraceObject(), nullptr);
}

TEST_F(ContainerTest, LanguageRetranslatesTabsStatusAndBarAndReachesTheViews) {
    bind();
    // The caption starts with a text without a language code, followed by pairs of code and text
    // separated by bars. For "ru" the tab therefore shows the text after that code, and for "de"
    // it shows "Parameter".
    ASSERT_TRUE(start("a", kView, "Parameters|de|Parameter|ru|Параметры"));
    log->clear();
    container->SetLanguageID("ru");
    EXPECT_EQ(container->LanguageID(), "ru");
    EXPECT_EQ(tabs().Caption(keyOf("a")), "Параметры");
    auto* statusHost = child("ctrlSmallBarControl")->findChild<QWidget*>("ctrlDTMStatus");
    ASSERT_NE(statusHost, nullptr);
    EXPECT_EQ(statusHost->toolTip().toStdString(), "Нет соединения")
        << "the status icon follows the online state from the binding on: its label shows";
    auto* refresh = child("ctrlSmallBarControl")->findChild<QAbstractButton*>("cmdRefreshS");
    container->SetLanguageID("de");
    EXPECT_EQ(tabs().Caption(keyOf("a")), "Parameter");
    EXPECT_EQ(refresh->toolTip().toStdString(), "Online-Datensatz aktualisieren");
    // Each change sends the language first and the refresh second, so a view reloads its data with
    // the new language already set.
    EXPECT_THAT(callsOf(keyOf("a")), ElementsAre("SetLanguageID(ru)", "RefreshAllData()",
                                                 "SetLanguageID(de)", "RefreshAllData()"));
}

TEST_F(ContainerTest, QueryCloseAsksTheViewsAndThenHoldsTheProcessLockForGood) {
    bind();
    ASSERT_TRUE(start("a"));
    container->SetLockControls(true);
    // Locked controls make the container refuse to close, but only for as long as the lock lasts:
    // the same call succeeds once it is released.
    EXPECT_FALSE(container->QueryClose());
    container->SetLockControls(false);
    log->clear();
    EXPECT_TRUE(container->QueryClose());
    EXPECT_THAT(callsOf(keyOf("a")), ElementsAre("QueryClose()"));
    // The successful close leaves the process lock set. From then on a second close is refused,
    // and GetComponentModel(false) gives null although the container was never unbound.
    EXPECT_TRUE(container->SyncProcessLock());
    EXPECT_FALSE(container->QueryClose());
    EXPECT_EQ(container->GetComponentModel(false), nullptr);
}

TEST_F(ContainerTest, FocusMakesTheContainerTheBridgesActiveControl) {
    bind();
    ASSERT_TRUE(start("a"));
    // A widget gets the keyboard focus only in a visible, active window, so the site is shown and
    // the host activated first. Each settle() lets the pending events take effect before the next
    // check.
    site->SetVisible(true);
    host->activateWindow();
    settle();
    QWidget* view = child(keyOf("a"));
    view->setFocusPolicy(Qt::StrongFocus);
    view->setFocus();
    settle();
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(bridge()->ActiveControl(), container);

    // Losing the focus clears it, unless another control has become the active one meanwhile.
    host->setFocus();
    settle();
    EXPECT_EQ(bridge()->ActiveControl(), nullptr);
    view->setFocus();
    settle();
    // The other control becomes active while the view still has the focus. The focus loss that
    // follows must then compare before it clears; clearing outright would leave null here.
    bridge()->SetActiveControl(messages);
    host->setFocus();
    settle();
    EXPECT_EQ(bridge()->ActiveControl(), messages);
}

TEST_F(ContainerTest, UpdatesAndRefreshesReachTheViewsThatTakeThem) {
    bind();
    ASSERT_TRUE(start("a"));
    ASSERT_TRUE(start("b", kSimulation));
    ASSERT_TRUE(start("c", kPlain));
    log->clear();
    container->SetLockUpdate(true);
    EXPECT_TRUE(container->LockUpdate());
    // The update lock is passed on to the views and does not hold back this refresh: it reaches
    // all three of them with the lock still on.
    container->RefreshView();
    EXPECT_THAT(callsOf(keyOf("a")), ElementsAre("SetLockUpdate(True)", "RefreshView()",
                                                 "LifeSignal(1)", "SetIsOnline(False)"));
    EXPECT_THAT(
        callsOf(keyOf("b", kSimulation)),
        ElementsAre("SetLockUpdate(True)", "RefreshView()", "LifeSignal(1)", "SetIsOnline(False)"));
    EXPECT_THAT(callsOf(keyOf("c", kPlain)),
                ElementsAre("RefreshAllData()", "LifeSignal(1)", "SetIsOnline(False)"))
        << "a view without the update interface is refreshed through IGuiCtrl";
}

TEST_F(ContainerTest, RefreshDataComesFromViewsWithoutObservedDataAndObservedDataFromTheOthers) {
    bind();
    ASSERT_TRUE(start("b", kSimulation));
    ASSERT_TRUE(start("a"));
    platform::hart::DDObjectList refresh;
    platform::hart::DDObjectList observed;
    container->CollectRefreshData(refresh);
    container->CollectObservedData(observed);
    // Both views are running, yet each list gets one entry: b supplies refresh data, a supplies
    // observed data, and neither appears in the other's list. The lists count from 1.
    ASSERT_EQ(refresh.Count(), 1);
    EXPECT_EQ(refresh.Item(1).Name(), "b_refresh");
    ASSERT_EQ(observed.Count(), 1);
    EXPECT_EQ(observed.Item(1).Name(), "a_observed");

    container->SetLockControls(true);
    // One list takes both calls, so a count of 0 shows that neither adds anything while the
    // controls are locked.
    platform::hart::DDObjectList locked;
    container->CollectRefreshData(locked);
    container->CollectObservedData(locked);
    EXPECT_EQ(locked.Count(), 0);
}

TEST_F(ContainerTest, PrintRequestsReachTheViewTheirFunctionNames) {
    bind();
    ASSERT_TRUE(start("trend_menu", kTrend));
    ASSERT_TRUE(start("a"));
    Variant result;
    // The function name has the form of a view key, the menu followed by the ProgID in brackets,
    // and must match a started view. The view's answer comes back through the last argument.
    EXPECT_TRUE(container->DoPrint("trend_menu [ContainerTest.Trend]", "BMP,640,480", result));
    EXPECT_EQ(result.toString(), "print.bmp");
    EXPECT_THAT(callsOf(keyOf("trend_menu", kTrend)),
                ::testing::Contains("DoPrint(trend_menu [ContainerTest.Trend],BMP,640,480)"));
    // The ProgID matches a running view but the menu does not, so the request finds no view and
    // gives false.
    EXPECT_FALSE(container->DoPrint("other_menu [ContainerTest.Trend]", "EMF", result));
    EXPECT_FALSE(container->DoPrint("a [ContainerTest.View]", "EMF", result))
        << "a view that cannot print";
    EXPECT_FALSE(container->DoPrint("trend_menu", "EMF", result))
        << "without brackets the key is the menu alone";
}

} // namespace
