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
#include "tests/support/qt/TestImages.h"

#include <QAbstractButton>
#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ctrltest {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using platform::com::Variant;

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
        callbacks.push_back("AXRelease(" + std::to_string(FunctionID) + ", " + InvokeID +
                            ") after " + frame.lock()->log().members().back());
        return true;
    }
};

class EntryTest : public ContainerTest {
protected:
    EntryTest() {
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
    testsupport::renderWidget(window(), "container-open-64-connected.png");

    showItem("__TSY__LastCommunicationError", Variant("no answer"));
    EXPECT_EQ(cell().text(), "Disturbed");
    EXPECT_EQ(cell().StatusIcon(), ctrl::csiCommunicationError);
    testsupport::renderWidget(window(), "container-open-64-disturbed.png");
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

} // namespace

} // namespace ctrltest
