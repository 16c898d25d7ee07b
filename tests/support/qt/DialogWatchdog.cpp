#include "tests/support/qt/DialogWatchdog.h"

#include "platform/async/Dispatcher.h"
#include "platform/ui/ModalLoop.h"
#include "tests/support/qt/ShownTexts.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace testsupport {

namespace {

constexpr std::int32_t kLookIntervalMs = 1000;

/// The dialog as a person would name it: its title and the texts it shows.
std::string describe(const QDialog& dialog) {
    std::string description = "\"" + dialog.windowTitle().toStdString() + "\"";
    for (const ShownText& shown : shownTexts(dialog)) {
        const std::string text = shown.text.simplified().toStdString();
        if (!text.empty() && text != dialog.windowTitle().toStdString())
            description += " | " + text;
    }
    return description;
}

} // namespace

DialogWatchdog::DialogWatchdog(std::chrono::milliseconds limit) : m_limit(limit) {
    m_timer.setHandlers([this] { look(); }, nullptr);
    m_timer.Start(kLookIntervalMs);
}

void DialogWatchdog::look() {
    const auto now = platform::async::Dispatcher::current().clock().now();
    const auto running = platform::ui::runningModals();
    std::erase_if(m_seen, [&](const Seen& seen) {
        return !seen.dialog ||
               std::find(running.begin(), running.end(), seen.dialog.data()) == running.end();
    });
    for (QDialog* dialog : running)
        if (std::none_of(m_seen.begin(), m_seen.end(),
                         [&](const Seen& seen) { return seen.dialog == dialog; }))
            m_seen.push_back({dialog, now});
    // The innermost one first: an outer dialog cannot close before the one over it.
    for (auto seen = m_seen.rbegin(); seen != m_seen.rend(); ++seen) {
        if (!seen->dialog || now - seen->since < m_limit)
            continue;
        ADD_FAILURE() << "the dialog " << describe(*seen->dialog) << " waited "
                      << std::chrono::duration_cast<std::chrono::seconds>(now - seen->since).count()
                      << " s for an answer the test did not give; closed by its title bar";
        const QPointer<QDialog> dialog = seen->dialog;
        seen->dialog = nullptr;
        dialog->close();
        return;
    }
}

} // namespace testsupport
