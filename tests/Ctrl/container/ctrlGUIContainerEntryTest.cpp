#include "tests/Ctrl/container/ContainerTest.h"

#include "Ctrl/chart/Trend.h"
#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/ViewKey.h"
#include "Ctrl/container/ctrlDTMStatus.h"
#include "Ctrl/monitor/ctrlStdTrend.h"
#include "Lib/common/Tools.h"
#include "Lib/common/clsEventDispatcher.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/xmlTools.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/UnattendedDialogs.h"
#include "platform/async/Asynchronizer.h"
#include "platform/async/Dispatcher.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/ui/Control.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/QtMessageBox.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/WindowHandles.h"
#include "platform/win/MessageBox.h"
#include "tests/support/ContainerBusinessObject.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserLocale.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ctrltest {

namespace {

using platform::com::Variant;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// The business object as the container meets it: the frame's instance with the container's
/// callbacks, the sample DD's information and the fixture's set as its online and offline set.
class UiBusinessObject : public testsupport::ContainerBusinessObject,
                         public platform::fdt::IDtmOnlineParameter,
                         public platform::fdt::IDtmDocumentation {
public:
    /// The requests of the bar's commands, each as "Member(invoke id, argument)".
    std::vector<std::string> requests;

    bool InvokeFunctionRequest(const std::string& invokeId,
                               const std::string& functionCall) override {
        requests.push_back("InvokeFunctionRequest(" + invokeId + ", " + functionCall + ")");
        return true;
    }
    bool CancelAction(const std::string&) override { return true; }
    bool DownloadRequest(const std::string& invokeId, const std::string& path) override {
        requests.push_back("DownloadRequest(" + invokeId + ", " + path + ")");
        return true;
    }
    bool UploadRequest(const std::string& invokeId, const std::string& path) override {
        requests.push_back("UploadRequest(" + invokeId + ", " + path + ")");
        return true;
    }
    std::string GetDocumentation(const std::string& functionCall) override {
        requests.push_back("GetDocumentation(" + functionCall + ")");
        return {};
    }

    std::weak_ptr<frame::FdtFrame> frame; // the frame owns its instances

    /// How many of the next AXRelease calls fail.
    int failingReleases = 0;

    bool AXRelease(std::int32_t FunctionID, const std::string& InvokeID) override {
        if (failingReleases > 0) {
            --failingReleases;
            callbacks.push_back(callOf("AXRelease", FunctionID, InvokeID) + " failed");
            throw platform::com::ComError(platform::com::E_FAIL, "UiBusinessObject",
                                          "the function cannot be given back now");
        }
        // What the frame had heard by then shows the order of the notices and the release.
        const auto heard = frame.lock();
        const auto members = heard ? heard->log().members() : std::vector<std::string>();
        callbacks.push_back(callOf("AXRelease", FunctionID, InvokeID) + " after " +
                            (members.empty() ? "nothing the frame heard" : members.back()));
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

    const auto collections = [&] {
        return std::count_if(log->begin(), log->end(), [](const std::string& line) {
            return line.find("CollectObservedData") != std::string::npos;
        });
    };
    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{1}));
    const auto collectedOffline = collections();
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
    EXPECT_EQ(collections(), collectedOffline + 1) << "the views collect again once connected";
    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{100}));
    EXPECT_EQ(collections(), collectedOffline + 1) << "the same state again changes nothing";
    testsupport::renderWidget(window(), "container-open-64-connected");

    showItem("__TSY__LastCommunicationError", Variant("no answer"));
    EXPECT_EQ(cell().text(), "Disturbed");
    EXPECT_EQ(cell().StatusIcon(), ctrl::csiCommunicationError);
    testsupport::renderWidget(window(), "container-open-64-disturbed");
    showItem("__TSY__LastCommunicationError", Variant(""));
    EXPECT_EQ(cell().text(), "Connected");

    ASSERT_TRUE(container->PrepareToRelease());
    ASSERT_THAT(frameSide->log().members(),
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

TEST_F(EntryTest, ABusyContainerReleasesOnItsTimerAndTellsTheFrameOnceWhenItStaysBusy) {
    constexpr std::chrono::milliseconds tick{ctrl::ctrlGUIContainer::kTimerIntervalMs};
    ASSERT_TRUE(init(64));
    container->SetLockControls(true);
    EXPECT_TRUE(container->PrepareToRelease()) << "the frame goes on; the release waits";
    EXPECT_TRUE(frameSide->log().calls().empty());
    EXPECT_EQ(container->ComponentModel(), set);

    runFor(19 * tick);
    EXPECT_TRUE(frameSide->log().calls().empty()) << "the timer keeps trying for a while";
    runFor(3 * tick);
    EXPECT_THAT(frameSide->log().members(),
                ElementsAre("OnParameterChanged", "OnApplicationClosed"))
        << "a container that stays busy tells the frame that its function closed";
    EXPECT_EQ(container->ComponentModel(), set) << "but holds its set while busy";

    container->SetLockControls(false);
    runFor(tick);
    EXPECT_EQ(container->ComponentModel(), nullptr);
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 1u) << "not told twice";
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(64, UI-1)",
                                                 "AXRelease(64, UI-1) after OnApplicationClosed"));
}

TEST_F(EntryTest, AContainerBusyOnlyBrieflyReleasesOnTheNextTick) {
    ASSERT_TRUE(init(64));
    container->SetLockControls(true);
    EXPECT_TRUE(container->PrepareToRelease());
    container->SetLockControls(false);
    runFor(std::chrono::milliseconds{ctrl::ctrlGUIContainer::kTimerIntervalMs});
    EXPECT_EQ(container->ComponentModel(), nullptr);
    EXPECT_THAT(frameSide->log().members(),
                ElementsAre("OnParameterChanged", "OnApplicationClosed"));
}

class HeaderEntryTest : public EntryTest {
protected:
    HeaderEntryTest()
        : EntryTest("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n"
                    "\"HeaderControl\"=\"ContainerTest.Header\"\r\n\r\n") {}
};

/// A container that stays busy tells the frame its function closed; a frame that then lets its
/// window go ends it while it is still bound. Its tab strip, header and views went with the
/// window: the container touches none of them, and still gives the function back and leaves the
/// set, so that the DTM can end.
TEST_F(HeaderEntryTest, AContainerWhoseWindowEndsWhileItsReleaseWaitsStillGivesTheFunctionBack) {
    constexpr std::chrono::milliseconds tick{ctrl::ctrlGUIContainer::kTimerIntervalMs};
    ASSERT_TRUE(init(64));
    ASSERT_NE(child("ManufacturerSpecHeader"), nullptr);
    container->SetLockControls(true);
    ASSERT_TRUE(container->PrepareToRelease());
    runFor(22 * tick);
    ASSERT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);
    ASSERT_EQ(container->ComponentModel(), set) << "still busy, still bound";

    log->clear();
    EXPECT_TRUE(controls.Remove("container"));
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(64, UI-1)",
                                                 "AXRelease(64, UI-1) after OnApplicationClosed"));
    EXPECT_EQ(container->ComponentModel(), nullptr);
    EXPECT_EQ(bridge()->RegisteredControlCount(), 0u);
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);
    EXPECT_THAT(*log, testing::Not(testing::Contains(HasSubstr("QueryClose"))))
        << "views whose windows are gone are not asked";
}

/// Without a header control: the views' tabs are still in the tab strip when the window ends, and
/// the tab strip went with it. The release takes no tab out of it and gives the function back.
TEST_F(EntryTest, AContainerWhoseWindowEndsWithItsViewsTabsLeavesTheTabStripAlone) {
    ASSERT_TRUE(init(64));
    ASSERT_GT(tabs().count(), 0);
    container->SetLockControls(true);
    ASSERT_TRUE(container->PrepareToRelease());

    EXPECT_TRUE(controls.Remove("container"));
    EXPECT_THAT(
        business->callbacks,
        ElementsAre("AXInitialize(64, UI-1)", "AXRelease(64, UI-1) after nothing the frame heard"));
    EXPECT_EQ(container->ComponentModel(), nullptr);
    EXPECT_EQ(bridge()->RegisteredControlCount(), 0u);
}

/// A give-back that fails as the window ends is tried once more before the container leaves its
/// set: the business object, which counts the function open until it has it back, can end. The
/// function is given back once, and nothing later gives it back again.
TEST_F(EntryTest, AFunctionWhoseGiveBackFailsAsTheWindowEndsIsGivenBackOnce) {
    ASSERT_TRUE(init(64));
    container->SetLockControls(true);
    ASSERT_TRUE(container->PrepareToRelease());
    business->failingReleases = 1;

    EXPECT_TRUE(controls.Remove("container"));
    EXPECT_THAT(business->callbacks,
                ElementsAre("AXInitialize(64, UI-1)", "AXRelease(64, UI-1) failed",
                            "AXRelease(64, UI-1) after nothing the frame heard"))
        << "given back as the window ended";
    EXPECT_EQ(container->ComponentModel(), nullptr);
    runFor(std::chrono::seconds(5));
    EXPECT_EQ(business->callbacks.size(), 3u) << "and not again";
}

/// A function accepted without a set to show, whose give-back fails at the first release: the
/// next release gives it back, and neither a later one nor the container's end gives it back
/// again.
TEST_F(EntryTest, AReleaseAfterAFailedGiveBackGivesTheFunctionBackOnce) {
    ASSERT_TRUE(init(4097));
    business->failingReleases = 1;
    platform::com::ignoreErrors([&] { container->PrepareToRelease(); });
    EXPECT_TRUE(container->PrepareToRelease());
    EXPECT_TRUE(container->PrepareToRelease());
    EXPECT_TRUE(controls.Remove("container"));
    EXPECT_THAT(business->callbacks,
                ElementsAre("AXInitialize(4097, UI-1)", "AXRelease(4097, UI-1) failed",
                            "AXRelease(4097, UI-1) after OnApplicationClosed"));
}

/// A release asked for while a synchronous wait of the DTM runs (a command waiting for a silent
/// device, its steps and its pauses turning the loop) is not carried out inside the wait, where
/// the code that waits may still hold the views: the container stays bound and its views stay,
/// and the release follows at the first tick after the wait, in its usual order.
TEST_F(EntryTest, AReleaseAskedForDuringASynchronousWaitBeginsOnceTheWaitHasEnded) {
    ASSERT_TRUE(init(64));
    const int views = tabs().count();
    ASSERT_GT(views, 0);
    bool asked = false;
    platform::async::Asynchronizer frameAsks;
    frameAsks.setHandlers(
        [&] {
            if (!std::exchange(asked, true)) {
                EXPECT_TRUE(container->PrepareToRelease())
                    << "the frame goes on; the release waits";
            }
        },
        nullptr);
    frameAsks.Start(100);
    lib::clsEventDispatcher wait;
    const auto end = clock.now() + std::chrono::seconds(2);
    wait.waitUntil([&] { return clock.now() >= end; }, platform::async::Dispatcher::kStepPause);
    frameAsks.Stop();
    ASSERT_TRUE(asked);
    EXPECT_EQ(container->ComponentModel(), set) << "nothing released inside the wait";
    EXPECT_EQ(tabs().count(), views);
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(64, UI-1)"));

    runFor(std::chrono::milliseconds{ctrl::ctrlGUIContainer::kTimerIntervalMs});
    EXPECT_EQ(container->ComponentModel(), nullptr);
    EXPECT_THAT(frameSide->log().members(),
                ElementsAre("OnParameterChanged", "OnApplicationClosed"));
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(64, UI-1)",
                                                 "AXRelease(64, UI-1) after OnApplicationClosed"));
}

/// The release keeps its order: the frame hears that the parameters changed and that the user
/// interface closed, and only then does the business object get the function back.
TEST_F(EntryTest, ReleaseTellsTheFrameBeforeItGivesTheFunctionBack) {
    ASSERT_TRUE(init(64));
    ASSERT_TRUE(container->PrepareToRelease());
    EXPECT_THAT(business->callbacks, ElementsAre("AXInitialize(64, UI-1)",
                                                 "AXRelease(64, UI-1) after OnApplicationClosed"))
        << "the function goes back to the business object only after the frame heard that its "
           "user interface closed";
}

/// Reconnect and Refresh of an online function follow the device's online state, whatever state
/// came before: Reconnect while the DTM has a channel but no device it can work with (not
/// connected, no device, wrong device), Refresh (and Help) once connected; the states on the way
/// to or from a connection leave both as they were.
TEST_F(EntryTest, ReconnectAndRefreshFollowEveryOnlineState) {
    ASSERT_TRUE(init(64));
    enum class Offers { Reconnect, Refresh, AsBefore };
    const struct {
        std::int16_t state;
        const char* name;
        Offers offers;
    } states[] = {
        {0, "no connection", Offers::AsBefore},       {1, "not connected", Offers::Reconnect},
        {2, "no device", Offers::Reconnect},          {3, "wrong device", Offers::Reconnect},
        {10, "prepare disconnect", Offers::AsBefore}, {11, "disconnecting", Offers::AsBefore},
        {20, "connecting", Offers::AsBefore},         {21, "checking", Offers::AsBefore},
        {100, "connected", Offers::Refresh},
    };
    const auto shown = [&](const char* name) {
        return button(name)->isVisibleTo(&window()) && button(name)->isEnabled();
    };
    const auto hidden = [&](const char* name) {
        return !button(name)->isVisibleTo(&window()) && !button(name)->isEnabled();
    };
    for (const auto before : {Offers::Reconnect, Offers::Refresh}) {
        for (const auto& c : states) {
            SCOPED_TRACE(std::string("after ") +
                         (before == Offers::Reconnect ? "not connected" : "connected") +
                         ", state " + std::to_string(c.state) + " (" + c.name + ")");
            const std::int16_t first = before == Offers::Reconnect ? 1 : 100;
            showItem("__TSY__DTMOnlineState", Variant(first));
            showItem("__TSY__DTMOnlineState", Variant(c.state));
            const Offers offers = c.offers == Offers::AsBefore ? before : c.offers;
            if (offers == Offers::Reconnect) {
                EXPECT_TRUE(shown("cmdReconnectS"))
                    << "Reconnect is offered while the DTM has no device it can work with";
                EXPECT_TRUE(hidden("cmdRefreshS")) << "Refresh needs a connected device";
            } else {
                EXPECT_TRUE(shown("cmdRefreshS")) << "Refresh is offered while connected";
                EXPECT_TRUE(hidden("cmdReconnectS")) << "a connected device is not reconnected";
                EXPECT_TRUE(button("cmdHelpS")->isVisibleTo(&window()));
            }
            EXPECT_TRUE(hidden("cmdSetDefaultS")) << "an online function writes no defaults";
        }
    }
}

/// The Download, Upload and Write buttons follow the actions of the selected view while the
/// device is connected: each its own bit of the view's action type.
TEST_F(EntryTest, TransferButtonsFollowTheSelectedViewsActions) {
    ASSERT_TRUE(init(64));
    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{100}));
    for (const auto actions : {lib::gatUpload, lib::gatDownload, lib::gatWriteIncremental,
                               lib::gatUW, lib::gatUDW, lib::gatNone}) {
        SCOPED_TRACE("actions " + std::to_string(actions));
        ASSERT_TRUE(start("menu" + std::to_string(actions), kView, "Title", actions));
        EXPECT_EQ(button("cmdUploadS")->isEnabled(), (actions & lib::gatUpload) != 0)
            << "Upload follows the view's upload bit";
        EXPECT_EQ(button("cmdDownloadS")->isEnabled(), (actions & lib::gatDownload) != 0)
            << "Download follows the view's download bit";
        EXPECT_EQ(button("cmdWriteS")->isEnabled(), (actions & lib::gatWriteIncremental) != 0)
            << "Write follows the view's write bit";
    }
}

/// What each standard function opens, as the frame opens it on a DTM whose online and offline
/// sets differ: the set, the standard menu in its view, the title and actions, and whether the
/// function can be printed.
struct OpenedFunction {
    std::int32_t id;
    bool online;
    std::int32_t menu;
    const char* title;
    const char* defaultView;
    lib::enumGuiActions actions;
    bool printable;
};

void PrintTo(const OpenedFunction& function, std::ostream* out) {
    *out << "function " << function.id;
}

constexpr const char* kParameterView = "TSYHKV_H__301Ctrl.ctrlStdParam";
constexpr const char* kTrendView = "TSYHKV_H__301Ctrl.ctrlStdTrend";

const OpenedFunction kOpenedFunctions[] = {
    {1, false, 2, "Offline Parameters", kParameterView, lib::gatUDW, true},
    {2, true, 6, "Simulation", kParameterView, lib::gatNone, true},
    {16, true, 4, "Process Variables", kParameterView, lib::gatNone, true},
    {32, true, 11, "Online Parameterize", kParameterView, lib::gatUW, true},
    {64, true, 3, "Online Parameterize", kParameterView, lib::gatUW, true},
    {128, true, 8, "Diag/Service", kParameterView, lib::gatUW, true},
    {256, true, 5, "Process Trend", kTrendView, lib::gatNone, true},
    {512, true, 7, "Process Variables", kParameterView, lib::gatNone, true},
    {1024, true, 10, "Process Variables", kParameterView, lib::gatNone, true},
    {2049, false, 12, "Communication", kParameterView, lib::gatUDW, false},
};

class FunctionTableTest : public EntryTest, public ::testing::WithParamInterface<OpenedFunction> {
protected:
    FunctionTableTest() {
        business->offline = offlineSet;
        std::dynamic_pointer_cast<lib::CDDDTMGUI>(offlineSet->DDGUI())->SetLanguageID("en");
    }
    ~FunctionTableTest() override {
        container->PrepareToRelease();
        offlineSet->PrepareTermination();
    }

    std::shared_ptr<lib::CDDComponents> offlineSet = testsupport::makeSampleOfflineSet();
    // The views the sample DD's menus name, as stubs: what matters is which one opens.
    testsupport::StubViewClass trendViews{kTrendView, Kind::Printing, log};
    testsupport::StubViewClass observeViews{"TSYHKV_H__301Ctrl.ctrlObserve", Kind::Observing, log};
    testsupport::StubViewClass simulationViews{"TSYHKV_H__301Ctrl.ctrlSimulation", Kind::Updating,
                                               log};
};

TEST_P(FunctionTableTest, OpensItsMenuOnItsSetInItsView) {
    const OpenedFunction& f = GetParam();
    ASSERT_TRUE(init(f.id));
    const char* setName = f.online ? "online" : "offline";
    EXPECT_EQ(container->ComponentModel(), f.online ? set : offlineSet)
        << "function " << f.id << " opens on the " << setName << " set";
    EXPECT_EQ(container->OnlineFunction(), f.online)
        << "function " << f.id << " is " << (f.online ? "an online" : "an offline") << " function";

    const std::string entry = set->KernelInformation()->MenuName(f.menu);
    const std::string view = lib::Tools().StripMenuGuiClass(entry, f.defaultView);
    const std::string key = ctrl::MakeViewKey(lib::Tools().StripMenuName(entry), view, true);
    ASSERT_TRUE(tabs().contains(key))
        << "function " << f.id << " shows standard menu " << f.menu << " in " << view;
    EXPECT_EQ(tabs().Caption(key), f.title);
    EXPECT_THAT(callsOf(key),
                ::testing::Contains("SetActionType(" + std::to_string(f.actions) + ")"))
        << "the view offers the function's actions";
    EXPECT_EQ(button("cmdPrintS")->isVisibleTo(&window()), f.printable)
        << "function " << f.id << (f.printable ? " can" : " cannot") << " be printed";
}

INSTANTIATE_TEST_SUITE_P(StandardFunctions, FunctionTableTest,
                         ::testing::ValuesIn(kOpenedFunctions),
                         [](const ::testing::TestParamInfo<OpenedFunction>& info) {
                             return "Function" + std::to_string(info.param.id);
                         });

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

/// Each bar button hands exactly its request to the business object: transfers under a new id
/// each, Write under one fixed id, Reconnect and Refresh as internal function calls.
TEST_F(EntryTest, BarButtonsHandTheirRequestsToTheBusinessObject) {
    ASSERT_TRUE(init(1));
    auto& bar = *std::dynamic_pointer_cast<ctrl::SmallBarControl>(
        platform::ui::Control::ofWindow(child("ctrlSmallBarControl")));
    const auto click = [&](ctrl::enumBarButtons type, const char* name) {
        bar.SetButtonEnabled(type, true);
        button(name)->click();
    };
    click(ctrl::buttonDownload, "cmdDownloadS");
    click(ctrl::buttonDownload, "cmdDownloadS");
    click(ctrl::buttonUpload, "cmdUploadS");
    click(ctrl::buttonWrite, "cmdWriteS");
    click(ctrl::buttonWrite, "cmdWriteS");
    click(ctrl::buttonReconnect, "cmdReconnectS");
    click(ctrl::buttonRefresh, "cmdRefreshS");
    const auto& r = business->requests;
    ASSERT_EQ(r.size(), 7u);
    EXPECT_THAT(r[0], ::testing::MatchesRegex(R"(DownloadRequest\([0-9A-F-]+, FDT\))"));
    EXPECT_NE(r[0], r[1]);
    EXPECT_THAT(r[2], ::testing::MatchesRegex(R"(UploadRequest\([0-9A-F-]+, FDT\))"));
    EXPECT_EQ(r[3],
              "DownloadRequest(" + std::string(platform::fdt::kWriteChangesInvokeId) + ", FDT)");
    EXPECT_EQ(r[4], r[3]);
    EXPECT_THAT(r[5], ::testing::StartsWith("InvokeFunctionRequest(INTERNAL"));
    EXPECT_THAT(r[5], HasSubstr(R"(<FDTFunctionCall func:functionId="-1"/>)"));
    EXPECT_THAT(r[5], HasSubstr(R"(<FDT xmlns="x-schema:DTMFunctionCallSchema.xml")"));
    EXPECT_THAT(r[6], HasSubstr(R"(func:functionId="-2")"));
    EXPECT_NE(r[5].substr(0, r[5].find(',')), r[6].substr(0, r[6].find(',')));
}

/// Print takes over the edited value, asks for the documentation under "INTERNAL" and traces the
/// call; a failing print is reported as an evaluation error.
TEST_F(EntryTest, PrintAsksTheBusinessObjectForItsDocumentation) {
    ASSERT_TRUE(init(1));
    button("cmdPrintS")->setEnabled(true);
    button("cmdPrintS")->click();
    ASSERT_EQ(business->requests.size(), 1u);
    EXPECT_EQ(business->requests[0],
              "GetDocumentation(INTERNAL" + frame::functionCallDocument(1) + ")");
}

/// Help opens the DTM's manual in the container's language (the plain one stands in for
/// languages without their own) through the desktop's viewer; when no viewer takes it the user is
/// told, and without private dialogs nothing happens.
TEST_F(EntryTest, HelpOpensTheManualInTheLanguageOrSaysItFailed) {
    std::vector<std::filesystem::path> opened;
    bool viewerTakesIt = true;
    platform::ui::UrlOpener::setHandler([&](const std::filesystem::path& path) {
        opened.push_back(path);
        return viewerTakesIt;
    });
    testsupport::RecordedMessageBoxes boxes;
    business->PrivateDialogEnabled(true);
    ASSERT_TRUE(init(1));
    EXPECT_TRUE(button("cmdHelpS")->isEnabled()) << "the manual was found when the set was bound";
    const auto manual = lib::TemplateFolder() / "TSYHKV_H__301LibHELP";
    for (const auto& [language, file] :
         {std::pair{"en", "HELP-DTM.html"}, {"de", "HELP-DTM-de.html"}, {"fr", "HELP-DTM.html"}}) {
        SCOPED_TRACE(language);
        container->SetLanguageID(language);
        opened.clear();
        button("cmdHelpS")->click();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], manual / file);
    }

    viewerTakesIt = false;
    button("cmdHelpS")->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Failed to open: " + (manual / "HELP-DTM.html").string());

    business->PrivateDialogEnabled(false);
    button("cmdHelpS")->setEnabled(true);
    opened.clear();
    button("cmdHelpS")->click();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(boxes.boxes.size(), 1u);
    platform::ui::UrlOpener::setHandler({});
}

/// An online function without its device shows the online-status page of the DD folder in the
/// container's language, else the plain page; right clicks on it open nothing.
TEST_F(EntryTest, OnlineStatePanelShowsTheDDsPageInTheCurrentLanguage) {
    ASSERT_TRUE(init(64));
    container->SetLanguageID("de");
    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{1}));
    auto* page = child("picOnlineState")->findChild<QTextBrowser*>("wbOnlineStateView");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisibleTo(&window()));
    EXPECT_THAT(page->toPlainText().toStdString(), HasSubstr("Das Gerät ist nicht verbunden"));
    EXPECT_FALSE(child("picOnlineState")->findChild<QLabel*>("imgOnline")->isVisibleTo(&window()));
    testsupport::renderWidget(window(), "container-online-state-de");

    // The right button does nothing on the page: no context menu, no selection change.
    const auto rightClick = [](QTextBrowser* browser) {
        QWidget* surface = browser->viewport();
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, surface->mapToGlobal(at),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at.toPoint(),
                               surface->mapToGlobal(at.toPoint()));
        QApplication::sendEvent(surface, &press);
        QApplication::sendEvent(surface, &release);
        QApplication::sendEvent(surface, &menu);
        QWidget* popup = QApplication::activePopupWidget();
        if (popup)
            popup->close();
        return popup != nullptr;
    };
    EXPECT_FALSE(rightClick(page));
    QTextBrowser unhooked(&window());
    EXPECT_TRUE(rightClick(&unhooked)) << "without the hooks the view opens its context menu";
    const std::string surface = std::to_string(platform::ui::WindowHandles::of(*page->viewport()));
    EXPECT_EQ(page->viewport()->property((surface + "#516C").c_str()).toInt(), 1);

    // Connected: the page is closed and its hooks are gone.
    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{100}));
    EXPECT_EQ(page->viewport()->property((surface + "#516C").c_str()).toInt(), 0);

    // Disconnected again in a language without a page of its own.
    container->SetLanguageID("fr");
    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{1}));
    EXPECT_TRUE(page->isVisibleTo(&window()));
    EXPECT_THAT(page->toPlainText().toStdString(), ::testing::Not(HasSubstr("Das Gerät")));
    EXPECT_FALSE(page->toPlainText().isEmpty());
    EXPECT_FALSE(rightClick(page));
}

/// Set defaults asks first; answered OK, it writes the default of every variable of the upload
/// menu and the user's nation into the host locale; variables outside that menu keep their
/// values. Cancelled (or with nobody to ask), it changes nothing.
TEST_F(EntryTest, SetDefaultsWritesTheDefaultsOfTheUploadMenu) {
    ASSERT_TRUE(init(1));
    using platform::hart::DDObjectKind;
    using platform::hart::DDObjectRef;
    const DDObjectRef inMenu("country_code", DDObjectKind::Variable);
    const DDObjectRef locale("__TSY__HostLocale", DDObjectKind::Variable);
    const auto variable = set->DDKernel()->ReadVariable(inMenu);
    ASSERT_TRUE(variable.has_value());
    const auto db = set->DDWorkerDB();
    db->WriteValue(inMenu, Variant(std::int32_t{77}));
    db->WriteValue(locale, Variant(std::int16_t{-5}));
    ASSERT_NE(db->ReadObject(inMenu)->MakeVariable().Value(), variable->DefaultValue());

    button("cmdSetDefaultS")->setEnabled(true);
    for (const std::int32_t declined :
         {lib::kMessageAnswerCancelled, lib::kMessageAnswerNoProvider}) {
        messages->userMessageAnswer = declined;
        button("cmdSetDefaultS")->click();
        EXPECT_EQ(db->ReadObject(inMenu)->MakeVariable().Value().toInt32(), 77) << declined;
        EXPECT_EQ(db->ReadObject(locale)->MakeVariable().Value().toInt32(), -5) << declined;
    }
    ASSERT_EQ(messages->userMessages.size(), 2U);
    EXPECT_EQ(messages->userMessages[0].title, "Set default values");
    EXPECT_EQ(messages->userMessages[0].prompt,
              "Every value of the data set will be replaced by its default value. Continue?");
    EXPECT_EQ(messages->userMessages[0].icon, lib::kMessageIconQuestion);

    messages->userMessageAnswer = lib::kMessageAnswerOk;
    {
        testsupport::ScopedUserLocale german(testsupport::commaUserLocale());
        button("cmdSetDefaultS")->click();
    }
    EXPECT_EQ(db->ReadObject(inMenu)->MakeVariable().Value(), variable->DefaultValue());
    EXPECT_EQ(db->ReadObject(locale)->MakeVariable().Value().toInt32(), 0x5E)
        << "the nation id of Germany";

    // A territory the nation table does not know answers -1 to the query, written as it is.
    platform::com::Locale nowhere = testsupport::pointUserLocale();
    nowhere.territory = "ZZ";
    testsupport::ScopedUserLocale unknown(nowhere);
    button("cmdSetDefaultS")->click();
    EXPECT_EQ(db->ReadObject(locale)->MakeVariable().Value().toInt32(), -1);
}

/// The trend draws points while the DTM reports its device connected (online state 100), and
/// one point without value on each curve once it reports another state.
TEST_F(EntryTest, TheTrendTakesItsOnlineStateFromTheDTMs) {
    ASSERT_TRUE(init(256));
    ASSERT_EQ(tabs().count(), 1);
    std::shared_ptr<ctrl::ctrlStdTrend> trend;
    for (QWidget* widget : window().findChildren<QWidget*>())
        if (!trend)
            trend = std::dynamic_pointer_cast<ctrl::ctrlStdTrend>(
                platform::ui::Control::ofWindow(widget));
    ASSERT_TRUE(trend);
    ctrl::Trend& chart = trend->chart();
    runFor(std::chrono::seconds(1));
    const auto curve = trend->curveVariable(0);
    ASSERT_TRUE(curve) << trend->Title();

    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{100}));
    EXPECT_TRUE(trend->IsOnline());
    const auto pointsBefore = chart.pointCount(0);
    showItem(curve->Definition().Name(), Variant(12.5));
    EXPECT_EQ(chart.pointCount(0), pointsBefore + 1) << "a new value while connected";
    EXPECT_NE(chart.curveState(0), ctrl::Trend::kNoValue);

    for (const std::int16_t state : {1, 0}) {
        SCOPED_TRACE(state);
        const auto points = chart.pointCount(0);
        showItem("__TSY__DTMOnlineState", Variant(state));
        EXPECT_FALSE(trend->IsOnline());
        EXPECT_EQ(chart.curveState(0), ctrl::Trend::kNoValue);
        EXPECT_EQ(chart.pointCount(0), state == 1 ? points + 1 : points)
            << "one point without value when the connection is lost, no more after";
        showItem(curve->Definition().Name(), Variant(13.5));
        EXPECT_EQ(chart.pointCount(0), state == 1 ? points + 1 : points) << "none while offline";
    }
    showItem("__TSY__DTMOnlineState", Variant(std::int16_t{100}));
    EXPECT_TRUE(trend->IsOnline());
}

/// fdtframe opens the user interface of each function the DTM offers one for, renders it and
/// closes it again; the frame hears that it closed. None asks the user anything on its way: the
/// loop test (function 2) asks about the loop only when a simulation starts, and its picture
/// shows the device's loop current.
TEST(OpenCommandTest, EveryStandardFunctionOpensAndClosesThroughTheFrame) {
    const std::filesystem::path folder = testsupport::makeTempDir("fdtframe-open");
    for (const char* id : {"1", "2", "16", "32", "64", "128", "256", "512", "1024", "2049"}) {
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
        EXPECT_EQ(run.err.find("cancelled the dialog"), std::string::npos) << id << run.err;
        if (std::string(id) == "2") {
            const auto wrote = run.err.find("fdtframe open: wrote ");
            const auto loopCurrentRead = run.err.find("commandNumber=\\\"2\\\"");
            EXPECT_LT(loopCurrentRead, wrote) << "the picture shows the device's loop current";
        }
    }
    EXPECT_EQ(testsupport::runFdtframe({"open"}).exitCode, 2);
    // The About page, switched to German once it is open.
    const std::string about = (folder / "4096.png").string();
    const auto run = testsupport::runFdtframe(
        {"--events", "open", "4096", "--language", "1031", "--screenshot", about});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("IDtmEvents.OnApplicationClosed("), std::string::npos) << run.err;
    const QImage rendered(QString::fromStdString(about));
    EXPECT_FALSE(rendered.isNull());
    testsupport::keepImage(rendered, "fdtframe-open-4096-de");
    EXPECT_EQ(testsupport::runFdtframe({"open", "4096", "--language", "x"}).exitCode, 2);
    std::filesystem::remove_all(folder);
}

/// Help in a window of fdtframe whose desktop has no viewer for the manual says so in a box over
/// the window, not only on the error stream: the box is a dialog of the run, which its end
/// cancels and names.
TEST(OpenCommandTest, HelpThatNoViewerTakesSaysSoInTheWindow) {
    std::vector<std::filesystem::path> offered;
    platform::ui::UrlOpener::setHandler([&](const std::filesystem::path& path) {
        offered.push_back(path);
        return false;
    });
    // The user presses "?" once the window shows it.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* help = qobject_cast<QAbstractButton*>(widget);
                help && help->objectName() == "cmdHelpS" && help->isVisible() &&
                help->isEnabled()) {
                user.stop();
                help->click();
                return;
            }
    });
    user.start(0);
    const auto run = testsupport::runFdtframe({"open", "32", "--seconds", "5"});
    platform::ui::UrlOpener::setHandler({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(offered.size(), 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("fdtframe open: cancelled the dialog \"TSYHKV_H__301Ctrl\": "
                                   "Failed to open: " +
                                   offered[0].string() + " (the --seconds are over)"));
}

using UnattendedDialogsTest = testsupport::QtVirtualTimeTest;

/// Until started, a dialog waits for its answer; from then on the one waiting and every later
/// one are cancelled inside their own loops, also a message box that has no Cancel button.
TEST_F(UnattendedDialogsTest, CancelsWaitingAndLaterDialogsOnceStartedAndNamesThem) {
    using namespace std::chrono_literals;
    namespace win = platform::win;
    std::ostringstream err;
    frame::UnattendedDialogs dialogs(err, "run: ");
    QDialog first(host.get());
    first.setWindowTitle("First");
    platform::async::Asynchronizer later;
    std::chrono::milliseconds started{};
    later.setHandlers(
        [&] {
            later.Stop();
            started = clock.now();
            dialogs.start("nobody there");
        },
        nullptr);
    later.Start(1000);
    const auto before = clock.now();
    EXPECT_EQ(platform::ui::runModal(first), QDialog::Rejected);
    EXPECT_EQ(started - before, 1000ms) << "waited for an answer until started";
    const auto step = platform::async::Dispatcher::kStepPause;
    EXPECT_LE(clock.now() - started, step) << "cancelled in the next turn of its loop";

    const platform::ui::QtMessageBox boxes;
    const auto shown = clock.now();
    EXPECT_EQ(win::MessageBox::show("Question", "Keep the loop fixed?", win::MB_YESNO), win::IDYES)
        << "a box without Cancel answers what its closing answers";
    EXPECT_LE(clock.now() - shown, step);
    EXPECT_EQ(dialogs.cancelled(), 2);
    EXPECT_EQ(err.str(), "run: cancelled the dialog \"First\" (nobody there)\n"
                         "run: cancelled the dialog \"Question\": Keep the loop fixed? "
                         "(nobody there)\n");
    EXPECT_TRUE(platform::ui::runningModals().empty());
}

} // namespace

} // namespace ctrltest
