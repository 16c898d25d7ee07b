#pragma once

class QDialog;

namespace platform::ui {

/// Shows `dialog` application-modal and waits until it is closed, answering its result code.
/// The wait runs the thread's dispatcher loop (Dispatcher::runUntil), not a loop of Qt's own:
/// timers, signals and Qt events keep coming meanwhile, the wait does not count as a synchronous
/// wait (the modal level stays), and under a VirtualClock time advances as in any other turn.
/// Raises ComError E_UNEXPECTED when no dispatcher is installed on the thread.
int runModal(QDialog& dialog);

} // namespace platform::ui
