#pragma once

#include "platform/ui/QtEventPump.h"
#include "tests/support/VirtualTimeTest.h"

#include <QWidget>

#include <memory>

namespace testsupport {

/// Base fixture of widget tests: virtual time as in VirtualTimeTest, with Qt's events pumped by
/// every dispatcher turn, and a shown top-level window to put the widgets under test in.
class QtVirtualTimeTest : public VirtualTimeTest {
protected:
    QtVirtualTimeTest();
    ~QtVirtualTimeTest() override;

    /// Runs the dispatcher for one turn, so that Qt's pending events (layout, paint) are done.
    void settle();

    platform::ui::QtEventPump pump{dispatcher};
    std::unique_ptr<QWidget> host;
};

} // namespace testsupport
