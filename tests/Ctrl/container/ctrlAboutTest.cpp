#include "Ctrl/container/ctrlAbout.h"
#include "Ctrl/container/AboutInformation.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "platform/ui/Controls.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/ContainerBusinessObject.h"
#include "tests/support/FixedKernelInformation.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/ShownTexts.h"
#include "tests/support/qt/TestImages.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace ctrltest {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

/// The sample DD's information under another DD file name, so that a test's registry decides
/// what the DTM key holds for it.
class AboutKernelInformation : public testsupport::FixedKernelInformation {
public:
    std::string ddFile = "Other.fms";
    std::string folder;
    std::string DDFileName() override { return ddFile; }
    std::string DDFolder() override { return folder; }
};

class AboutBusinessObject : public testsupport::ContainerBusinessObject {
public:
    std::string localVersion = "1.4.189";

    std::string LocalVersion() override { return localVersion; }
};

std::string dataModelKey(const std::string& values) {
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\Other.DDDataModel]\n" +
           values + "\n";
}

std::string catalogueEntry(const std::string& description) {
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Framewright Edition 2\\Components\\TPX-700]\n"
           "\"TechnicalDescription\"=\"" +
           description + "\"\n";
}

TEST(AboutInformation, PadWithZerosFillsToTheWidthAndCutsNothing) {
    const struct {
        const char* in;
        int width;
        const char* out;
    } cases[] = {{" 5 ", 6, "000005"}, {"1234567", 6, "1234567"}, {"", 2, "00"}, {"A5", 4, "00A5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        EXPECT_EQ(ctrl::PadWithZeros(text, c.width), c.out);
        EXPECT_EQ(text, c.out);
    }
}

/// The version code from the DTM key or the frame's catalogue, the DD library's version and the
/// business object's, in fixed-width fields with "?" for what is missing.
TEST(AboutInformation, VersionCodeFromTheRegistryAndTheLibraryVersions) {
    const struct {
        std::string registry;
        const char* ddLibraryVersion;
        const char* code;
        const char* ddText;
    } cases[] = {
        {dataModelKey("\"SDKVersion\"=\"3.1.2\""), "1.2.3",
         "H/\?\?\?\?\?\?/\?\?\?\?/\?\?\?\?S/01020003-01040189-03010002", ""},
        {dataModelKey("\"DDVersion\"=\"5\"\n\"SDKVersion\"=\"3.1\""), "1.2",
         "H/000005/\?\?\?\?/\?\?\?\?S/0102\?\?\?\?-01040189-0301\?\?\?\?", "5"},
        {dataModelKey("\"DDVersion\"=\"131-1-2-3-4\"\n\"SDKVersion\"=\"3.1.2\""), "",
         "P2/000001/0002/0304S/\?\?\?\?\?\?\?\?-01040189-03010002", "1-2-3-4"},
        {dataModelKey("\"DDVersion\"=\"82-1-2-3-4\"\n\"SDKVersion\"=\"3.1.2\""), "1.2.3",
         "H/000001/0002/0304S/01020003-01040189-03010002", "1-2-3-4"},
        {dataModelKey("\"SDKVersion\"=\"3.1.2\"") + catalogueEntry("2:12;34-56"), "1.2.3",
         "H/000012/0034/\?\?\?\?S/01020003-01040189-03010002", "12-34-56"},
        {dataModelKey("\"SDKVersion\"=\"3.1.2\"") + catalogueEntry("81-17-A5-5-1"), "1.2.3",
         "I/000017/00A5/0501S/01020003-01040189-03010002", "17-A5-5-1"},
        {dataModelKey("\"DDVersion\"=\"2-1234567-1-2-3\"\n\"SDKVersion\"=\"3.1.2\"") +
             catalogueEntry("81-9-9-9-9"),
         "1.2.3", "H/1234567/0001/0203S/01020003-01040189-03010002", "1234567-1-2-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registry);
        testsupport::SampleDDRegistry registry(c.registry);
        AboutBusinessObject business;
        AboutKernelInformation information;
        information.version = c.ddLibraryVersion;
        std::string code = "x";
        std::string ddText = "x";
        ctrl::BuildVersionInformation(business, information, code, ddText);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(ddText, c.ddText);
    }
}

TEST(AboutInformation, WithoutAnSdkVersionTheControlLibraryVersionEndsTheCode) {
    testsupport::SampleDDRegistry registry;
    AboutBusinessObject business;
    AboutKernelInformation information;
    std::string code;
    std::string ddText;
    ctrl::BuildVersionInformation(business, information, code, ddText);
    std::string major = ctrl::ControlLibraryVersion().substr(0, 1);
    EXPECT_THAT(code, StartsWith("H/\?\?\?\?\?\?/\?\?\?\?/\?\?\?\?S/01000003-01040189-" +
                                 ctrl::PadWithZeros(major, 2)));
    EXPECT_EQ(code.size(),
              std::string("H/\?\?\?\?\?\?/\?\?\?\?/\?\?\?\?S/01000003-01040189-00000000").size());
}

/// Pictures come from the DD folder's icons, the big one standing in for a missing small one and
/// the reverse; the texts come from the information object.
TEST(AboutInformation, LoadDtmInformationTakesTheIconsAndTextsOfTheDD) {
    testsupport::SampleDDRegistry registry;
    const auto root = testsupport::makeTempDir("about-icons");
    std::filesystem::create_directories(root / "Other");
    QImage big(48, 48, QImage::Format_ARGB32);
    big.fill(Qt::red);
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(
        big.save(QString::fromStdString((root / "Other" / "DeviceBig.Ico").string()), "ICO"));
    ASSERT_TRUE(
        small.save(QString::fromStdString((root / "Other" / "Manufacturer.Ico").string()), "ICO"));

    AboutBusinessObject business;
    auto information = std::make_shared<AboutKernelInformation>();
    information->folder = root.string();
    business.information = information;
    ctrl::AboutInformation info;
    EXPECT_TRUE(ctrl::LoadDtmInformation(business, info));
    EXPECT_EQ(info.DevicePicture.width(), 48);
    EXPECT_EQ(info.DevicePictureBig.width(), 48);
    EXPECT_EQ(info.ManufacturerPicture.width(), 16);
    EXPECT_EQ(info.ManufacturerPictureBig.width(), 16);
    EXPECT_EQ(info.DeviceName, "TPX-700");
    EXPECT_EQ(info.Manufacturer, "Tarvik Instruments");
    EXPECT_EQ(info.DescriptionText, "Pressure transmitter|de|Druckmessumformer");
    EXPECT_EQ(info.DeviceCodePath, root.string() + "/Other");
    EXPECT_FALSE(info.PlinthwarePath.empty());
    std::filesystem::remove_all(root);
}

/// The About page hosted as a frame hosts it, for the sample DD's offline set and its bridge.
class AboutPageTest : public CtrlTest {
protected:
    AboutPageTest() {
        frameSide->addInstance("DTM-1", business);
        business->Environment("DTM-1", frameSide->container("DTM-1"));
        business->information = set->KernelInformation();
        business->offline = set;
        bridge()->SetLanguageID("en");
        site = &controls.Add(ctrl::ctrlAbout::ProgID, "about");
        page = std::dynamic_pointer_cast<ctrl::ctrlAbout>(site->Object());
    }
    ~AboutPageTest() override {
        page.reset();
        set->PrepareTermination();
    }

    std::shared_ptr<lib::CDDDTMGUI> bridge() const {
        return std::dynamic_pointer_cast<lib::CDDDTMGUI>(set->DDDTMGUI());
    }
    bool init(const std::string& document = frame::functionCallDocument(4096)) {
        return page->Init("UI-9", document, business);
    }
    std::string text(const char* name) const {
        if (const auto* box = site->window()->findChild<QLineEdit*>(name))
            return box->text().toStdString();
        return site->window()->findChild<QLabel*>(name)->text().toStdString();
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> all;
        for (const char* name :
             {"lblDevice", "lblManufacturer", "lblVersion", "lblDDVersion", "lblInstallPathHead",
              "lblPlinthware", "lblDevCode", "lblGenerated"})
            all.push_back(text(name));
        return all;
    }

    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CDDComponents> set = testsupport::makeSampleOfflineSet();
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<AboutBusinessObject> business = std::make_shared<AboutBusinessObject>();
    platform::ui::Controls controls{*host};
    platform::ui::Extender* site = nullptr;
    std::shared_ptr<ctrl::ctrlAbout> page;
};

TEST_F(AboutPageTest, InitFillsThePageInTheBridgesLanguageAndEachChangeRefillsIt) {
    EXPECT_EQ(text("lblDevice"), "for Device:") << "design captions before the first fill";
    ASSERT_TRUE(init("<FDT><FDTFunctionCall func:functionId='4096'/></FDT>"));
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(4096, UI-9)"));
    EXPECT_EQ(page->LanguageID(), "en");
    EXPECT_EQ(text("txtDevice"), "TPX-700");
    EXPECT_EQ(text("txtManufacturer"), "Tarvik Instruments");
    EXPECT_THAT(text("txtVersion"), StartsWith("H/0060F3/E3A7/03012S/01000003-"));
    EXPECT_EQ(text("txtDDVersion"), "60F3-E3A7-03-01 2");
    EXPECT_THAT(captions(),
                ElementsAre("Device:", "Manufacturer:", "Version:", "Device Description Version:",
                            "Installation Paths:", "Plinthware:", "Device Code:",
                            "This DTM was automatically generated with"));
    testsupport::renderWidget(*site->window(), "about-en");

    bridge()->SetLanguageID("de");
    EXPECT_THAT(captions(), ElementsAre("für Gerät:", "Hersteller:", "Version:", "DD-Version:",
                                        "Installationspfade:", "Plinthware:", "Geräte-Code:",
                                        "Der DTM wurde generiert mit"));
    testsupport::renderWidget(*site->window(), "about-de");

    // The same language again refills nothing.
    site->window()->findChild<QLineEdit*>("txtVersion")->setText("edited");
    page->SetLanguageID("de");
    EXPECT_EQ(text("txtVersion"), "edited");

    bridge()->SetLanguageID("fr");
    EXPECT_EQ(text("lblDevice"), "Device:") << "a language without texts shows English";
    EXPECT_THAT(text("txtVersion"), StartsWith("H/"));
}

/// Every caption, value and label shows whole in either language, each caption and box in the
/// page's one font, and the German page keeps no English text that has a German one.
TEST_F(AboutPageTest, EveryTextShowsWholeInOneFontInEitherLanguage) {
    ASSERT_TRUE(init());
    std::vector<std::string> rows;
    for (std::int32_t id = 0; id <= 32767; ++id)
        rows.push_back(ctrl::LoadResString(id));
    const std::set<QString> english = testsupport::englishWithGerman(rows);
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bridge()->SetLanguageID(language);
        EXPECT_THAT(testsupport::cutTexts(*site->window()), IsEmpty());
        for (const char* name :
             {"lblDevice", "lblManufacturer", "lblVersion", "lblDDVersion", "lblPlinthware",
              "lblDevCode", "lblGenerated", "txtDevice", "txtManufacturer", "txtVersion",
              "txtDDVersion", "txtPlinthware", "txtDevCode", "lblDescripition"}) {
            const auto* widget = site->window()->findChild<QWidget*>(name);
            ASSERT_NE(widget, nullptr) << name;
            EXPECT_EQ(widget->font().pointSizeF(), 8.25) << name;
        }
        // Long folders are read from their start.
        for (const auto* box : site->window()->findChildren<QLineEdit*>())
            EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString();
        testsupport::renderWidget(*site->window(), std::string("about-whole-") + language);
    }
    EXPECT_THAT(testsupport::untranslated(*site->window(), english), IsEmpty());
    EXPECT_EQ(text("lblDevice"), "für Gerät:");

    // A shorter text gives its room back: in English again the page is as it was.
    bridge()->SetLanguageID("en");
    const QSize englishSize = site->window()->size();
    bridge()->SetLanguageID("de");
    bridge()->SetLanguageID("en");
    EXPECT_EQ(site->window()->size(), englishSize);
}

TEST_F(AboutPageTest, PrepareToReleaseTellsTheFrameAndLeavesTheBridge) {
    ASSERT_TRUE(init());
    ASSERT_TRUE(page->PrepareToRelease());
    ASSERT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);
    EXPECT_EQ(frameSide->log().callsOf("OnApplicationClosed").front().arguments.back(), "UI-9");
    EXPECT_THAT(business->callbacks,
                ElementsAre("AXInitialize(4096, UI-9)", "AXRelease(4096, UI-9)"));
    bridge()->SetLanguageID("de");
    EXPECT_EQ(text("lblDevice"), "Device:") << "released: no longer refilled";
    EXPECT_TRUE(page->PrepareToRelease());
    EXPECT_EQ(business->callbacks.size(), 2u) << "nothing held: nothing called";
}

TEST_F(AboutPageTest, InitRefusesWithoutDtmFunctionIdOrTheBusinessObjectsConsent) {
    EXPECT_FALSE(page->Init("UI-9", frame::functionCallDocument(4096), nullptr));
    EXPECT_FALSE(init("<FDT><FDTFunctionCall/></FDT>"));
    EXPECT_TRUE(business->callbacks.empty());
    business->refuse = true;
    EXPECT_FALSE(init());
    EXPECT_EQ(text("lblDevice"), "for Device:") << "not registered, not filled";
    EXPECT_TRUE(page->PrepareToRelease());
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(4096, UI-9)"));
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 0u);
}

/// The sample DD has a patch revision: it follows the DD revision in the code and the DD version
/// text.
TEST_F(AboutPageTest, PatchRevisionOfTheOfflineSetJoinsTheDDVersion) {
    const auto information = set->KernelInformation();
    std::string code;
    std::string ddText;
    ctrl::BuildVersionInformation(*business, *information, code, ddText);
    EXPECT_THAT(code, StartsWith("H/0060F3/E3A7/03012S/01000003-01040189-"));
    EXPECT_EQ(ddText, "60F3-E3A7-03-01 2");
}

TEST_F(AboutPageTest, ThePageKeepsItsCreationSize) {
    host->show();
    site->SetVisible(true);
    const QSize created = site->window()->size();
    site->window()->resize(created.width() * 2, created.height() / 2);
    EXPECT_EQ(site->window()->size(), created);
}

} // namespace

} // namespace ctrltest
