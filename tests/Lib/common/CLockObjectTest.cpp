/*
 * Checks that a CLockObject takes a UI lock on a bridge in SetLock and gives it back when it ends
 * or is set to another bridge. The recording bridge lists the lock ids still held, so the tests
 * can follow each lock, and a failing variant raises from both lock members to show that nothing
 * escapes.
 */
#include "Lib/common/CLockObject.h"

#include "tests/support/RecordingGuiBridge.h"

#include "platform/com/ComError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using lib::CLockObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::RecordingGuiBridge;

/// A bridge whose lock members fail.
class FailingLockBridge : public RecordingGuiBridge {
public:
    std::int32_t SetUILock() override { fail(); }
    void ReleaseUILock(std::int32_t id) override {
        // Recorded before raising, so the attempt can still be seen.
        releaseAttempts.push_back(id);
        fail();
    }
    std::vector<std::int32_t> releaseAttempts;

private:
    [[noreturn]] static void fail() {
        throw platform::com::ComError(platform::com::E_FAIL, "FailingLockBridge", "lock fails");
    }
};

TEST(CLockObject, TwoLocksHoldTheBridgeUntilBothHaveEnded) {
    const auto bridge = std::make_shared<RecordingGuiBridge>();
    // Optionals let the test end each lock at a chosen moment with reset().
    std::optional<CLockObject> first(std::in_place);
    std::optional<CLockObject> second(std::in_place);
    first->SetLock(bridge);
    second->SetLock(bridge);
    EXPECT_THAT(bridge->heldLocks, ElementsAre(1, 2));

    first.reset();
    EXPECT_THAT(bridge->heldLocks, ElementsAre(2));
    EXPECT_TRUE(bridge->IsUILocked());
    second.reset();
    EXPECT_THAT(bridge->heldLocks, IsEmpty());
}

TEST(CLockObject, ASecondSetLockDoesNotLeaveTheFirstLockBehind) {
    const auto bridge = std::make_shared<RecordingGuiBridge>();
    const auto other = std::make_shared<RecordingGuiBridge>();
    {
        CLockObject lock;
        lock.SetLock(bridge);
        lock.SetLock(other);
        EXPECT_THAT(bridge->heldLocks, IsEmpty());
        // The id is 1 again because each bridge numbers its own locks.
        EXPECT_THAT(other->heldLocks, ElementsAre(1));
    }
    EXPECT_THAT(other->heldLocks, IsEmpty());
}

TEST(CLockObject, NeverRaises) {
    { CLockObject unused; } // ends without SetLock: nothing to release

    const auto failing = std::make_shared<FailingLockBridge>();
    {
        CLockObject lock;
        EXPECT_NO_THROW(lock.SetLock(failing));
        EXPECT_EQ(lock.LockId(), 0);
    }
    // The failed SetLock left the id at 0, yet the destructor still tried to release it and
    // swallowed the error.
    EXPECT_THAT(failing->releaseAttempts, ElementsAre(0));

    auto gone = std::make_shared<RecordingGuiBridge>();
    CLockObject lock;
    lock.SetLock(gone);
    // This drops the last owner, so the lock itself must not keep the bridge alive.
    gone.reset(); // the bridge ended first: its locks went with it
    EXPECT_EQ(lock.GUI(), nullptr);
}

} // namespace
