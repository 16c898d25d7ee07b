#include "frame/UnattendedDialogs.h"

#include "platform/async/Asynchronizer.h"
#include "platform/ui/ModalLoop.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>

namespace frame {

UnattendedDialogs::UnattendedDialogs(std::ostream& err, std::string prefix)
    : m_err(err), m_prefix(std::move(prefix)),
      m_canceller(std::make_unique<platform::async::Asynchronizer>()) {
    m_canceller->setHandlers(nullptr, [this](const platform::com::Variant&) { cancelRunning(); });
    m_previousObserver = platform::ui::observeModals([this](QDialog&) {
        if (m_started)
            m_canceller->Signal(platform::com::Variant());
    });
}

UnattendedDialogs::~UnattendedDialogs() {
    platform::ui::observeModals(std::move(m_previousObserver));
}

void UnattendedDialogs::start(const std::string& reason) {
    if (m_started)
        return;
    m_started = true;
    m_reason = reason;
    if (!platform::ui::runningModals().empty())
        m_canceller->Signal(platform::com::Variant());
}

void UnattendedDialogs::cancelRunning() {
    // The one on top first: it is the one whose loop runs this.
    const auto running = platform::ui::runningModals();
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        cancel(**it);
}

void UnattendedDialogs::cancel(QDialog& dialog) {
    if (!dialog.isVisible())
        return;
    m_err << m_prefix << "cancelled the dialog " << describeDialog(dialog) << " (" << m_reason
          << ")\n";
    ++m_cancelled;
    dialog.reject();
    // A dialog whose reject() keeps it open (a message box without a Cancel button, say) is
    // ended all the same: its caller takes the answer a closed window gives.
    if (dialog.isVisible())
        dialog.done(QDialog::Rejected);
    if (dialog.isVisible())
        dialog.hide();
}

std::string describeDialog(const QDialog& dialog) {
    // A window that describes itself (the DTM's message window does) says it best; others
    // are told by the texts of their labels.
    QStringList texts;
    if (const QString description = dialog.accessibleDescription().simplified();
        !description.isEmpty())
        texts << description;
    else
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            const QString text = label->text().simplified();
            if (!text.isEmpty())
                texts << text;
        }
    QString line = "\"" + dialog.windowTitle() + "\"";
    if (!texts.isEmpty())
        line += ": " + texts.join(' ');
    return line.toStdString();
}

} // namespace frame
