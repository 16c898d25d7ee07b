#include "platform/ui/ModalLoop.h"

#include "platform/async/Dispatcher.h"
#include "platform/com/ScopeExit.h"

#include <QDialog>
#include <QPointer>

#include <chrono>
#include <utility>

namespace platform::ui {

namespace {

struct ModalState {
    std::vector<QPointer<QDialog>> running;
    std::function<void(QDialog&)> observer;
};

ModalState& modalState() {
    thread_local ModalState state;
    return state;
}

} // namespace

int runModal(QDialog& dialog) {
    auto& dispatcher = platform::async::Dispatcher::current();
    QPointer<QDialog> guard(&dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    auto& state = modalState();
    state.running.push_back(guard);
    const platform::com::ScopeExit listed([&] {
        // A dialog deleted while it was waited for leaves an empty entry: it goes as well.
        std::erase_if(state.running,
                      [&](const QPointer<QDialog>& entry) { return !entry || entry == guard; });
    });
    if (state.observer) {
        auto observer = state.observer; // may replace itself while it runs
        observer(dialog);
    }
    const auto closed = [&] { return !guard || !guard->isVisible(); };
    // The dispatcher takes a time limit; a modal window has none, so the wait starts over.
    while (!dispatcher.runUntil(closed, std::chrono::hours(1))) {
    }
    return guard ? guard->result() : QDialog::Rejected;
}

std::vector<QDialog*> runningModals() {
    std::vector<QDialog*> dialogs;
    for (const auto& dialog : modalState().running)
        if (dialog)
            dialogs.push_back(dialog.data());
    return dialogs;
}

std::function<void(QDialog&)> observeModals(std::function<void(QDialog&)> observer) {
    return std::exchange(modalState().observer, std::move(observer));
}

} // namespace platform::ui
