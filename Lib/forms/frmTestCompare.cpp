#include "Lib/forms/frmTestCompare.h"

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/kernel/clsFdtDialogProvider.h"
#include "platform/com/Stream.h"
#include "platform/com/WholeFile.h"
#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IDtmDiagnosis.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/fdt/IDtmImportExport.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"
#include "platform/fdt/IDtmParameter.h"
#include "platform/fdt/IFdtEvents.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/win/Files.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace lib {

namespace {

namespace fs = std::filesystem;

constexpr char kSource[] = "frmTestCompare";
constexpr char kParameterPath[] = "FDT";
constexpr char kDocumentationTemplate[] = "Func.XML";
constexpr char kUserFolder[] = "TSYHKV_H__301Lib";

constexpr char kDialogTitle[] = "Test Dialog!";
constexpr char kDialogPrompt[] =
    "This message comes from the developer test form of the DTM. The frame shows it through the "
    "DTM's dialog provider, with the variable \"tag\" of the offline data set as its input: "
    "change the value and press OK to hand it back, or press Cancel to leave it.";

[[noreturn]] void fail(const std::string& description) {
    throw ComError(E_FAIL, kSource, description);
}

/// Replaces `path` by `bytes`: written to a new temporary file beside it and renamed over it,
/// so that a failed write leaves the old file whole and nobody reads half a file.
void replaceFile(const fs::path& path, std::string_view bytes) {
    const auto folder = path.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        fail(folder.string() + " cannot be made: " + ec.message());
    const auto temporary =
        platform::win::createTempFile(path.filename().string() + ".", ".tmp", folder);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            platform::win::deleteFile(temporary);
            fail(temporary.string() + " cannot be written");
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        platform::win::deleteFile(temporary);
        fail(path.string() + " cannot be replaced: " + ec.message());
    }
}

std::string errorText(const ComError& error) {
    std::string text = "Error " + platform::com::hresultHex(error.number());
    if (!error.source().empty())
        text += " in " + error.source();
    return text + ": " + error.description();
}

} // namespace

frmTestCompare::frmTestCompare(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Test"));
    m_tag = new QLineEdit(this);
    m_tag->setObjectName(QStringLiteral("txtTag"));
    m_result = new QListWidget(this);
    m_result->setObjectName(QStringLiteral("lstResult"));
    m_parameters = new QPlainTextEdit(this);
    m_parameters->setObjectName(QStringLiteral("txtParameters"));
    m_parameters->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* fields = new QVBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("TAG of Second Device"), this));
    fields->addWidget(m_tag);
    fields->addWidget(new QLabel(QStringLiteral("Result"), this));
    fields->addWidget(m_result, 1);
    fields->addWidget(m_parameters, 1);

    const struct {
        const char* name;
        const char* caption;
        void (frmTestCompare::*handler)();
    } buttons[] = {
        {"cmdCompare", "Compare", &frmTestCompare::cmdCompare_Click},
        {"cmdVerify", "Verify", &frmTestCompare::cmdVerify_Click},
        {"cmdClear", "Clear", &frmTestCompare::cmdClear_Click},
        {"cmdOnlineCompare", "Online Compare", &frmTestCompare::cmdOnlineCompare_Click},
        {"cmdDeviceStatus", "Device Status", &frmTestCompare::cmdDeviceStatus_Click},
        {"cmdDocumentation", "Documentation", &frmTestCompare::cmdDocumentation_Click},
        {"cmdExport", "Export", &frmTestCompare::cmdExport_Click},
        {"cmdImport", "Import", &frmTestCompare::cmdImport_Click},
        {"cmdDialog", "Dialog", &frmTestCompare::cmdDialog_Click},
        {"Command1", "Command1", &frmTestCompare::Command1_Click},
        {"cmdGet", "Get", &frmTestCompare::cmdGet_Click},
        {"cmdSet", "Set", &frmTestCompare::cmdSet_Click},
        {"cmdLock", "Lock", &frmTestCompare::cmdLock_Click},
        {"cmdUnlock", "Unlock", &frmTestCompare::cmdUnlock_Click},
    };
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& button : buttons) {
        grid->addWidget(addButton(button.name, button.caption, button.handler), row / 2, row % 2);
        ++row;
    }
    grid->setRowStretch(row / 2 + 1, 1);

    auto* layout = new QGridLayout(this);
    layout->addLayout(fields, 0, 0);
    layout->addLayout(grid, 0, 1);
    layout->setColumnStretch(0, 1);
    resize(640, 480);
}

frmTestCompare::~frmTestCompare() = default;

void frmTestCompare::SetsystemTag(const std::string& value) {
    setWindowTitle(QStringLiteral("System TAG is ") + QString::fromStdString(value));
}

fs::path frmTestCompare::dataFolder() const {
    if (m_dataFolder)
        return *m_dataFolder;
    const auto library = TemplateFolder().parent_path();
    if (!library.empty() && ::access(library.c_str(), W_OK) == 0)
        return library;
    const auto user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (user.isEmpty())
        return library;
    return fs::path(user.toStdString()) / kUserFolder;
}

QPushButton* frmTestCompare::addButton(const char* name, const char* caption,
                                       void (frmTestCompare::*handler)()) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, handler] { run(handler); });
    return button;
}

void frmTestCompare::run(void (frmTestCompare::*handler)()) {
    trapErrors([&] { (this->*handler)(); },
               [&](const ComError& error) { addResult(errorText(error)); });
}

void frmTestCompare::addResult(const std::string& text) {
    m_result->addItem(QString::fromStdString(text));
    m_result->scrollToBottom();
}

template <class I> std::shared_ptr<I> frmTestCompare::as(const char* name) const {
    if (!Diagnosis)
        throw ComError(E_POINTER, kSource, "no business object is set");
    auto object = std::dynamic_pointer_cast<I>(Diagnosis);
    if (!object)
        throw ComError(E_NOINTERFACE, kSource,
                       std::string("the business object does not offer ") + name);
    return object;
}

void frmTestCompare::cmdCompare_Click() {
    const auto diagnosis = as<platform::fdt::IDtmDiagnosis>("IDtmDiagnosis");
    const std::string tag = m_tag->text().toStdString();
    addResult("Init Diagnosis Functions");
    addResult("Compare current unit with " + tag);
    // Without a prepared compare the answer would read as a difference.
    if (!diagnosis->InitCompare(tag))
        fail("the business object could not prepare a compare with \"" + tag + "\"");
    addResult("Done.");
    addResult("Comparing ....");
    // The other instance goes back to the frame whatever the compare does.
    const bool compared = trapErrors(
        [&] {
            addResult(diagnosis->Compare() ? "EQUAL" : "NOT EQUAL");
            addResult("Done.");
        },
        [&](const ComError& error) { addResult(errorText(error)); });
    addResult("Release Diagnosis Functions");
    if (!diagnosis->ReleaseCompare())
        fail("the business object did not release the compare");
    addResult("Done.");
    if (compared)
        addResult("Finished.");
}

void frmTestCompare::cmdVerify_Click() {
    const auto diagnosis = as<platform::fdt::IDtmDiagnosis>("IDtmDiagnosis");
    addResult("Start Verify process");
    addResult(diagnosis->Verify() ? "EQUAL" : "NOT EQUAL");
    addResult("Finished.");
}

void frmTestCompare::cmdClear_Click() {
    m_tag->clear();
    m_result->clear();
}

void frmTestCompare::cmdOnlineCompare_Click() {
    as<platform::fdt::IDtmOnlineDiagnosis>("IDtmOnlineDiagnosis")->Compare();
}

void frmTestCompare::cmdDeviceStatus_Click() {
    as<platform::fdt::IDtmOnlineDiagnosis>("IDtmOnlineDiagnosis")->GetDeviceStatus();
}

void frmTestCompare::cmdDocumentation_Click() {
    as<platform::fdt::IDtmDocumentation>("IDtmDocumentation")
        ->GetDocumentation(ReadTemplateFile(kDocumentationTemplate, ""));
}

void frmTestCompare::cmdExport_Click() {
    const auto data = as<platform::fdt::IDtmImportExport>("IDtmImportExport");
    const auto stream = std::make_shared<platform::com::Stream>();
    // A refused export must not replace the data of an earlier one.
    if (!data->Export(stream))
        fail("the business object did not export its data");
    std::string bytes(stream->bytes().begin(), stream->bytes().end());
    bytes.push_back('\0');
    replaceFile(dataFolder() / kDataFile, bytes);
}

void frmTestCompare::cmdImport_Click() {
    const auto data = as<platform::fdt::IDtmImportExport>("IDtmImportExport");
    const auto path = dataFolder() / kDataFile;
    auto bytes = platform::com::readWholeFileIfAny(path);
    if (!bytes)
        fail(path.string() + " cannot be read");
    // Export closes the file with a zero byte; a file without it was cut short or written by
    // something else, and its last byte would be lost.
    if (bytes->empty() || bytes->back() != '\0')
        fail(path.string() + " holds no exported data: its closing zero byte is missing");
    bytes->pop_back();
    const auto stream = std::make_shared<platform::com::Stream>(
        std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    if (!data->Import(stream))
        fail("the business object did not import " + path.string());
}

void frmTestCompare::cmdDialog_Click() {
    const auto model = as<IFdtModelProvider>("IFdtModelProvider");
    const auto offline = model->OfflineComponentsObject();
    if (!offline)
        fail("the business object has no offline data set");
    const auto dialogs = std::make_shared<clsFdtDialogProvider>();
    dialogs->Initialize(model);
    dialogs->SetComponentModel(offline);
    dialogs->SetLanguageID("en");
    auto tag = offline->DDKernel()->ReadVariable(
        platform::hart::DDObjectRef("tag", platform::hart::DDObjectKind::Variable));
    if (!tag)
        fail("the offline data set has no variable \"tag\"");
    const auto input = std::make_shared<platform::hart::DDVariable>(std::move(*tag));
    input->SetValue(Variant(std::string("TAG")));
    std::int32_t displayId = 1;
    dialogs->ShowUserMessage(displayId, lib::kMessageIconQuestion, kDialogTitle, kDialogPrompt, "",
                             -1, input);
}

void frmTestCompare::Command1_Click() {
    as<platform::fdt::IDtmChannel>("IDtmChannel")->GetChannels();
}

void frmTestCompare::cmdGet_Click() {
    m_parameters->setPlainText(QString::fromStdString(
        as<platform::fdt::IDtmParameter>("IDtmParameter")->GetParameters(kParameterPath)));
}

void frmTestCompare::cmdSet_Click() {
    as<platform::fdt::IDtmParameter>("IDtmParameter")
        ->SetParameters(kParameterPath, m_parameters->toPlainText().toStdString());
}

void frmTestCompare::cmdLock_Click() {
    as<platform::fdt::IFdtEvents>("IFdtEvents")->OnLockDataSet(kLockSystemTag, kLockUserName);
}

void frmTestCompare::cmdUnlock_Click() {
    as<platform::fdt::IFdtEvents>("IFdtEvents")->OnUnlockDataSet(kLockSystemTag, kLockUserName);
}

} // namespace lib
