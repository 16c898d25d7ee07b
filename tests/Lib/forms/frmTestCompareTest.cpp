// The developer's test window on a DTM of the sample DD in the frame stand-in: what each button
// asks of the business object, what the result list shows, and where failures go.
#include "Lib/forms/frmTestCompare.h"

#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "platform/com/Stream.h"
#include "platform/com/WholeFile.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/fdt/IDtmImportExport.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"
#include "platform/fdt/IDtmParameter.h"
#include "platform/fdt/IFdtChannelCollection.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/ui/QtEventPump.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/FrameDtmTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/TestImages.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

constexpr char kMine[] = "DTM-1";
constexpr char kOther[] = "DTM-2";

/// A business object reduced to the interfaces whose answers the window drops, and to export and
/// import: records what it was asked and hands out the bytes it is given to export.
class RecordingDtm : public platform::fdt::IDtmOnlineDiagnosis,
                     public platform::fdt::IDtmDocumentation,
                     public platform::fdt::IDtmChannel,
                     public platform::fdt::IDtmImportExport {
public:
    std::vector<std::string> calls;
    std::string functionCall;
    Bytes toExport;
    bool refuseExport = false;
    std::optional<ComError> importFailure;
    std::optional<Bytes> imported;

    std::string GetDeviceStatus() override { return record("GetDeviceStatus"); }
    std::string GetDocumentation(const std::string& call) override {
        functionCall = call;
        return record("GetDocumentation");
    }
    std::shared_ptr<platform::fdt::IFdtChannelCollection> GetChannels() override {
        record("GetChannels");
        return nullptr;
    }
    bool Export(const std::shared_ptr<platform::com::Stream>& stream) override {
        record("Export");
        stream->Write(toExport);
        return !refuseExport;
    }
    bool Import(const std::shared_ptr<platform::com::Stream>& stream) override {
        record("Import");
        if (importFailure)
            throw *importFailure;
        imported = stream->Read(stream->size());
        return true;
    }

protected:
    std::string OnlineCompare() override { return record("Compare"); }

private:
    std::string record(const char* member) {
        calls.emplace_back(member);
        return "<FDT/>";
    }
};

class frmTestCompareTest : public testsupport::FrameDtmTest {
protected:
    frmTestCompareTest() {
        form.Diagnosis = mine;
        form.setDataFolder(folder);
    }

    void click(const char* name) {
        auto* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    std::vector<std::string> results() const {
        std::vector<std::string> lines;
        const auto* list = form.findChild<QListWidget*>(QStringLiteral("lstResult"));
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }
    QLineEdit& tag() { return *form.findChild<QLineEdit*>(QStringLiteral("txtTag")); }
    QPlainTextEdit& parameters() {
        return *form.findChild<QPlainTextEdit*>(QStringLiteral("txtParameters"));
    }
    void clearResults() { click("cmdClear"); }

    static std::shared_ptr<lib::CDDComponents>
    dataSet(const std::shared_ptr<platform::fdt::IDtm>& dtm) {
        return std::dynamic_pointer_cast<lib::IFdtModelProvider>(dtm)->OfflineComponentsObject();
    }
    static void setDamping(const std::shared_ptr<platform::fdt::IDtm>& dtm, float value) {
        dataSet(dtm)->DDWorkerDB()->WriteValue(DDObjectRef("pv_damping", DDObjectKind::Variable),
                                               Variant(value));
    }
    static double damping(const std::shared_ptr<platform::fdt::IDtm>& dtm) {
        return dataSet(dtm)
            ->DDWorkerDB()
            ->ReadObject(DDObjectRef("pv_damping", DDObjectKind::Variable))
            ->MakeVariable()
            .Value()
            .toDouble();
    }
    std::vector<std::string> frameMessages() const {
        std::vector<std::string> texts;
        for (const auto& call : frameSide->log().callsOf("OnErrorMessage"))
            texts.push_back(call.arguments.at(1));
        return texts;
    }
    Bytes fileBytes() const {
        const auto text = platform::com::readWholeFileIfAny(folder / "person.dat");
        return text ? Bytes(text->begin(), text->end()) : Bytes{};
    }

    platform::ui::QtEventPump pump{dispatcher};
    std::shared_ptr<platform::fdt::IDtm> mine = frameSide->createInstance(kMine);
    std::shared_ptr<platform::fdt::IDtm> other = frameSide->createInstance(kOther);
    std::filesystem::path folder = testsupport::makeTempDir("test form");
    lib::frmTestCompare form;
};

std::vector<std::string> compareLines(const std::string& tag, const std::string& answer) {
    return {"Init Diagnosis Functions",
            "Compare current unit with " + tag,
            "Done.",
            "Comparing ....",
            answer,
            "Done.",
            "Release Diagnosis Functions",
            "Done.",
            "Finished."};
}

TEST_F(frmTestCompareTest, CompareListsWhetherTheSecondDevicesDataSetIsEqual) {
    tag().setText(kOther);
    click("cmdCompare");
    EXPECT_EQ(results(), compareLines(kOther, "EQUAL"));

    setDamping(other, 3.5f);
    clearResults();
    EXPECT_TRUE(tag().text().isEmpty());
    EXPECT_TRUE(results().empty());
    tag().setText(kOther);
    click("cmdCompare");
    EXPECT_EQ(results(), compareLines(kOther, "NOT EQUAL"));
    EXPECT_EQ(frameSide->log().count("GetDtmForSystemTag"),
              frameSide->log().count("ReleaseDtmForSystemTag"))
        << "each compare gives the other instance back";
    // The results read on the list's ground.
    const testsupport::LogicalImage image =
        testsupport::renderWidget(form, "frmTestCompare-compare");
    const auto& list = *form.findChild<QListWidget*>(QStringLiteral("lstResult"));
    const QRect inside(list.viewport()->mapTo(&form, QPoint(0, 0)), list.viewport()->size());
    EXPECT_GE(testsupport::contrastWithin(image, inside, list.palette().color(QPalette::Base)),
              4.5);
}

TEST_F(frmTestCompareTest, CompareWithADeviceTheFrameDoesNotKnowEndsInAnError) {
    tag().setText("NOWHERE");
    click("cmdCompare");
    const auto lines = results();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Compare current unit with NOWHERE");
    EXPECT_THAT(lines[2], HasSubstr("could not prepare a compare with \"NOWHERE\""));
}

TEST_F(frmTestCompareTest, VerifyListsWhetherTheDataSetIsValid) {
    click("cmdVerify");
    EXPECT_THAT(results(), ElementsAre("Start Verify process", "EQUAL", "Finished."));
    setDamping(mine, 50.0f); // beyond what the DD allows
    clearResults();
    click("cmdVerify");
    EXPECT_THAT(results(), ElementsAre("Start Verify process", "NOT EQUAL", "Finished."));
}

TEST_F(frmTestCompareTest, GetAndSetCarryTheParameterDocument) {
    click("cmdGet");
    std::string document = parameters().toPlainText().toStdString();
    EXPECT_EQ(document,
              std::dynamic_pointer_cast<platform::fdt::IDtmParameter>(mine)->GetParameters("FDT"));
    const auto at = document.find("number=\"", document.find("name=\"pv_damping\""));
    ASSERT_NE(at, std::string::npos) << document;
    const auto from = at + 8;
    document.replace(from, document.find('"', from) - from, "2.5");
    parameters().setPlainText(QString::fromStdString(document));

    click("cmdSet");
    EXPECT_DOUBLE_EQ(damping(mine), 2.5);
    EXPECT_TRUE(results().empty());
    EXPECT_EQ(frameSide->log().count("LockDataSet"), 1u) << "the write ran under the frame's lock";
    EXPECT_EQ(frameSide->log().count("UnlockDataSet"), 1u);
}

TEST_F(frmTestCompareTest, LockAndUnlockTellTheBusinessObjectAboutAnotherUser) {
    click("cmdGet");
    frameSide->log().clear();
    click("cmdLock");
    auto messages = frameMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(lib::frmTestCompare::kLockUserName));
    EXPECT_EQ(frameSide->log().count("OnFunctionChanged"), 1u);

    click("cmdSet");
    EXPECT_THAT(frameMessages().back(), HasSubstr("DataSet is locked"))
        << "another user's lock keeps the data set from being written";
    EXPECT_EQ(frameSide->log().count("LockDataSet"), 0u);

    click("cmdUnlock");
    click("cmdSet");
    EXPECT_EQ(frameSide->log().count("LockDataSet"), 1u) << "the data set is free again";
    click("cmdLock");
    EXPECT_EQ(frameSide->log().count("OnFunctionChanged"), 2u);
    EXPECT_TRUE(results().empty());
}

TEST_F(frmTestCompareTest, ImportHandsTheBusinessObjectWhatExportWrote) {
    setDamping(mine, 2.5f);
    click("cmdExport");
    const auto written = fileBytes();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 0u) << "Export closes the file with a zero byte";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
        << "no temporary file stays behind";

    form.Diagnosis = other;
    click("cmdImport");
    EXPECT_TRUE(results().empty()) << ::testing::PrintToString(results());
    EXPECT_DOUBLE_EQ(damping(other), 2.5);

    // Exactly the bytes, zeros inside and at the end included.
    const auto recording = std::make_shared<RecordingDtm>();
    recording->toExport = {0x00, 'a', 0x00, 0xFF, 0x00};
    form.Diagnosis = recording;
    click("cmdExport");
    EXPECT_EQ(fileBytes(), (Bytes{0x00, 'a', 0x00, 0xFF, 0x00, 0x00}));
    click("cmdImport");
    EXPECT_EQ(recording->imported, recording->toExport);
    EXPECT_TRUE(results().empty()) << ::testing::PrintToString(results());
}

TEST_F(frmTestCompareTest, ButtonsWhoseAnswerIsDroppedCallTheirInterfaces) {
    const auto recording = std::make_shared<RecordingDtm>();
    form.Diagnosis = recording;
    for (const char* button :
         {"cmdOnlineCompare", "cmdDeviceStatus", "cmdDocumentation", "Command1"})
        click(button);
    EXPECT_THAT(recording->calls,
                ElementsAre("Compare", "GetDeviceStatus", "GetDocumentation", "GetChannels"));
    EXPECT_TRUE(results().empty());

    // The documentation template names a function the business object documents.
    EXPECT_EQ(recording->functionCall, lib::ReadTemplateFile("Func.XML", ""));
    const auto documented =
        std::dynamic_pointer_cast<platform::fdt::IDtmDocumentation>(mine)->GetDocumentation(
            recording->functionCall);
    EXPECT_THAT(documented, HasSubstr("DtmDocumentation"));
}

TEST_F(frmTestCompareTest, DialogShowsTheTagThroughTheFrame) {
    // The reply is read against the user-dialog schema, which the frame's own folder lacks: an
    // instance that reads the frame's schemas and, beside them, the test schemas.
    const auto schemas = testsupport::makeTempDir("dialog schemas");
    for (const auto& source : {frame::installedSchemaFolder(), testsupport::fdtTestSchemaFolder()})
        for (const auto& file : std::filesystem::directory_iterator(source))
            std::filesystem::copy_file(file.path(), schemas / file.path().filename(),
                                       std::filesystem::copy_options::skip_existing);
    frameSide->settings().schemaPath = schemas.string();
    form.Diagnosis = frameSide->createInstance("DTM-3");

    frameSide->scriptDialog({"buttonOk", std::nullopt});
    click("cmdDialog");
    EXPECT_TRUE(results().empty()) << ::testing::PrintToString(results());
    const auto dialogs = frameSide->log().callsOf("UserDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].arguments.at(0), "DTM-3");
    const auto& document = dialogs[0].arguments.at(1);
    EXPECT_THAT(document, HasSubstr("Test Dialog!"));
    EXPECT_THAT(document, HasSubstr("\"TAG\""));
    EXPECT_THAT(err.str(), HasSubstr("Test Dialog!"));
}

TEST_F(frmTestCompareTest, FailuresGoIntoTheResultList) {
    const auto recording = std::make_shared<RecordingDtm>();
    const struct {
        const char* what;
        std::function<void()> arrange;
        const char* button;
        const char* shown;
    } cases[] = {
        {"no business object", [&] { form.Diagnosis = nullptr; }, "cmdCompare",
         "no business object is set"},
        {"an interface it lacks", [&] { form.Diagnosis = recording; }, "cmdVerify",
         "Error 80004002 in frmTestCompare: the business object does not offer IDtmDiagnosis"},
        {"no exported file", [&] { form.Diagnosis = recording; }, "cmdImport",
         "person.dat cannot be read"},
        {"a file Export did not write",
         [&] {
             form.Diagnosis = recording;
             std::ofstream(folder / "person.dat") << "abc";
         },
         "cmdImport", "its closing zero byte is missing"},
        {"an import that fails",
         [&] {
             form.Diagnosis = recording;
             std::ofstream(folder / "person.dat") << std::string("x\0", 2);
             recording->importFailure = ComError(platform::com::E_FAIL, "Reader", "broken data");
         },
         "cmdImport", "Error 80004005 in Reader: broken data"},
        {"a refused export",
         [&] {
             form.Diagnosis = recording;
             recording->refuseExport = true;
             recording->toExport = {'n', 'e', 'w'};
         },
         "cmdExport", "did not export its data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearResults();
        c.arrange();
        click(c.button);
        const auto lines = results();
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_THAT(lines[0], HasSubstr(c.shown));
    }
    EXPECT_EQ(fileBytes(), (Bytes{'x', 0x00})) << "a refused export leaves the file as it was";
}

TEST_F(frmTestCompareTest, TitleNamesTheSystemTag) {
    form.SetsystemTag("PT-101");
    EXPECT_EQ(form.windowTitle().toStdString(), "System TAG is PT-101");
}

TEST_F(frmTestCompareTest, DataFolderIsTheLibrarysFolderUnlessSet) {
    lib::frmTestCompare fresh;
    // The build's library folder is writable.
    EXPECT_EQ(fresh.dataFolder(), lib::TemplateFolder().parent_path());
    fresh.setDataFolder(folder);
    EXPECT_EQ(fresh.dataFolder(), folder);
}

} // namespace
