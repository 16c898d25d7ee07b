#include "Lib/jobs/CDDDTMGUI.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "tests/Lib/jobs/GuiBridgeFixture.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDPrint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace guibridgetest {
namespace {

using namespace std::chrono_literals;
using lib::CDDDTMGUI;
using platform::com::Variant;
using platform::hart::WorkerDBEntry;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::DDVariableBuilder;

WorkerDBEntry variable(const std::string& name, double value = 1.5) {
    return DDVariableBuilder(name).value(Variant(value)).entry();
}

WorkerDBEntry menu(const std::string& name) {
    platform::hart::DDMenu m(platform::hart::DDObjectRef(name, platform::hart::DDObjectKind::Menu));
    return m.Entry();
}

std::string controlFailureTrace(const std::string& prefix) {
    const auto error = Control::controlError();
    return prefix + kCrLf + error.source() + ":" + std::to_string(error.number()) + "=" +
           error.description();
}

class CDDDTMGUITest : public GuiBridgeTest {};

TEST_F(CDDDTMGUITest, RegistrationKeepsEachControlOnceInOrder) {
    auto bridge = attachedBridge("de");
    auto first = std::make_shared<Control>();
    auto second = std::make_shared<Control>();
    bridge->RegisterCtrl(first);
    bridge->RegisterCtrl(second);
    bridge->RegisterCtrl(first); // again: moves to the end
    EXPECT_EQ(bridge->RegisteredControlCount(), 2u);
    EXPECT_EQ(first->receivedLanguage, "de");

    bridge->ShowObject(menu("m"));
    EXPECT_THAT(first->shownObjects, ElementsAre("m"));
    EXPECT_THAT(second->shownObjects, ElementsAre("m"));

    // An object that is no control is not registered.
    bridge->RegisterCtrl(std::make_shared<RecordingWorkerDB>());
    EXPECT_EQ(bridge->RegisteredControlCount(), 2u);

    bridge->SetActiveControl(second);
    bridge->UnregisterCtrl(second);
    EXPECT_EQ(bridge->ActiveControl(), nullptr);
    EXPECT_EQ(bridge->RegisteredControlCount(), 1u);

    bridge->UnregisterCtrl(nullptr);
    EXPECT_EQ(bridge->RegisteredControlCount(), 0u);
}

TEST_F(CDDDTMGUITest, AttachAndDetachReachEveryControlAndTheMessageObject) {
    auto bridge = std::make_shared<TickCountingBridge>();
    auto container = std::make_shared<Container>();
    auto engine = std::make_shared<Control>();
    auto messages = std::make_shared<Control>();
    container->failing.componentModel = true; // a failing control does not stop the others
    bridge->RegisterCtrl(container);
    bridge->RegisterCtrl(engine);
    bridge->SetMessageControl(messages);

    auto set = std::make_shared<TestComponents>();
    bridge->SetComponentModel(set);
    EXPECT_EQ(bridge->ComponentModel(), set);
    EXPECT_THAT(engine->componentModels, ElementsAre(true));
    EXPECT_THAT(messages->componentModels, ElementsAre(true));
    EXPECT_THAT(traced("TraceText"), ElementsAre(controlFailureTrace(
                                         "IDDDTMGUI_ComponentModel: Control forces an error")));

    bridge->SetComponentModel(nullptr);
    EXPECT_EQ(bridge->ComponentModel(), nullptr);
    EXPECT_EQ(container->removeAllMenusCount, 1);
    EXPECT_THAT(engine->componentModels, ElementsAre(true, false));
    EXPECT_THAT(messages->componentModels, ElementsAre(true, false));
}

TEST_F(CDDDTMGUITest, ContainersSeeOnlyChangedObjectsOtherControlsSeeAll) {
    auto bridge = attachedBridge();
    auto container = std::make_shared<Container>();
    auto engine = std::make_shared<Control>();
    bridge->RegisterCtrl(container);
    bridge->RegisterCtrl(engine);

    bridge->ShowObject(variable("PV", 1.5));
    bridge->ShowObject(variable("PV", 1.5)); // unchanged
    bridge->HideObject(variable("PV", 1.5)); // unchanged: the container is not told
    bridge->ShowObject(variable("PV", 2.5)); // changed
    bridge->ShowObject(menu("Main"));
    bridge->ShowObject(menu("Main")); // menus always pass

    EXPECT_THAT(container->shownObjects, ElementsAre("PV", "PV", "Main", "Main"));
    EXPECT_THAT(container->hiddenObjects, IsEmpty());
    EXPECT_THAT(engine->shownObjects, ElementsAre("PV", "PV", "PV", "Main", "Main"));
    EXPECT_THAT(engine->hiddenObjects, ElementsAre("PV"));

    // A container registered again starts with an empty memory.
    bridge->RegisterCtrl(container);
    bridge->ShowObject(variable("PV", 2.5));
    EXPECT_EQ(container->shownObjects.back(), "PV");
    EXPECT_EQ(container->shownObjects.size(), 5u);
}

TEST_F(CDDDTMGUITest, WithoutTheChangeFilterContainersSeeEveryObject) {
    Settings settings;
    settings.filterDDObjectsForGUI = false;
    configure(settings);
    auto bridge = attachedBridge();
    auto container = std::make_shared<Container>();
    bridge->RegisterCtrl(container);
    bridge->ShowObject(variable("PV"));
    bridge->ShowObject(variable("PV"));
    EXPECT_THAT(container->shownObjects, ElementsAre("PV", "PV"));
}

TEST_F(CDDDTMGUITest, HostFilterPassesOnlyHostItemsWhileUpdatesAreLocked) {
    const struct {
        bool filter;
        bool lockUpdate;
        std::vector<std::string> shown;
    } cases[] = {
        {true, true, {"__TSY__DTMOnlineState"}},
        {true, false, {"PV", "__TSY__DTMOnlineState"}},
        {false, true, {"PV", "__TSY__DTMOnlineState"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << ", lock " << c.lockUpdate);
        lib::GuiBridgeThreadState::reset();
        Settings settings;
        settings.enableHostVariableFilter = c.filter;
        configure(settings);
        auto bridge = attachedBridge();
        auto engine = std::make_shared<Control>();
        bridge->RegisterCtrl(engine);
        bridge->SetLockUpdate(c.lockUpdate);
        bridge->ShowObject(variable("PV"));
        bridge->ShowObject(variable("__TSY__DTMOnlineState"));
        EXPECT_EQ(engine->shownObjects, c.shown);
    }
}

TEST_F(CDDDTMGUITest, AFailingContainerIsTracedAndTheOthersStillHearTheCall) {
    auto bridge = attachedBridge();
    auto failing = std::make_shared<Container>();
    auto after = std::make_shared<Container>();
    auto engine = std::make_shared<Control>();
    failing->failing.showObject = true;
    failing->failing.lifeSignal = true;
    bridge->RegisterCtrl(failing);
    bridge->RegisterCtrl(after);
    bridge->RegisterCtrl(engine);

    EXPECT_NO_THROW(bridge->ShowObject(variable("PV")));
    EXPECT_NO_THROW(bridge->LifeSignal(3, Variant()));
    EXPECT_THAT(after->shownObjects, ElementsAre("PV"));
    EXPECT_THAT(engine->shownObjects, ElementsAre("PV"));
    EXPECT_EQ(after->lifeSignals.size(), 1u);
    EXPECT_EQ(engine->lifeSignals.size(), 1u);
    EXPECT_THAT(traced("TraceText"),
                ElementsAre(controlFailureTrace("IDDDTMGUI_ShowObject: Control forces an error"),
                            controlFailureTrace("IDDDTMGUI_LifeSignal: Control forces an error")));
}

TEST_F(CDDDTMGUITest, WithoutTheErrorHandlerAControlFailureReachesTheCaller) {
    Settings settings;
    settings.useErrorHandler = 0;
    configure(settings);
    auto bridge = attachedBridge();
    auto failing = std::make_shared<Container>();
    auto after = std::make_shared<Control>();
    failing->failing.showObject = true;
    bridge->RegisterCtrl(failing);
    bridge->RegisterCtrl(after);

    EXPECT_THAT([&] { bridge->ShowObject(variable("PV")); },
                testsupport::throwsComError(platform::com::E_FAIL));
    EXPECT_THAT(after->shownObjects, IsEmpty());
    EXPECT_THAT(traced("TraceText"), IsEmpty());
}

TEST_F(CDDDTMGUITest, AControlThatIsNoContainerAlwaysPassesItsErrorOnInShowObject) {
    auto bridge = attachedBridge();
    auto engine = std::make_shared<Control>();
    engine->failing.showObject = true;
    bridge->RegisterCtrl(engine);
    EXPECT_THAT([&] { bridge->ShowObject(variable("PV")); },
                testsupport::throwsComError(platform::com::E_FAIL));
}

TEST_F(CDDDTMGUITest, ContainersHearProgressAtMostEvery100MsOtherControlsAlways) {
    clock.advance(1000ms); // the tick count of a running system is far from 0
    auto bridge = attachedBridge();
    auto container = std::make_shared<Container>();
    auto engine = std::make_shared<Control>();
    bridge->RegisterCtrl(container);
    bridge->RegisterCtrl(engine);

    for (int i = 0; i < 100; ++i) { // a synchronous wait: code 2 every 10 ms for one second
        bridge->LifeSignal(2, Variant());
        clock.advance(10ms);
    }
    EXPECT_EQ(engine->lifeSignals.size(), 100u);
    EXPECT_EQ(container->lifeSignals.size(), 10u);

    for (int i = 0; i < 5; ++i)
        bridge->LifeSignal(3, Variant());
    EXPECT_EQ(engine->lifeSignals.size(), 105u);
    EXPECT_EQ(container->lifeSignals.size(), 15u);
}

TEST_F(CDDDTMGUITest, RefreshTimerTicksEvery200MsWhileAttached) {
    auto bridge = std::make_shared<TickCountingBridge>();
    runFor(1000ms);
    EXPECT_EQ(bridge->ticks, 0);
    bridge->SetComponentModel(std::make_shared<TestComponents>());
    runFor(1000ms);
    EXPECT_EQ(bridge->ticks, 5);
    bridge->SetComponentModel(nullptr);
    runFor(1000ms);
    EXPECT_EQ(bridge->ticks, 5);
}

TEST_F(CDDDTMGUITest, LockNumbersAreTheLowestFreeFromOne) {
    auto bridge = attachedBridge();
    EXPECT_FALSE(bridge->IsUILocked());
    EXPECT_EQ(bridge->SetUILock(), 1);
    EXPECT_EQ(bridge->SetUILock(), 2);
    EXPECT_EQ(bridge->SetUILock(), 3);
    bridge->ReleaseUILock(1);
    EXPECT_TRUE(bridge->IsUILocked());
    EXPECT_EQ(bridge->SetUILock(), 1);
    bridge->ReleaseUILock(0); // never a lock number
    bridge->ReleaseUILock(1);
    bridge->ReleaseUILock(2);
    bridge->ReleaseUILock(3);
    EXPECT_FALSE(bridge->IsUILocked());
    EXPECT_EQ(CDDDTMGUI::LockKey(12), "I12");
}

TEST_F(CDDDTMGUITest, ALockOnOneBridgeLocksEveryLiveBridgeOfTheThread) {
    auto a = attachedBridge();
    auto b = attachedBridge();
    auto containerA = std::make_shared<Container>();
    auto containerB = std::make_shared<Container>();
    a->RegisterCtrl(containerA);
    b->RegisterCtrl(containerB);

    const int bOwn = b->SetUILock(); // B holds a lock of its own already: "I1"
    EXPECT_EQ(bOwn, 1);
    EXPECT_TRUE(a->IsUILocked()); // ... which locked A too
    b->ReleaseUILock(bOwn);
    EXPECT_FALSE(a->IsUILocked());
    EXPECT_FALSE(containerA->lockControls);

    runFor(400ms);
    const int ticksA = a->ticks;
    const int ticksB = b->ticks;
    EXPECT_GT(ticksA, 0);

    const int lock = a->SetUILock();
    EXPECT_EQ(lock, 1);
    EXPECT_TRUE(b->IsUILocked());
    EXPECT_TRUE(containerA->lockControls);
    EXPECT_TRUE(containerB->lockControls);
    runFor(1000ms);
    EXPECT_EQ(a->ticks, ticksA) << "locked bridges do not refresh";
    EXPECT_EQ(b->ticks, ticksB);

    // A container registered while the bridge is locked is locked at once.
    auto late = std::make_shared<Container>();
    b->RegisterCtrl(late);
    EXPECT_TRUE(late->lockControls);

    a->ReleaseUILock(lock);
    EXPECT_FALSE(a->IsUILocked());
    EXPECT_FALSE(b->IsUILocked());
    EXPECT_FALSE(containerA->lockControls);
    EXPECT_FALSE(containerB->lockControls);
    EXPECT_FALSE(late->lockControls);
    runFor(1000ms);
    EXPECT_EQ(a->ticks, ticksA + 5);
    EXPECT_EQ(b->ticks, ticksB + 5);
}

TEST_F(CDDDTMGUITest, ASiblingKeepsItsOwnNumberingAndItsOwnLocks) {
    auto a = attachedBridge();
    auto b = attachedBridge();
    const int bOwn = b->SetUILock(); // also locks A with "I1"
    const int aLock = a->SetUILock();
    EXPECT_EQ(aLock, 2);          // A's own numbering
    a->ReleaseUILock(aLock);      // releases the "I2" it took on B
    EXPECT_TRUE(a->IsUILocked()); // B's lock on A is still held
    EXPECT_TRUE(b->IsUILocked());
    b->ReleaseUILock(bOwn);
    EXPECT_FALSE(a->IsUILocked());
    EXPECT_FALSE(b->IsUILocked());
}

TEST_F(CDDDTMGUITest, ADetachEndsTheLocksTheBridgeHoldsOnItsSiblings) {
    auto a = attachedBridge();
    auto b = attachedBridge();
    const int lock = a->SetUILock();
    ASSERT_TRUE(b->IsUILocked());
    a->SetComponentModel(nullptr);
    EXPECT_FALSE(b->IsUILocked());
    EXPECT_EQ(lib::GuiBridgeThreadState::current().size(), 1u);

    // The detached bridge keeps its own key until it is released, and is no sibling any more.
    EXPECT_TRUE(a->IsUILocked());
    a->ReleaseUILock(lock);
    EXPECT_FALSE(a->IsUILocked());
    b->SetUILock();
    EXPECT_FALSE(a->IsUILocked());
    // A release on a detached bridge does not set its refresh going again.
    const int ticks = a->ticks;
    runFor(1000ms);
    EXPECT_EQ(a->ticks, ticks);
}

TEST_F(CDDDTMGUITest, AReleasedBridgeLeavesTheThreadsLiveBridges) {
    auto a = attachedBridge();
    {
        auto b = attachedBridge();
        EXPECT_EQ(lib::GuiBridgeThreadState::current().size(), 2u);
    }
    EXPECT_EQ(lib::GuiBridgeThreadState::current().size(), 1u);
    EXPECT_EQ(a->SetUILock(), 1);
}

TEST_F(CDDDTMGUITest, StopCurrentEditingReachesEveryBridgeOfTheThreadOnce) {
    std::vector<std::shared_ptr<TickCountingBridge>> bridges;
    std::vector<std::shared_ptr<Control>> controls;
    for (int i = 0; i < 3; ++i) {
        bridges.push_back(attachedBridge());
        controls.push_back(std::make_shared<Control>());
        bridges.back()->RegisterCtrl(controls.back());
    }
    bridges[1]->StopCurrentEditing();
    for (const auto& control : controls)
        EXPECT_EQ(control->stopEditingCount, 1);
}

TEST_F(CDDDTMGUITest, GetObjectValueAsksTheActiveControlFirstAndAnswersNullWithoutAValue) {
    auto bridge = attachedBridge();
    auto first = std::make_shared<Control>();
    auto second = std::make_shared<Control>();
    bridge->RegisterCtrl(first);
    bridge->RegisterCtrl(second);
    EXPECT_TRUE(bridge->GetObjectValue(variable("PV")).isNull());

    second->objectValues["PV"] = Variant(7);
    EXPECT_EQ(bridge->GetObjectValue(variable("PV")).toInt32(), 7);
    auto active = std::make_shared<Control>();
    active->objectValues["PV"] = Variant(3);
    bridge->SetActiveControl(active);
    EXPECT_EQ(bridge->GetObjectValue(variable("PV")).toInt32(), 3);
}

class Printer : public Control, public platform::hart::IDDPrint {
public:
    int prints = 0;
    bool DoPrint(const std::string&, const std::string&, Variant& result) override {
        ++prints;
        result = Variant(std::string("printed"));
        return true;
    }
};

TEST_F(CDDDTMGUITest, TheFirstPrintingControlPrints) {
    auto bridge = attachedBridge();
    Variant result;
    EXPECT_FALSE(bridge->DoPrint("256", "trend", result));
    auto first = std::make_shared<Printer>();
    auto second = std::make_shared<Printer>();
    bridge->RegisterCtrl(std::make_shared<Control>());
    bridge->RegisterCtrl(first);
    bridge->RegisterCtrl(second);
    EXPECT_TRUE(bridge->DoPrint("256", "trend", result));
    EXPECT_EQ(result.toString(), "printed");
    EXPECT_EQ(first->prints, 1);
    EXPECT_EQ(second->prints, 0);
}

TEST_F(CDDDTMGUITest, EveryTraceObjectIsNew) {
    auto bridge = attachedBridge();
    EXPECT_NE(bridge->TraceObject(), bridge->TraceObject());
}

// --- User messages -----------------------------------------------------------------------------

constexpr const char* kTitle = "Title|de|Titel";
constexpr const char* kPrompt = "Prompt|de|Frage";
constexpr const char* kHelp = "Help|de|Hilfe";

TEST_F(CDDDTMGUITest, UserMessagesTakeTheRouteTheirSituationGives) {
    enum class Route { MessageObject, Active, Everyone };
    const struct {
        const char* what;
        bool messageObject;
        bool active;
        bool privateDialogs;
        std::int32_t displayId;
        Route route;
        bool translatedTexts;
    } cases[] = {
        {"message object", true, false, true, -1, Route::MessageObject, true},
        {"method message with focus", true, true, true, -1, Route::Active, false},
        {"no private dialogs", true, true, false, -1, Route::MessageObject, true},
        {"no method message", true, true, true, 0, Route::MessageObject, true},
        {"no message object", false, true, false, 0, Route::Active, false},
        {"nobody in charge", false, false, false, 0, Route::Everyone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bridge = std::make_shared<CDDDTMGUI>();
        bridge->SetLanguageID("de");
        auto messages = std::make_shared<Control>();
        auto active = std::make_shared<Control>();
        auto a = std::make_shared<Control>();
        auto b = std::make_shared<Control>();
        bridge->RegisterCtrl(a);
        bridge->RegisterCtrl(b);
        if (c.messageObject)
            bridge->SetMessageControl(messages);
        if (c.active)
            bridge->SetActiveControl(active);
        bridge->SetPrivateDialogsEnabled(c.privateDialogs);
        messages->userMessageAnswer = 11;
        active->userMessageAnswer = 22;
        a->userMessageAnswer = 33;

        std::int32_t displayId = c.displayId;
        const std::int32_t answer =
            bridge->ShowUserMessage(displayId, 48, kTitle, kPrompt, kHelp, 5, nullptr);

        const testsupport::RecordingGuiBridge::UserMessageCall expected{
            c.displayId,
            48,
            c.translatedTexts ? "Titel" : kTitle,
            c.translatedTexts ? "Frage" : kPrompt,
            c.translatedTexts ? "Hilfe" : kHelp,
            5,
            ""};
        switch (c.route) {
        case Route::MessageObject:
            EXPECT_THAT(messages->userMessages, ElementsAre(expected));
            EXPECT_EQ(answer, 11);
            break;
        case Route::Active:
            EXPECT_THAT(active->userMessages, ElementsAre(expected));
            EXPECT_EQ(answer, 22);
            break;
        case Route::Everyone: {
            // Each control sees the display id the one before it wrote.
            auto afterFirst = expected;
            afterFirst.displayId = 1;
            EXPECT_THAT(a->userMessages, ElementsAre(expected));
            EXPECT_THAT(b->userMessages, ElementsAre(afterFirst));
            EXPECT_EQ(answer, 0);
            break;
        }
        }
        EXPECT_EQ(displayId, 1) << "the window's display id reaches the caller";
        if (c.route != Route::Everyone) {
            EXPECT_THAT(a->userMessages, IsEmpty());
        }
    }
}

TEST_F(CDDDTMGUITest, AMessageObjectWithoutDialogProviderAnswersMinusOne) {
    auto bridge = attachedBridge();
    auto messages = std::make_shared<Control>();
    messages->userMessageAnswer = -1;
    bridge->SetMessageControl(messages);
    std::int32_t displayId = 0;
    EXPECT_EQ(bridge->ShowUserMessage(displayId, 64, "t", "p", "h", -1, nullptr), -1);
}

TEST_F(CDDDTMGUITest, AFailingFocusedControlLeavesTheMethodMessageToTheMessageObject) {
    auto bridge = attachedBridge("de");
    auto messages = std::make_shared<Control>();
    auto active = std::make_shared<Control>();
    active->failing.userMessage = true;
    messages->userMessageAnswer = lib::kMessageAnswerCancelled;
    bridge->SetMessageControl(messages);
    bridge->SetActiveControl(active);
    bridge->SetPrivateDialogsEnabled(true);
    std::int32_t displayId = -1;
    EXPECT_EQ(bridge->ShowUserMessage(displayId, 32, kTitle, kPrompt, kHelp, -1, nullptr),
              lib::kMessageAnswerCancelled);
    ASSERT_EQ(messages->userMessages.size(), 1u);
    EXPECT_EQ(messages->userMessages[0].prompt, "Frage");
    EXPECT_THAT(traced("TraceText"), IsEmpty());
}

TEST_F(CDDDTMGUITest, AMessageNobodyCouldShowIsTracedAndAnsweredAsCancelled) {
    auto bridge = attachedBridge();
    auto failing = std::make_shared<Control>();
    auto after = std::make_shared<Control>();
    failing->failing.userMessage = true;
    bridge->RegisterCtrl(failing);
    bridge->RegisterCtrl(after);
    std::int32_t displayId = 0;
    EXPECT_EQ(bridge->ShowUserMessage(displayId, 32, "t", "Continue?", "", -1, nullptr),
              lib::kMessageAnswerCancelled);
    EXPECT_THAT(after->userMessages, IsEmpty());
    EXPECT_THAT(traced("TraceText"),
                ElementsAre(controlFailureTrace("IDDDTMGUI_ShowUserMessage forced an error: ")));
}

TEST_F(CDDDTMGUITest, HidingAMethodMessageSkipsTheMessageObjectButReachesEveryControl) {
    auto bridge = attachedBridge();
    auto messages = std::make_shared<Control>();
    auto failing = std::make_shared<Control>();
    auto after = std::make_shared<Control>();
    failing->failing.hideMessage = true;
    bridge->SetMessageControl(messages);
    bridge->RegisterCtrl(failing);
    bridge->RegisterCtrl(after);

    bridge->HideUserMessage(-1);
    EXPECT_THAT(messages->hiddenMessages, IsEmpty());
    EXPECT_THAT(after->hiddenMessages, ElementsAre(-1));
    bridge->HideUserMessage(4);
    EXPECT_THAT(messages->hiddenMessages, ElementsAre(4));
    EXPECT_THAT(
        traced("TraceText"),
        ElementsAre(controlFailureTrace("IDDDTMGUI_HideUserMessage: Control forces an error"),
                    controlFailureTrace("IDDDTMGUI_HideUserMessage: Control forces an error")));
}

TEST_F(CDDDTMGUITest, WithoutALanguageMessagesShowTheEnglishText) {
    auto bridge = std::make_shared<CDDDTMGUI>();
    auto messages = std::make_shared<Control>();
    bridge->SetMessageControl(messages);
    std::int32_t displayId = 0;
    bridge->ShowUserMessage(displayId, 64, "Title|de|Titel|ru|Заголовок", "p", "h", -1, nullptr);
    ASSERT_EQ(messages->userMessages.size(), 1u);
    EXPECT_EQ(messages->userMessages[0].title, "Title");
}

} // namespace
/// A bridge whose refresh ticks fail, as a refresh that reads a vanished set would.
class FailingTickBridge : public lib::CDDDTMGUI {
public:
    int ticks = 0;

protected:
    void m_tmrAsynchronizer_TimerEvent() override {
        ++ticks;
        throw platform::com::ComError(platform::com::E_FAIL, "refresh", "set is gone");
    }
};

TEST_F(CDDDTMGUITest, FailingRefreshTickIsTracedAndTheTimerGoesOn) {
    auto bridge = std::make_shared<FailingTickBridge>();
    bridge->SetLanguageID("en");
    bridge->SetComponentModel(std::make_shared<TestComponents>());

    EXPECT_NO_THROW(runFor(1000ms));
    EXPECT_EQ(bridge->ticks, 5);
    const auto traces = traced("TraceText");
    ASSERT_EQ(traces.size(), 5u);
    EXPECT_THAT(traces.front(), ::testing::HasSubstr("set is gone"));
    bridge->SetComponentModel(nullptr);
}

} // namespace guibridgetest
