// Guarded access to the container's component set, and the container's locks.
#include "Ctrl/container/clsSyncAccess.h"

#include "Ctrl/container/ctrlGUIContainer.h"
#include "platform/async/Asynchronizer.h"
#include "platform/ui/MousePointer.h"
#include "tests/Ctrl/container/ContainerTest.h"

#include <gmock/gmock.h>

namespace {

using ctrltest::ContainerTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kRefused[] =
    "Control tried to access the Component model, while it was already locked synchronous!";

TEST_F(ContainerTest, ASecondRequestWhileAGuardLivesIsRefusedAndTraced) {
    bind();
    auto guard = container->GetComponentModel(true);
    ASSERT_NE(guard, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ctrl::clsSyncAccess>(guard), nullptr);
    EXPECT_EQ(guard->DDKernel(), set->DDKernel());
    EXPECT_EQ(guard->DDWorkerDB(), set->DDWorkerDB());
    EXPECT_EQ(guard->DDGUI(), set->DDGUI());
    EXPECT_EQ(guard->KernelInformation(), set->KernelInformation());
    EXPECT_TRUE(container->SyncProcessLock());
    EXPECT_EQ(platform::ui::MousePointer(window()), platform::ui::vbHourglass);
    EXPECT_EQ(bridge()->ActiveControl(), container);

    EXPECT_EQ(container->GetComponentModel(true), nullptr);
    EXPECT_THAT(refusals(), ElementsAre(kRefused));
    EXPECT_EQ(container->GetComponentModel(false), nullptr);
    EXPECT_THAT(refusals(), ElementsAre(kRefused)) << "a quiet request is refused quietly";

    // The lock goes with the last reference.
    auto copy = guard;
    guard.reset();
    EXPECT_TRUE(container->SyncProcessLock());
    copy.reset();
    EXPECT_FALSE(container->SyncProcessLock());
    EXPECT_EQ(platform::ui::MousePointer(window()), platform::ui::vbDefault);
    EXPECT_NE(container->GetComponentModel(true), nullptr);
}

TEST_F(ContainerTest, ARefreshHeldBackByTheGuardRunsOnceWhenItsLastReferenceGoes) {
    bind();
    ASSERT_TRUE(start("a"));
    const std::string a = keyOf("a");
    const auto refreshes = [&] {
        const auto calls = callsOf(a);
        return std::count(calls.begin(), calls.end(), "RefreshView()");
    };

    container->RefreshView();
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(refreshes(), 1) << "without a guard nothing is repeated";

    auto guard = container->GetComponentModel(true);
    container->RefreshView();
    EXPECT_EQ(refreshes(), 2);
    guard.reset();
    EXPECT_EQ(refreshes(), 3);
    auto next = container->GetComponentModel(true);
    next.reset();
    EXPECT_EQ(refreshes(), 3) << "the held-back refresh ran once";
}

TEST_F(ContainerTest, LockControlsDisablesTheViewsTheTabStripAndTheContainer) {
    bind();
    ASSERT_TRUE(start("a"));
    ASSERT_TRUE(start("b", kTrend));
    log->clear();
    container->SetLockControls(true);
    EXPECT_TRUE(container->LockControls());
    EXPECT_FALSE(tabs().isEnabled());
    EXPECT_FALSE(window().isEnabled());
    EXPECT_FALSE(views.view(keyOf("a"))->enabled());
    EXPECT_FALSE(trends.view(keyOf("b", kTrend))->enabled());
    EXPECT_THAT(callsOf(keyOf("a")), ElementsAre("SetEnabled(False)"));

    // While locked, a tab click changes nothing.
    tabs().Select(keyOf("a"));
    EXPECT_FALSE(
        window().findChild<QWidget*>(QString::fromStdString(keyOf("a")))->isVisibleTo(&window()));

    container->SetLockControls(false);
    EXPECT_TRUE(tabs().isEnabled());
    EXPECT_TRUE(window().isEnabled());
    EXPECT_TRUE(views.view(keyOf("a"))->enabled());
}

TEST_F(ContainerTest, InsideASynchronousWaitLockingLeavesTheContainerEnabled) {
    bind();
    ASSERT_TRUE(start("a"));
    platform::async::Asynchronizer wait;
    wait.setHandlers(nullptr,
                     [&](const platform::com::Variant&) { container->SetLockControls(true); });
    wait.Signal(platform::com::Variant(0));
    dispatcher.DispatchStep();
    ASSERT_TRUE(container->LockControls());
    EXPECT_TRUE(window().isEnabled());
    EXPECT_FALSE(tabs().isEnabled());
    EXPECT_FALSE(views.view(keyOf("a"))->enabled());
    container->SetLockControls(false);
    EXPECT_TRUE(window().isEnabled());
}

TEST_F(ContainerTest, AHelpFileWithoutABusinessObjectToAskFails) {
    EXPECT_THROW(container->SetExternalHelpFile("help.html"), platform::com::ComError);
}

} // namespace
