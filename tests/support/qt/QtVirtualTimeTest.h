#pragma once

#include "platform/ui/QtEventPump.h"
#include "tests/support/VirtualTimeTest.h"
#include "tests/support/qt/DialogWatchdog.h"

#include <QWidget>

#include <memory>

namespace testsupport {

/// Base fixture of widget tests: virtual time as in VirtualTimeTest, with Qt's events pumped by
/// every dispatcher turn, a shown top-level window to put the widgets under test in, and a
/// watchdog that fails a test which leaves a modal dialog unanswered.
class QtVirtualTimeTest : public VirtualTimeTest {
protected:
    QtVirtualTimeTest();
    ~QtVirtualTimeTest() override;

    /// Runs the dispatcher for one turn, so that Qt's pending events (layout, paint) are done.
    void settle();

    platform::ui::QtEventPump pump{dispatcher};
    DialogWatchdog dialogWatchdog;
    std::unique_ptr<QWidget> host;
};

} // namespace testsupport
