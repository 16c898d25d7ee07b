// The business object's parameter documents: what GetParameters adds from the DD folder, and
// how SetParameters and the frame's parameter notice guard the write with the data-set lock.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/common/FileUtil.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "platform/com/PropertyBag.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace dtmtest {
namespace {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using Instance = std::shared_ptr<lib::clsFDT12BusinessObject>;

/// A value the document's display format writes exactly.
constexpr float kEditedDamping = 2.5f;

class BusinessObjectParametersTest : public BusinessObjectTest {
protected:
    /// A new instance that reads parameter documents against a copy of the test schemas, started
    /// as a stored instance is (loaded, Environment, Config).
    Instance importingInstance(const std::string& tag) {
        const auto folder = testsupport::makeTempDir("schemas " + tag);
        for (const auto& file :
             std::filesystem::directory_iterator(testsupport::fdtTestSchemaFolder()))
            std::filesystem::copy_file(file.path(), folder / file.path().filename());
        const auto dtm = createDtm();
        platform::com::PropertyBag stored;
        stored.Write("DDCLASS", Variant(std::string("SamplePT7")));
        business(dtm)->Class_ReadProperties(stored);
        frame->addInstance(tag, dtm);
        frame->settings().schemaPath = folder.string();
        const bool started = dtm->Environment(tag, frame->container(tag)) &&
                             dtm->Config(frame::userInformationDocument(frame->settings().user));
        frame->settings().schemaPath = frame::installedSchemaFolder();
        EXPECT_TRUE(started);
        return business(dtm);
    }

    Instance newInstance(const std::string& tag) { return business(frame->createInstance(tag)); }

    static platform::hart::DDVariable damping(lib::clsFDT12BusinessObject& instance) {
        return instance.OfflineComponentsObject()
            ->DDWorkerDB()
            ->ReadObject(DDObjectRef("pv_damping", DDObjectKind::Variable))
            ->MakeVariable();
    }

    /// The parameter document of an instance whose damping was edited.
    std::string editedDocument() {
        const auto a = newInstance("PT-A");
        a->OfflineComponentsObject()->DDWorkerDB()->WriteValue(
            DDObjectRef("pv_damping", DDObjectKind::Variable), Variant(kEditedDamping));
        return a->GetParameters("FDT");
    }

    /// The frame's lock calls, in order.
    std::vector<std::string> lockCalls() const {
        std::vector<std::string> calls;
        for (const auto& member : frame->log().members())
            if (member == "LockDataSet" || member == "SaveRequest" || member == "UnlockDataSet")
                calls.push_back(member);
        return calls;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& call : frame->log().callsOf("OnErrorMessage"))
            texts.push_back(call.arguments.at(1));
        return texts;
    }
};

TEST_F(BusinessObjectParametersTest, DocumentCarriesTheDDFoldersBusCategoriesAndLanguages) {
    const auto a = newInstance("PT-A");
    const auto document = a->GetParameters("FDT");
    const auto busCategories = lib::ReadTemplateFile("DtmSupportedBusCategories.xml",
                                                     lib::GetDDFolder(*a->InformationObject()));
    ASSERT_FALSE(busCategories.empty()) << "the sample DD folder has the file";
    EXPECT_NE(document.find(busCategories), std::string::npos) << document;
    EXPECT_EQ(document.find("$(SUPPORTED_LANGUAGES)"), std::string::npos);
    EXPECT_NE(document.find("<fdt:SupportedLanguages><fdt:LanguageId languageId="),
              std::string::npos);
    EXPECT_EQ(fdtCalls().back(),
              "IDtmParameter_GetParameters\r\nparameterPath: FDT\r\nresult: " + document);
}

TEST_F(BusinessObjectParametersTest, AnotherInstancesDocumentIsWrittenUnderTheFramesLock) {
    const auto document = editedDocument();
    const auto c = importingInstance("PT-C");
    frame->log().clear();
    EXPECT_TRUE(c->SetParameters("FDT", document));
    EXPECT_FLOAT_EQ(static_cast<float>(damping(*c).Value().toDouble()), kEditedDamping);
    EXPECT_EQ(lockCalls(),
              (std::vector<std::string>{"LockDataSet", "SaveRequest", "UnlockDataSet"}));
    EXPECT_FALSE(frame->lockHolder("PT-C"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(BusinessObjectParametersTest, WriteIsGuardedByRoleAndLock) {
    const auto document = editedDocument();
    const std::vector<std::string> lockedWrite = {"LockDataSet", "SaveRequest", "UnlockDataSet"};
    // A refused document changed nothing: the frame is not asked to save.
    const std::vector<std::string> refusedWrite = {"LockDataSet", "UnlockDataSet"};
    const struct {
        const char* tag;
        std::function<void(lib::clsFDT12BusinessObject&)> before;
        std::string document;
        bool written;
        std::vector<std::string> lockCalls;
        std::vector<std::string> messages;
    } rows[] = {
        {"PT-OBSERVER",
         nullptr,
         document,
         false,
         {},
         {"SetParameters Failed: User role too low to perform this operation."}},
        {"PT-OTHER-USER",
         [](auto& c) { c.OnLockDataSet("PT-OTHER-USER", "Bob"); },
         document,
         false,
         {},
         {"SetParameters Failed: DataSet is locked"}},
        {"PT-REFUSED",
         [&](auto&) { frame->setAnswer("LockDataSet", frame::FrameAnswer::Refuse); },
         document,
         false,
         {"LockDataSet"},
         {}},
        {"PT-BAD-DOCUMENT", nullptr, "<FDT/>", false, refusedWrite, {"SetParameters Failed"}},
        {"PT-UI-OPEN", [](auto& c) { c.AXInitialize(1, "UI1"); }, document, true, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        frame->settings().user.level =
            std::string(row.tag) == "PT-OBSERVER" ? "observer" : "maintenance";
        frame->setAnswer("LockDataSet", frame::FrameAnswer::Normal);
        const auto c = importingInstance(row.tag);
        if (row.before)
            row.before(*c);
        frame->log().clear();
        EXPECT_EQ(c->SetParameters("FDT", row.document), row.written);
        EXPECT_EQ(lockCalls(), row.lockCalls);
        const auto shown = messages();
        for (const auto& message : row.messages)
            EXPECT_NE(std::find(shown.begin(), shown.end(), message), shown.end()) << message;
        if (row.messages.empty()) {
            for (const auto& message : shown)
                EXPECT_EQ(message.find("SetParameters"), std::string::npos) << message;
        }
        EXPECT_EQ(damping(*c).Value().toDouble() == kEditedDamping, row.written);
    }
}

TEST_F(BusinessObjectParametersTest, NoticeOfAnObserverMarksTheDataStaleAndWritesNothing) {
    const auto document = editedDocument();
    frame->settings().user.level = "observer";
    const auto c = newInstance("PT-C");
    frame->log().clear();
    EXPECT_TRUE(c->OnParameterChanged("PT-C", ""));
    EXPECT_TRUE(frame->log().calls().empty());
    EXPECT_TRUE(damping(*c).Available());

    EXPECT_TRUE(c->OnParameterChanged("PT-C", document));
    EXPECT_FALSE(damping(*c).Available());
    EXPECT_NE(damping(*c).Value().toDouble(), kEditedDamping);
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "SetParameters Failed: User role too low to perform this operation."});
    EXPECT_TRUE(lockCalls().empty());
}

} // namespace
} // namespace dtmtest
