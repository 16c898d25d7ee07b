#pragma once

#include "platform/async/Asynchronizer.h"

#include <QPointer>

#include <chrono>
#include <vector>

class QDialog;

namespace testsupport {

/// Ends a modal dialog that nobody answers. A widget test that cannot answer a dialog it opened
/// (a button it clicks stays disabled, a key goes elsewhere) would otherwise wait in the dialog's
/// loop until the test runner's time-out. The watchdog looks at the dialogs that wait for an
/// answer (platform::ui::runningModals) once a second of the dispatcher's time; one that stayed
/// open for `limit` fails the running test, with its title and what it shows, and is closed as by
/// its title bar, so that the test goes on to its end. Under virtual time the limit passes in
/// well under a second.
///
/// Needs the thread's dispatcher for as long as it lives; a fixture holds one beside it.
class DialogWatchdog {
public:
    static constexpr std::chrono::milliseconds kDefaultLimit{120'000};

    explicit DialogWatchdog(std::chrono::milliseconds limit = kDefaultLimit);
    DialogWatchdog(const DialogWatchdog&) = delete;
    DialogWatchdog& operator=(const DialogWatchdog&) = delete;

private:
    void look();

    struct Seen {
        QPointer<QDialog> dialog;
        std::chrono::milliseconds since;
    };

    std::chrono::milliseconds m_limit;
    std::vector<Seen> m_seen;
    platform::async::Asynchronizer m_timer;
};

} // namespace testsupport
