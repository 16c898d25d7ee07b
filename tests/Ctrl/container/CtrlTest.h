#pragma once

#include "Ctrl/container/PlinthCtlCompat.h"
#include "tests/support/qt/QtVirtualTimeTest.h"

namespace ctrltest {

/// Base fixture of the control-library suites: widget tests on virtual time, each starting with
/// no default language on the thread.
class CtrlTest : public testsupport::QtVirtualTimeTest {
protected:
    CtrlTest() { ctrl::PlinthCtlCompat::resetThreadState(); }
    ~CtrlTest() override { ctrl::PlinthCtlCompat::resetThreadState(); }
};

} // namespace ctrltest
