#include "tests/Ctrl/container/ContainerTest.h"

#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/ctrlDTMStatus.h"
#include "Lib/common/interfaces/IActiveXCallBack.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/ui/Control.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/TestImages.h"

#include <QAbstractButton>
#include <QImage>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ctrltest {

namespace {

using platform::com::Variant;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// The business object as the container meets it: the frame's instance with the container's
/// callbacks, the sample DD's information and the fixture's set as its online and offline set.
class UiBusinessObject : public testsupport::BusinessObjectDouble, public lib::IActiveXCallBack {
public:
    std::shared_ptr<platform::hart::KernelInformation> information;
    std::weak_ptr<frame::FdtFrame> frame; // the frame owns its instances
    std::vector<std::string> callbacks;
    bool refuse = false;

    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        return information;
    }
    bool ActiveXControlInit(std::int32_t) override { return !refuse; }
    bool ActiveXControlRelease(std::int32_t) override { return true; }
    bool AXInitialize(std::int32_t FunctionID, const std::string& InvokeID) override {
        callbacks.push_back("AXInitialize(" + std::to_string(FunctionID) + ", " + InvokeID + ")");
        return !refuse;
    }
    bool AXRelease(std::int32_t FunctionID, const std::string& InvokeID) override {
        // What the frame had heard by then shows the order of the notices and the release.
        const auto heard = frame.lock();
        callbacks.push_back("AXRelease(" + std::to_string(FunctionID) + ", " + InvokeID +
                            ") after " + (heard ? heard->log().members().back() : "the frame"));
        return true;
    }
};

class EntryTest : public ContainerTest {
protected:
    /// `registryKeys`: .reg text laid over the sample DD's registry.
    explicit EntryTest(const std::string& registryKeys = {}) : ContainerTest(registryKeys) {
        frameSide->addInstance("DTM-1", business);
        business->Environment("DTM-1", frameSide->container("DTM-1"));
        business->information = set->KernelInformation();
        business->frame = frameSide;
        business->online = set;
        business->offline = set;
    }

    bool init(std::int32_t functionId, const std::string& document = {}) {
        return container->Init(
            "UI-1", document.empty() ? frame::functionCallDocument(functionId) : document,
            business);
    }

    /// Writes the host item `name` and shows it to the container, as the bridge does.
    void showItem(const std::string& name, const Variant& value) {
        const platform::hart::DDObjectRef item(name, platform::hart::DDObjectKind::Variable);
        set->DDWorkerDB()->WriteValue(item, value);
        const auto variable = set->DDKernel()->GetVariable(item);
        ASSERT_TRUE(variable.has_value()) << name;
        container->ShowObject(platform::hart::WorkerDBEntry(*variable));
    }

    ctrl::ctrlDTMStatus& cell() const {
        return *std::dynamic_pointer_cast<ctrl::SmallBarControl>(
                    platform::ui::Control::ofWindow(child("ctrlSmallBarControl")))
                    ->StatusCell();
    }
    QAbstractButton* button(const char* name) const {
        return child("ctrlSmallBarControl")->findChild<QAbstractButton*>(name);
    }
    std::string statusText() const {
        return child("ctrlSmallBarControl")
            ->findChild<QWidget*>("ctrlDTMStatus")
            ->toolTip()
            .toStdString();
    }
    std::vector<std::string> initTraces() const {
        std::vector<std::string> lines;
        for (const auto& tracer : tracerClass.tracers)
            for (const auto& call : tracer->callsOf("TraceText"))
                if (call.level == 0)
                    lines.push_back(call.text.substr(0, call.text.find('\r')));
        return lines;
    }

    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<UiBusinessObject> business = std::make_shared<UiBusinessObject>();
    testsupport::StubViewClass parameterViews{"TSYHKV_H__301Ctrl.ctrlStdParam", Kind::Observing,
                                              log};
};

TEST_F(EntryTest, OnlineParameterisationFollowsTheOnlineStateAndClosesWithTheNotices) {
    ASSERT_TRUE(init(64, "<FDT><FDTFunctionCall func:functionId='64'/></FDT>"))
        << "single quotes read like double ones";
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(64, UI-1)"));
    EXPECT_THAT(initTraces(), ElementsAre("FDT-Call: IDtmActiveXControl_Init"));
    EXPECT_EQ(container->ComponentModel(), set);
    EXPECT_TRUE(container->OnlineFunction());
    ASSERT_EQ(tabs().count(), 1);
    const std::string menu = set->KernelInformation()->MenuName(3);
    EXPECT_EQ(tabs().Caption(tabs().Key(0)), "Online Parameterize");
    EXPECT_THAT(tabs().Key(0), HasSubstr(menu.substr(0, menu.find(' '))));

    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{1}));
    EXPECT_TRUE(child("picOnlineState")->isVisibleTo(&window()));
    EXPECT_TRUE(button("cmdReconnectS")->isVisibleTo(&window()));
    EXPECT_FALSE(button("cmdRefreshS")->isVisibleTo(&window()));
    EXPECT_FALSE(child(tabs().Key(0))->isVisibleTo(&window())) << "no view without the device";

    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{100}));
    EXPECT_EQ(statusText(), "Connected");
    EXPECT_EQ(cell().text(), "Connected");
    EXPECT_EQ(cell().StatusIcon(), ctrl::csiConnected);
    EXPECT_FALSE(child("picOnlineState")->isVisibleTo(&window()));
    EXPECT_FALSE(button("cmdReconnectS")->isVisibleTo(&window()));
    EXPECT_TRUE(button("cmdRefreshS")->isVisibleTo(&window()));
    EXPECT_TRUE(child(tabs().Key(0))->isVisibleTo(&window()));
    testsupport::renderWidget(window(), "container-open-64-connected");

    showItem("__TSY__LastCommunicationError", Variant("no answer"));
    EXPECT_EQ(cell().text(), "Disturbed");
    EXPECT_EQ(cell().StatusIcon(), ctrl::csiCommunicationError);
    testsupport::renderWidget(window(), "container-open-64-disturbed");
    showItem("__TSY__LastCommunicationError", Variant(""));
    EXPECT_EQ(cell().text(), "Connected");

    ASSERT_TRUE(container->PrepareToRelease());
    EXPECT_THAT(frameSide->log().members(),
                ElementsAre("OnParameterChanged", "OnApplicationClosed"));
    EXPECT_EQ(frameSide->log().callsOf("OnParameterChanged").front().arguments.back(),
              "<?xml version=\"1.0\"?><FDT/>");
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(64, UI-1)",
                                                 "AXRelease(64, UI-1) after OnApplicationClosed"));
    EXPECT_EQ(container->ComponentModel(), nullptr);
    EXPECT_TRUE(container->PrepareToRelease()) << "a released container answers without a call";
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);
}

TEST_F(EntryTest, AnotherOpenModalFunctionKeepsTheContainerOpenWithAWarning) {
    ASSERT_TRUE(init(64));
    bridge()->SetActiveControl(messages);
    set->DDWorkerDB()->WriteValue(
        platform::hart::DDObjectRef("__TSY__ACTIVEMODALFUNCTIONID",
                                    platform::hart::DDObjectKind::Variable),
        Variant(std::int16_t{2}));
    EXPECT_FALSE(container->PrepareToRelease());
    ASSERT_EQ(messages->userMessages.size(), 1u);
    EXPECT_EQ(messages->userMessages[0].title, "Warning");
    EXPECT_EQ(messages->userMessages[0].prompt, "Please close the function \"\" first.");
    EXPECT_TRUE(frameSide->log().calls().empty());
    EXPECT_EQ(container->ComponentModel(), set) << "nothing released";

    set->DDWorkerDB()->WriteValue(
        platform::hart::DDObjectRef("__TSY__ACTIVEMODALFUNCTIONID",
                                    platform::hart::DDObjectKind::Variable),
        Variant(std::int16_t{64}));
    EXPECT_TRUE(container->PrepareToRelease()) << "the container's own modal function";
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);
}

TEST_F(EntryTest, DocumentsWithoutAFunctionAndUnregisteredFunctions) {
    EXPECT_FALSE(init(0, "<FDT><FDTFunctionCall/></FDT>"));
    EXPECT_FALSE(init(0, "<FDT><FDTFunctionCall func:functionId=\"\"/></FDT>"));
    EXPECT_TRUE(business->callbacks.empty()) << "the business object is not asked";
    business->refuse = true;
    EXPECT_FALSE(init(64)) << "a function the business object refuses";
    EXPECT_EQ(container->ComponentModel(), nullptr);
    try {
        init(0, "<FDT><FDTFunctionCall func:functionId=\"99999999999\"/></FDT>");
        ADD_FAILURE() << "an id beyond 32 bits fails Init";
    } catch (const platform::com::ComError& error) {
        EXPECT_EQ(static_cast<std::uint32_t>(error.number()), 0x80041004u);
    }
    business->refuse = false;
    business->callbacks.clear();

    ASSERT_TRUE(init(4097)) << "an unregistered function opens nothing, but opens";
    EXPECT_EQ(container->ComponentModel(), nullptr);
    EXPECT_EQ(tabs().count(), 0);
    EXPECT_TRUE(container->PrepareToRelease());
    EXPECT_THAT(frameSide->log().members(), ElementsAre("OnApplicationClosed"));
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(4097, UI-1)",
                                                 "AXRelease(4097, UI-1) after OnApplicationClosed"))
        << "the function is given back although no set was bound";
}

class PrintListTest : public EntryTest {
protected:
    PrintListTest()
        : EntryTest(
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\"
              "SamplePT7.DDDataModel]\r\n\"DisablePrintButton4Functions\"=\"x;1;64;\"\r\n\r\n") {}
};

TEST_F(PrintListTest, AListWithTyposStillSwitchesPrintingOffForItsFunctions) {
    ASSERT_TRUE(init(64)) << "entries that are no number are passed over";
    EXPECT_TRUE(button("cmdPrintS")->isVisibleTo(&window()));
    EXPECT_FALSE(button("cmdPrintS")->isEnabled());
}

TEST_F(EntryTest, OfflineParameterisationOpensTheConnectionMenuFirst) {
    ASSERT_TRUE(init(1));
    EXPECT_FALSE(container->OnlineFunction());
    ASSERT_EQ(tabs().count(), 2);
    EXPECT_THAT(tabs().Key(0), HasSubstr("TSY__connection_menu"));
    EXPECT_EQ(tabs().Caption(tabs().Key(0)), "Communication");
    EXPECT_EQ(tabs().Caption(tabs().Key(1)), "Offline Parameters");
    EXPECT_TRUE(tabs().isVisibleTo(&window()));
    EXPECT_TRUE(button("cmdSetDefaultS")->isVisibleTo(&window()));
    EXPECT_FALSE(child("picOnlineState")->isVisibleTo(&window()));
    testsupport::renderWidget(window(), "container-open-1");
}

/// fdtframe opens the user interface of each function the DTM offers one for, renders it and
/// closes it again; the frame hears that it closed. Function 2 is left out: its loop test asks
/// the user to acknowledge that the loop goes to manual before its first refresh, and nobody
/// answers in a run without a display.
TEST(OpenCommandTest, EveryStandardFunctionOpensAndClosesThroughTheFrame) {
    const std::filesystem::path folder = testsupport::makeTempDir("fdtframe-open");
    for (const char* id : {"1", "16", "32", "64", "128", "256", "512", "1024", "2049"}) {
        const std::string image = (folder / (std::string(id) + ".png")).string();
        const auto run = testsupport::runFdtframe({"--events", "open", id, "--screenshot", image});
        EXPECT_EQ(run.exitCode, 0) << id << "\n" << run.err;
        const auto changed = run.err.find("IDtmEvents.OnParameterChanged(\"DTM-1\", "
                                          "\"<?xml version=\\\"1.0\\\"?><FDT/>\")");
        const auto closed = run.err.find("IDtmEvents.OnApplicationClosed(");
        EXPECT_NE(changed, std::string::npos) << id << "\n" << run.err;
        EXPECT_NE(closed, std::string::npos) << id;
        EXPECT_LT(changed, closed) << id;
        const QImage rendered(QString::fromStdString(image));
        EXPECT_FALSE(rendered.isNull()) << id;
        testsupport::keepImage(rendered, std::string("fdtframe-open-") + id);
    }
    EXPECT_EQ(testsupport::runFdtframe({"open"}).exitCode, 2);
    EXPECT_EQ(testsupport::runFdtframe({"open", "4096", "--screenshot", "x.png"}).exitCode, 1)
        << "the About page is no control of this library yet";
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace ctrltest
