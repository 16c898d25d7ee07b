#pragma once

#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace testsupport {

/// Base fixture for tests that involve time, timers or signals: a fresh VirtualClock and a
/// Dispatcher over it, installed as the test thread's Dispatcher::current() for the whole test.
///
/// Installed in the constructor rather than in SetUp(), so that members of a derived fixture
/// (built before SetUp() runs, and possibly starting timers) already find it; removed after
/// those members are gone.
class VirtualTimeTest : public ::testing::Test {
protected:
    VirtualTimeTest();
    ~VirtualTimeTest() override;

    /// The application's loop for `span` of virtual time (Dispatcher::runFor); returns at once.
    void runFor(std::chrono::milliseconds span) { dispatcher.runFor(span); }

    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher{clock};

private:
    std::optional<platform::async::ScopedDispatcher> m_installation;
};

} // namespace testsupport
