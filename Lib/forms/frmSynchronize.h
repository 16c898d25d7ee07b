#pragma once

#include "platform/async/Asynchronizer.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QToolButton;
class QPushButton;

namespace lib {

/// Asks the user how to bring the DTM's data set and the device together: load the data set
/// from the device, save it to the device, or write only the changes. A caller sets the public
/// fields, shows the dialog (modal or not) and reads `QuestionResult` once it has hidden itself.
///
/// Each showing takes its texts from the string table in `Language` and starts with no answer.
/// Escape and the window's close button answer as Cancel. While shown, a 100 ms timer of the
/// thread's dispatcher keeps the window in front of the others. The caller owns the dialog
/// (by Qt parent or directly).
///
/// Its parts are named for tests and tools: "txtInfo", "cmdUpload", "cmdDownload",
/// "cmdWriteChanges", "cmdCancel" and the texts beside the buttons "lblUpload", "lblDownload",
/// "lblWriteChanges".
class frmSynchronize final : public QDialog {
public:
    /// The answers in `QuestionResult`.
    static constexpr std::int16_t kNoAnswer = 0;
    static constexpr std::int16_t kUpload = 1;
    static constexpr std::int16_t kDownload = 2;
    static constexpr std::int16_t kWriteChanges = 3;
    static constexpr std::int16_t kCancelled = -1;

    explicit frmSynchronize(QWidget* parent = nullptr);
    ~frmSynchronize() override;

    /// The user's answer: 0 none yet, 1 upload, 2 download, 3 write changes, -1 cancelled.
    std::int16_t QuestionResult = kNoAnswer;
    /// Put in front of the window title.
    std::string DTMCaption;
    /// The language code of the texts ("en", "de", ...); empty means English.
    std::string Language;
    /// Whether the user may choose to write only the changes.
    bool IncSyncEnabled = false;

    /// Answers Cancel (Escape and the close button come here too).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Fills the texts from the fields and clears the answer, as each showing starts.
    void load();
    void answer(std::int16_t value);

    QLabel* m_info = nullptr;
    QToolButton* m_upload = nullptr;
    QToolButton* m_download = nullptr;
    QToolButton* m_writeChanges = nullptr;
    QLabel* m_uploadText = nullptr;
    QLabel* m_downloadText = nullptr;
    QLabel* m_writeChangesText = nullptr;
    QPushButton* m_cancel = nullptr;
    platform::async::Asynchronizer m_keepInFront;
};

} // namespace lib
