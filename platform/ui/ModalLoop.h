#pragma once

#include <functional>
#include <vector>

class QDialog;

namespace platform::ui {

/// Shows `dialog` application-modal and waits until it is closed, answering its result code.
/// The wait runs the thread's dispatcher loop (Dispatcher::runUntil), not a loop of Qt's own:
/// timers, signals and Qt events keep coming meanwhile, the wait does not count as a synchronous
/// wait (the modal level stays), and under a VirtualClock time advances as in any other turn.
/// Raises ComError E_UNEXPECTED when no dispatcher is installed on the thread.
int runModal(QDialog& dialog);

/// The dialogs that runModal() waits for on this thread right now, the outermost first (the
/// last one is the one on top). Empty outside any such wait.
std::vector<QDialog*> runningModals();

/// Hears each dialog that runModal() begins to wait for on this thread, once it is shown and
/// listed in runningModals(). The observer runs inside runModal(), before its loop turns: work
/// that needs the dialog's own loop (closing it, say) is posted from there. An empty function
/// stops it. Answers the observer it replaces, so that a scope can put it back.
std::function<void(QDialog&)> observeModals(std::function<void(QDialog&)> observer);

} // namespace platform::ui
