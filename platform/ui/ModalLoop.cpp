#include "platform/ui/ModalLoop.h"

#include "platform/async/Dispatcher.h"

#include <QDialog>
#include <QPointer>

#include <chrono>

namespace platform::ui {

int runModal(QDialog& dialog) {
    auto& dispatcher = platform::async::Dispatcher::current();
    QPointer<QDialog> guard(&dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    const auto closed = [&] { return !guard || !guard->isVisible(); };
    // The dispatcher takes a time limit; a modal window has none, so the wait starts over.
    while (!dispatcher.runUntil(closed, std::chrono::hours(1))) {
    }
    return guard ? guard->result() : QDialog::Rejected;
}

} // namespace platform::ui
