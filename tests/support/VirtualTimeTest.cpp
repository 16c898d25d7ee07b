#include "tests/support/VirtualTimeTest.h"

namespace testsupport {

VirtualTimeTest::VirtualTimeTest() {
    // Whatever an earlier test on this thread left installed or counted must not leak in.
    platform::async::Dispatcher::resetThreadState();
    m_installation.emplace(dispatcher);
}

VirtualTimeTest::~VirtualTimeTest() {
    m_installation.reset();
    platform::async::Dispatcher::resetThreadState();
}

} // namespace testsupport
