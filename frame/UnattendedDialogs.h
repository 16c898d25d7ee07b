#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

class QDialog;

namespace platform::async {
class Asynchronizer;
}

namespace frame {

/// Closes the modal dialogs of a run that nobody answers, as a user cancels a dialog (Escape or
/// the close box), and names each one it closed on the error stream, so that a run without a
/// display, or one that ends at a deadline, cannot wait for ever inside a dialog's loop.
///
/// Until start() it does nothing. From start() on it cancels the dialogs that wait now and each
/// one that opens later. Each cancel is a posted signal, which the innermost dialog's own wait
/// delivers: the dialog has been laid out by then, and the code that opened it goes on at once.
/// Needs the thread's dispatcher and a QApplication; watches the dialogs of platform::ui's
/// runModal() while it lives (one at a time on a thread).
class UnattendedDialogs {
public:
    /// Reports go to `err`, each line after `prefix`.
    UnattendedDialogs(std::ostream& err, std::string prefix);
    ~UnattendedDialogs();
    UnattendedDialogs(const UnattendedDialogs&) = delete;
    UnattendedDialogs& operator=(const UnattendedDialogs&) = delete;

    /// From now on no dialog waits for an answer; `reason` ends each report line. A second
    /// call keeps the first reason.
    void start(const std::string& reason);
    bool started() const { return m_started; }
    /// The dialogs cancelled so far.
    int cancelled() const { return m_cancelled; }

private:
    void cancelRunning();
    void cancel(QDialog& dialog);

    std::ostream& m_err;
    std::string m_prefix;
    std::string m_reason;
    bool m_started = false;
    int m_cancelled = 0;
    std::unique_ptr<platform::async::Asynchronizer> m_canceller;
    std::function<void(QDialog&)> m_previousObserver;
};

/// What a dialog says, as one line: its title and the texts of its labels.
std::string describeDialog(const QDialog& dialog);

} // namespace frame
