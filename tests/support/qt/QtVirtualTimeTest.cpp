#include "tests/support/qt/QtVirtualTimeTest.h"

#include <chrono>

namespace testsupport {

QtVirtualTimeTest::QtVirtualTimeTest() : host(std::make_unique<QWidget>()) {
    host->resize(800, 200);
    host->show();
}

QtVirtualTimeTest::~QtVirtualTimeTest() {
    host.reset();
    settle();
}

void QtVirtualTimeTest::settle() {
    runFor(std::chrono::milliseconds{0});
}

} // namespace testsupport
