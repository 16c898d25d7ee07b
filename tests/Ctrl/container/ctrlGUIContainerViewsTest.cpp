// The container's views and tabs: the view key, starting and removing views and SDK modules,
// the report of a view that fails to start, and the layout of views, tabs and bar.
#include "Ctrl/container/ctrlGUIContainer.h"

#include "Ctrl/container/SmallBarControl.h"
#include "platform/com/ComError.h"
#include "platform/ui/Twips.h"
#include "tests/Ctrl/container/ContainerTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/qt/TestImages.h"

#include <QAbstractButton>

#include <gmock/gmock.h>

namespace {

using ctrltest::ContainerTest;
using platform::ui::placementInTwips;
using platform::ui::TwipsRect;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::throwsComError;

const std::string kDtmKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n";

TEST_F(ContainerTest, ViewsStartInTabsUnderTheirViewKey) {
    bind();
    ASSERT_TRUE(start("a", kView, "First|de|Erste", lib::gatUDW));
    ASSERT_TRUE(start("b", kTrend, "Second", lib::gatUW));
    const std::string a = keyOf("a"), b = keyOf("b", kTrend);
    EXPECT_EQ(a, "a_ContainerTest_View");
    ASSERT_EQ(tabs().count(), 2);
    EXPECT_EQ(tabs().Key(0), a);
    EXPECT_EQ(tabs().Tag(a), a);
    EXPECT_EQ(tabs().Caption(a), "First");
    EXPECT_EQ(tabs().Key(1), b);
    EXPECT_EQ(tabs().SelectedKey(), b) << "the view started last";
    ASSERT_NE(child(a), nullptr);
    EXPECT_TRUE(child(a)->focusPolicy() & Qt::TabFocus);
    const auto calls = callsOf(a);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 3),
                ElementsAre("SetActionType(7)", "SetStartMenu(a)", "SetIsOnline(False)"));
    EXPECT_THAT(calls, ::testing::Contains("SetSynchronousMode(True)"));
    EXPECT_EQ(views.view(a)->menu(), "a");

    const struct {
        lib::enumGuiActions action;
        bool synchronous;
    } modes[] = {{lib::gatUW, true}, {lib::gatWriteIncremental, true}, {lib::gatUD, false}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.action);
        const std::string menu = "m" + std::to_string(mode.action);
        ASSERT_TRUE(start(menu, kSimulation, "", mode.action));
        EXPECT_EQ(simulations.view(keyOf(menu, kSimulation))->synchronousMode(), mode.synchronous);
    }
}

TEST_F(ContainerTest, AnEmptyProgIdStartsTheParameterView) {
    testsupport::StubViewClass parameterViews(
        std::string(ctrl::ctrlGUIContainer::kDefaultViewProgID), Kind::Observing, log);
    bind();
    std::string title = "T";
    auto action = lib::gatUDW;
    std::string progId;
    ASSERT_TRUE(container->StartMenu("device_setup", title, action, progId));
    EXPECT_EQ(progId, ctrl::ctrlGUIContainer::kDefaultViewProgID);
    EXPECT_TRUE(tabs().contains("device_setup_TSYHKV_H__301Ctrl_ctrlStdParam"));
}

TEST_F(ContainerTest, AViewThatCannotBeAddedChangesNothing) {
    bind();
    ASSERT_TRUE(start("a"));
    log->clear();
    EXPECT_FALSE(start("a")) << "a view of that key runs already";
    EXPECT_FALSE(start("b", "ContainerTest.Nothing"));
    EXPECT_EQ(tabs().count(), 1);
    EXPECT_THAT(*log, IsEmpty());
    EXPECT_THAT(messages->userMessages, IsEmpty());

    // A control that is no view fails before its start, and what was added stays.
    EXPECT_THAT([&] { start("c", kNoView); }, throwsComError(platform::com::kTypeMismatch));
    EXPECT_TRUE(tabs().contains(keyOf("c", kNoView)));
}

TEST_F(ContainerTest, AFailingStartIsReportedAndWhatWasAddedIsRemoved) {
    bind();
    ASSERT_TRUE(start("a"));
    views.behaviour->missingMenus = {"missing"};
    EXPECT_FALSE(start("missing", kView, "Lost"));
    ASSERT_EQ(messages->userMessages.size(), 1u);
    EXPECT_EQ(messages->userMessages[0].title, "DD - Evaluation Error");
    EXPECT_EQ(messages->userMessages[0].prompt,
              "Failed to start Menu:missing:Lost with ContainerTest.View");
    const std::string key = keyOf("missing");
    EXPECT_FALSE(tabs().contains(key));
    EXPECT_EQ(child(key), nullptr);
    EXPECT_THAT(callsOf(key), ::testing::Contains("QueryClose()"));
    EXPECT_EQ(tabs().count(), 1);
    EXPECT_TRUE(start("missing", kTrend)) << "another view of that menu is another key";
}

TEST_F(ContainerTest, AViewThatTakesTheGuardWhileAnotherHoldsItFailsToStart) {
    bind();
    views.behaviour->takesGuard = true;
    ASSERT_TRUE(start("a")) << "the guard is free";
    EXPECT_FALSE(container->SyncProcessLock()) << "and was let go";
    const auto held = container->GetComponentModel(true);
    EXPECT_FALSE(start("b"));
    ASSERT_EQ(messages->userMessages.size(), 1u);
    EXPECT_EQ(messages->userMessages[0].prompt,
              "Failed to start Menu:b:Title with " + std::string(kView));
    EXPECT_FALSE(tabs().contains(keyOf("b")));
}

TEST_F(ContainerTest, TheSizeProbeKeepsTheLargestViewAndTheContainerNeverGetsSmaller) {
    bind();
    site->SetVisible(true);
    views.behaviour->minimumSize = QSize(200, 100);
    ASSERT_TRUE(start("a"));
    trends.behaviour->minimumSize = QSize(50, 20);
    ASSERT_TRUE(start("b", kTrend));
    container->SetWidth(1000);
    container->SetHeight(1000);
    settle();
    // 200 by 100 pixels, plus the tab row and frame of two tabs and the small bar.
    const TwipsRect strip = placementInTwips(tabs());
    const TwipsRect client = tabs().ClientArea();
    const double bar = placementInTwips(*child("ctrlSmallBarControl")).height;
    EXPECT_EQ(container->width(), std::lround(3000 + strip.width - client.width));
    EXPECT_EQ(container->height(), std::lround(1500 + bar + strip.height - client.height));
}

TEST_F(ContainerTest, ViewsStartedWhileLockedStartDisabled) {
    bind();
    container->SetLockControls(true);
    ASSERT_TRUE(start("a"));
    EXPECT_FALSE(views.view(keyOf("a"))->enabled());
}

class NoErrorTrapTest : public ContainerTest {
protected:
    NoErrorTrapTest() : ContainerTest(kDtmKey + "\"UseErrorHandler\"=dword:00000000\r\n\r\n") {}
};

TEST_F(ContainerTest, RemoveMenuRemovesTheViewAndANameNoViewHasNothing) {
    bind();
    ASSERT_TRUE(start("a"));
    ASSERT_TRUE(start("b"));
    std::string progId = kView;
    container->RemoveMenu("a", progId);
    EXPECT_FALSE(tabs().contains(keyOf("a")));
    EXPECT_EQ(child(keyOf("a")), nullptr);
    EXPECT_THAT(callsOf(keyOf("a")), ::testing::Contains("QueryClose()"));
    container->RemoveMenu("nothing", progId);
    EXPECT_EQ(tabs().count(), 1);
}

TEST_F(NoErrorTrapTest, WithoutTheErrorTrapRemovingANameNoViewHasFails) {
    bind();
    ASSERT_TRUE(start("a"));
    std::string progId = kView;
    EXPECT_THAT([&] { container->RemoveMenu("nothing", progId); },
                throwsComError(platform::com::kInvalidProcedureCall));
    auto action = lib::gatUDW;
    std::string title;
    std::string oneWord = "Single";
    EXPECT_THAT([&] { container->StartMenu("m", title, action, oneWord); },
                throwsComError(platform::com::kSubscriptOutOfRange))
        << "a ProgID of one part makes no view key without the error trap";
    EXPECT_EQ(tabs().count(), 1);
}

TEST_F(ContainerTest, SdkModulesStartInTabsTitledWithTheirProgId) {
    const testsupport::RecordedMessageBoxes boxes;
    bind();
    std::shared_ptr<platform::sdk::SDKUIModule> module;
    std::string title = kModule;
    std::string progId = kModule;
    std::int32_t action = lib::gatUDW;
    ASSERT_TRUE(container->StartViewBySdk("offline_root_menu", title, module, action, progId));
    ASSERT_NE(module, nullptr);
    const std::string key = keyOf("offline_root_menu", kModule);
    EXPECT_EQ(tabs().Caption(key), kModule);
    EXPECT_EQ(tabs().SelectedKey(), key);
    EXPECT_THAT(boxes.boxes, IsEmpty());

    std::string viewProgId = kView;
    EXPECT_FALSE(container->StartViewBySdk("m", title, module, action, viewProgId));
    EXPECT_EQ(module, nullptr);
    std::string unknown = "ContainerTest.Nothing";
    EXPECT_FALSE(container->StartViewBySdk("m", title, module, action, unknown));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Module ContainerTest.View doesn't support SDK functionality");
    EXPECT_THAT(boxes.boxes[1].text, ::testing::StartsWith("Error 429 : "));
    EXPECT_THAT(boxes.boxes[1].text, ::testing::EndsWith("\r\nPlease report this Error!"));
    EXPECT_EQ(boxes.boxes[1].style, 16);
    EXPECT_EQ(child(keyOf("m", kView)), nullptr);

    container->RemoveMenu("offline_root_menu", progId);
    EXPECT_EQ(tabs().count(), 0);
    EXPECT_EQ(child(key), nullptr);
}

// ---- layout ---------------------------------------------------------------------------------

TEST_F(ContainerTest, ViewsFillTheClientAreaAndOneTabHidesTheStrip) {
    bind();
    site->SetVisible(true);
    ASSERT_TRUE(start("a", kView, "Parameters"));
    const TwipsRect strip = placementInTwips(tabs());
    EXPECT_FALSE(tabs().isVisibleTo(&window()));
    EXPECT_EQ(placementInTwips(*child(keyOf("a"))), strip) << "one view fills the middle";
    EXPECT_EQ(strip.top, 0) << "no header control";

    ASSERT_TRUE(start("b", kTrend, "Trend"));
    EXPECT_TRUE(tabs().isVisibleTo(&window()));
    const TwipsRect client = tabs().ClientArea();
    EXPECT_EQ(placementInTwips(*child(keyOf("a"))), client);
    EXPECT_EQ(placementInTwips(*child(keyOf("b", kTrend))), client);
    EXPECT_FALSE(child(keyOf("a"))->isVisibleTo(&window())) << "only the selected view shows";
    EXPECT_TRUE(child(keyOf("b", kTrend))->isVisibleTo(&window()));

    tabs().Select(keyOf("a"));
    EXPECT_TRUE(child(keyOf("a"))->isVisibleTo(&window()));
    EXPECT_FALSE(child(keyOf("b", kTrend))->isVisibleTo(&window()));
    testsupport::renderWidget(window(), "container-two-views");
}

TEST_F(ContainerTest, TheSmallBarSitsAtTheBottomWithoutItsTransferButtons) {
    bind();
    ASSERT_TRUE(start("a"));
    site->SetVisible(true);
    QWidget* bar = child("ctrlSmallBarControl");
    ASSERT_TRUE(bar->isVisibleTo(&window()));
    EXPECT_EQ(bar->geometry().bottom(), window().height() - 1);
    EXPECT_EQ(bar->width(), window().width());
    for (const char* button : {"cmdUploadS", "cmdDownloadS", "cmdWriteS"}) {
        SCOPED_TRACE(button);
        EXPECT_TRUE(bar->findChild<QAbstractButton*>(button)->isHidden());
    }
    const TwipsRect strip = placementInTwips(tabs());
    EXPECT_DOUBLE_EQ(strip.top + strip.height, placementInTwips(*bar).top - 1)
        << "one twip stays free above the bar";
    testsupport::renderWidget(window(), "container-small-bar");
}

class BigBarTest : public ContainerTest {
protected:
    BigBarTest() : ContainerTest(kDtmKey + "\"BottomBarStyle\"=dword:00000002\r\n\r\n") {}
};

TEST_F(BigBarTest, TheBigStyleLaysOutAsNone) {
    bind();
    EXPECT_EQ(container->BottomBarStyle(), lib::bbsBig) << "read before any layout";
    EXPECT_EQ(container->BottomBarStyle(), lib::bbsNone) << "the first read laid out";
    ASSERT_TRUE(start("a"));
    site->SetVisible(true);
    EXPECT_FALSE(child("ctrlSmallBarControl")->isVisibleTo(&window()));
    const TwipsRect strip = placementInTwips(tabs());
    EXPECT_DOUBLE_EQ(strip.top + strip.height,
                     platform::ui::Twips::fromPixelsY(window().height()) - 1);
}

TEST_F(ContainerTest, NothingIsLaidOutBeforeASetIsBound) {
    site->SetVisible(true);
    const QRect before = tabs().geometry();
    container->SetWidth(6000);
    EXPECT_EQ(tabs().geometry(), before);
    EXPECT_EQ(container->BottomBarStyle(), lib::bbsBig);
    EXPECT_EQ(container->BottomBarStyle(), lib::bbsBig);
}

} // namespace
