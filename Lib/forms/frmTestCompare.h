#pragma once

#include "platform/com/IUnknown.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace lib {

/// A developer's test window: each button drives the business object held in `Diagnosis`
/// through one of its FDT interfaces (compare and verify, online compare and device status,
/// documentation, export and import, a user dialog through the frame, channels, the parameter
/// document, the frame's data-set lock) and lists what happened under "Result". A call that
/// fails, or an object that lacks the interface, puts its error into the result list; nothing
/// reaches Qt's event loop.
///
/// Export writes the exported bytes and one closing zero byte to "person.dat" in the data
/// folder; Import reads that file back and hands the business object the bytes without the
/// closing zero. The caller owns the window; nothing of the system opens it.
///
/// Its parts are named for tests and tools: the tag of the second device "txtTag", the result
/// list "lstResult", the parameter document "txtParameters", and the buttons "cmdCompare",
/// "cmdVerify", "cmdClear", "cmdOnlineCompare", "cmdDeviceStatus", "cmdDocumentation",
/// "cmdExport", "cmdImport", "cmdDialog", "Command1", "cmdGet", "cmdSet", "cmdLock", "cmdUnlock".
class frmTestCompare final : public QDialog {
public:
    /// The file Export writes and Import reads, in the data folder.
    static constexpr const char* kDataFile = "person.dat";
    /// The system tag and the user name the Lock and Unlock buttons hand the business object.
    static constexpr const char* kLockSystemTag = "3";
    static constexpr const char* kLockUserName = "Developer Test";

    explicit frmTestCompare(QWidget* parent = nullptr);
    ~frmTestCompare() override;

    /// The business object under test; the buttons ask it for their interfaces.
    platform::com::ObjectPtr Diagnosis;

    /// Shows "System TAG is " + `value` as the window title.
    void SetsystemTag(const std::string& value);

    /// The folder of "person.dat". Unless one is set: the folder of the business-object
    /// library's file when the process may write there, else the user's data folder for the
    /// library ("TSYHKV_H__301Lib" in the user's data location).
    std::filesystem::path dataFolder() const;
    void setDataFolder(std::filesystem::path folder) { m_dataFolder = std::move(folder); }

private:
    QPushButton* addButton(const char* name, const char* caption,
                           void (frmTestCompare::*handler)());
    /// Runs a button's work; its error goes to the result list instead of the event loop.
    void run(void (frmTestCompare::*handler)());
    void addResult(const std::string& text);
    /// `Diagnosis` as interface I; raises ComError E_NOINTERFACE naming `name` when it lacks it.
    template <class I> std::shared_ptr<I> as(const char* name) const;

    void cmdCompare_Click();
    void cmdVerify_Click();
    void cmdClear_Click();
    void cmdOnlineCompare_Click();
    void cmdDeviceStatus_Click();
    void cmdDocumentation_Click();
    void cmdExport_Click();
    void cmdImport_Click();
    void cmdDialog_Click();
    void Command1_Click();
    void cmdGet_Click();
    void cmdSet_Click();
    void cmdLock_Click();
    void cmdUnlock_Click();

    QLineEdit* m_tag = nullptr;
    QListWidget* m_result = nullptr;
    QPlainTextEdit* m_parameters = nullptr;
    std::optional<std::filesystem::path> m_dataFolder;
};

} // namespace lib
