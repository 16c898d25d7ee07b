// Functions opened as the frame opens them, connected to the simulated device, and used as a
// person uses them: a DD method's messages answered in their windows, what each showed and what
// reached the device, what the views show afterwards, what the frame hears as the window closes,
// and what the instance file keeps of an edit the device took.
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/message/clsMsgBox.h"
#include "Ctrl/message/frmModalMessage.h"
#include "Ctrl/monitor/simulation/ctrlSimulation.h"
#include "devices/SamplePT7/SampleUnits.h"
#include "frame/DownloadCommand.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/ParameterEdits.h"
#include "frame/UserInterfaceWindow.h"
#include "frame/WholeFile.h"
#include "platform/async/Asynchronizer.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/com/PropertyBag.h"
#include "platform/fdt/IDtm.h"
#include "platform/ui/Control.h"
#include "platform/ui/QtEventPump.h"
#include "tests/support/ConfiguredDevice.h"
#include "tests/support/EventPauseClock.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/FrameDtmTest.h"
#include "tests/support/HartFloat.h"
#include "tests/support/IgnoredSignals.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/DialogWatchdog.h"
#include "tests/support/qt/KeyInput.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ctrl::frmModalMessage;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

ctrl::DisplayContainer& pageOf(frmModalMessage& window) {
    return *window.messageBox()->page();
}

/// The input item of a message; nullptr for a message that asks for nothing.
ctrl::DisplayItemPart* inputOf(frmModalMessage& window) {
    for (ctrl::DisplayItem* item : pageOf(window).Items().items())
        if (auto* input = dynamic_cast<ctrl::DisplayItemPart*>(item))
            return input;
    return nullptr;
}

/// The item of the window's shown page whose key begins with `name`; nullptr when none shows.
QWidget* shownItem(frame::UserInterfaceWindow& window, const std::string& name) {
    for (QWidget* each : window.window().findChildren<QWidget*>())
        if (each->isVisible() && each->objectName().startsWith(QString::fromStdString(name + "^I")))
            return each;
    return nullptr;
}

/// A click on the shown action item `name` (a menu or method).
void clickAction(frame::UserInterfaceWindow& window, const std::string& name) {
    QWidget* action = shownItem(window, name);
    ASSERT_NE(action, nullptr) << name;
    action->findChild<QPushButton*>("caption")->click();
}

/// The values `device` was asked to take in `command`, a request that begins with a float, in
/// order.
std::vector<float> sentFloats(const devices::sim::SimHartDevice& device, int command) {
    std::vector<float> values;
    for (const auto& request : device.requestLog())
        if (request.command == command && request.data.size() >= 4)
            values.push_back(testsupport::hartFloatAt(request.data, 0));
    return values;
}

/// What a message showed when the user came to it.
struct Shown {
    std::string prompt;
    std::optional<std::string> input; ///< the value its field offered
    bool okEnabled = false;
};

/// The person at the window: answers each message window of a DD method as it opens, from inside
/// its modal wait, with the next of the actions given, and keeps what each showed. A message
/// with no action left is cancelled, and noted as unexpected.
class MethodUser {
public:
    using Action = std::function<void(frmModalMessage&)>;

    MethodUser() {
        m_timer.setHandlers([this] { look(); }, nullptr);
        m_timer.Start(100);
    }

    void then(Action action) { m_actions.push_back(std::move(action)); }

    static void ok(frmModalMessage& window) { pageOf(window).Buttons().Item(1).click(); }
    static void cancel(frmModalMessage& window) { pageOf(window).Buttons().Item(2).click(); }
    /// Picks entry `index` of the message's list, then OK.
    static Action choose(int index) {
        return [index](frmModalMessage& window) {
            QWidget& list = *inputOf(window)->ValueItem().editor();
            testsupport::pressKey(list, Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                testsupport::pressKey(list, Qt::Key_Down);
            ok(window);
        };
    }
    /// Replaces the offered value by `text` (empty: clears it), then `finish`.
    static Action type(const QString& text, Action finish = ok) {
        return [text, finish](frmModalMessage& window) {
            QWidget& editor = *inputOf(window)->ValueItem().editor();
            testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
            testsupport::pressKey(editor, Qt::Key_Backspace);
            testsupport::typeText(editor, text);
            finish(window);
        };
    }

    const std::vector<Shown>& shown() const { return m_shown; }
    int unexpected() const { return m_unexpected; }

private:
    void look() {
        const auto open = frmModalMessage::openWindows();
        if (open.empty() || open.back() == m_last.data() || !open.back()->messageBox() ||
            !open.back()->messageBox()->page())
            return;
        frmModalMessage& window = *open.back();
        m_last = &window;
        Shown seen;
        seen.prompt =
            pageOf(window).Items().Item(std::string_view(ctrl::clsMsgBox::kMessageKey)).Caption();
        if (const auto* input = inputOf(window))
            seen.input = input->ValueText();
        seen.okEnabled = pageOf(window).Buttons().Item(1).Enabled();
        m_shown.push_back(seen);
        if (m_actions.empty()) {
            ++m_unexpected;
            cancel(window);
            return;
        }
        const Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(window);
    }

    platform::async::Asynchronizer m_timer;
    std::deque<Action> m_actions;
    std::vector<Shown> m_shown;
    // A window's address may come again for the next one: only a live window counts as seen.
    QPointer<frmModalMessage> m_last;
    int m_unexpected = 0;
};

class FunctionWindowTest : public testsupport::FrameDtmTest {
protected:
    FunctionWindowTest() { line.device().setPressure(250.0); }
    ~FunctionWindowTest() override {
        if (window)
            window->close();
        window.reset();
        dtm.close();
    }

    /// Opens function `id` with the DTM connected, as the frame opens a function that works on
    /// the device, and lets the window read what it shows. A window open before is closed.
    void open(std::int32_t id) {
        if (window) {
            ASSERT_TRUE(window->close());
        }
        if (!connected) {
            ASSERT_TRUE(dtm.open()) << err.str();
            ASSERT_TRUE(dtm.setCommunication(line.communication())) << err.str();
            ASSERT_TRUE(dtm.connect()) << err.str();
            connected = true;
        }
        window = std::make_unique<frame::UserInterfaceWindow>(frameSide, dtm.dtm());
        std::string problem;
        ASSERT_TRUE(window->open(id, problem)) << problem;
        ASSERT_TRUE(window->waitForFirstRefresh(30s));
        runFor(3s);
        line.device().clearLog();
    }

    /// The item of the shown page whose key begins with `name`.
    QWidget* item(const std::string& name) const { return shownItem(*window, name); }
    /// A click on the action item `name` (a menu or method); a method runs to its end.
    void click(const std::string& name) {
        clickAction(*window, name);
        runFor(2s);
    }
    /// What the parameter `name` shows once the views have read the device again.
    std::string shownValue(const std::string& name) {
        runFor(6s);
        auto* parameter = dynamic_cast<ctrl::DisplayItemPart*>(item(name));
        return parameter ? parameter->ValueText() : "(no item " + name + ")";
    }

    /// The currents the device was asked to take in `command` (a float request), in order.
    std::vector<float> sentCurrents(int command) { return sentFloats(line.device(), command); }

    platform::ui::QtEventPump pump{dispatcher};
    testsupport::DialogWatchdog dialogWatchdog;
    frame::DtmInstance dtm{frameSide, err, "test: "};
    std::unique_ptr<frame::UserInterfaceWindow> window;
    bool connected = false;
};

/// One value a method of the sample DD asks for, and the user's way through the method.
struct InputCase {
    const char* name;
    std::int32_t function;
    const char* method;
    std::vector<MethodUser::Action> before; // the answers up to the input
    MethodUser::Action input;
    std::vector<MethodUser::Action> after;
    int command;             // the command that carries the input
    std::vector<float> sent; // its values, in order
};

class MethodInputTest : public FunctionWindowTest, public testing::WithParamInterface<InputCase> {};

/// Every value a method of the sample DD asks for: the field offers a value (the variable's, else
/// its DD default), OK sends exactly what the field shows, and an empty field leaves OK without
/// effect until the user enters a value or cancels.
TEST_P(MethodInputTest, TheFieldOffersAValueAndOkSendsWhatItShows) {
    const InputCase& c = GetParam();
    MethodUser user;
    for (const auto& action : c.before)
        user.then(action);
    user.then(c.input);
    for (const auto& action : c.after)
        user.then(action);
    open(c.function);
    click(c.method);
    EXPECT_EQ(user.unexpected(), 0);
    ASSERT_GT(user.shown().size(), c.before.size());
    EXPECT_TRUE(user.shown()[c.before.size()].input.has_value()) << "the input asked for";
    for (const Shown& message : user.shown()) {
        SCOPED_TRACE(message.prompt);
        if (!message.input)
            continue;
        EXPECT_THAT(*message.input, testing::Not(IsEmpty())) << "a value offered";
        EXPECT_TRUE(message.okEnabled);
    }
    EXPECT_EQ(sentCurrents(c.command), c.sent);
}

using User = MethodUser;

/// Neither Enter nor OK answers a field left empty; then the user cancels.
void emptyThenCancel(frmModalMessage& window) {
    const QPointer<frmModalMessage> open(&window);
    EXPECT_FALSE(pageOf(window).Buttons().Item(1).Enabled()) << "OK is not available";
    testsupport::pressKey(*inputOf(window)->ValueItem().editor(), Qt::Key_Return);
    ASSERT_TRUE(open && !window.Unloaded()) << "Enter took an empty field";
    User::ok(window);
    ASSERT_TRUE(open && !window.Unloaded()) << "OK took an empty field";
    User::cancel(window);
}

INSTANTIATE_TEST_SUITE_P(SampleDD, MethodInputTest,
                         testing::Values(InputCase{"LoopTestCurrentAsOffered",
                                                   32,
                                                   "loop_test",
                                                   {User::ok, User::choose(2)},
                                                   User::ok,
                                                   {User::ok, User::choose(3), User::ok},
                                                   40,
                                                   {4.0f, 0.0f}},
                                         InputCase{"LoopTestCurrentTyped",
                                                   32,
                                                   "loop_test",
                                                   {User::ok, User::choose(2)},
                                                   User::type("12.5"),
                                                   {User::ok, User::choose(3), User::ok},
                                                   40,
                                                   {12.5f, 0.0f}},
                                         InputCase{"LoopTestCurrentEmptied",
                                                   32,
                                                   "loop_test",
                                                   {User::ok, User::choose(2)},
                                                   User::type("", emptyThenCancel),
                                                   {},
                                                   40,
                                                   {0.0f}},
                                         InputCase{"TrimReadingAsOffered",
                                                   2304,
                                                   "dac_trim",
                                                   {User::ok},
                                                   User::ok,
                                                   {User::type("20.0"), User::ok},
                                                   45,
                                                   {4.0f}},
                                         InputCase{"TrimReadingTyped",
                                                   2304,
                                                   "dac_trim",
                                                   {User::ok},
                                                   User::type("4.02"),
                                                   {User::type("20.0"), User::ok},
                                                   45,
                                                   {4.02f}},
                                         InputCase{"TrimSecondPointAsOffered",
                                                   2304,
                                                   "dac_trim",
                                                   {User::ok, User::type("4.02")},
                                                   User::ok,
                                                   {User::ok},
                                                   46,
                                                   {20.0f}},
                                         InputCase{"TrimReadingEmptied",
                                                   2304,
                                                   "dac_trim",
                                                   {User::ok},
                                                   User::type("", emptyThenCancel),
                                                   {},
                                                   45,
                                                   {}}),
                         [](const testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

/// What a view shows of the device is what the device reports: after a loop test that ended, or
/// that the user cancelled at its choice, and after a cancelled D/A trim, the device holds no
/// fixed current and "Fixed current" shows none (not the process current).
TEST_F(FunctionWindowTest, AfterALoopTestOrTrimFixedCurrentShowsNoneWhereTheDeviceHasNone) {
    const struct {
        const char* name;
        std::int32_t function;
        const char* method;
        std::vector<User::Action> answers;
    } cases[] = {
        {"loop test to its end",
         32,
         "loop_test",
         {User::ok, User::choose(0), User::ok, User::choose(3), User::ok}},
        {"loop test cancelled at its choice",
         32,
         "loop_test",
         {User::ok, User::choose(1), User::ok, User::cancel}},
        {"D/A trim cancelled", 2304, "dac_trim", {User::ok, User::cancel}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MethodUser user;
        for (const auto& action : c.answers)
            user.then(action);
        open(c.function);
        ASSERT_EQ(shownValue("fixed_current_value"), "0.000");
        click(c.method);
        EXPECT_EQ(user.unexpected(), 0);
        EXPECT_THAT(sentCurrents(40), testing::Contains(0.0f)) << "the loop was freed";
        EXPECT_FALSE(line.device().state().fixedCurrentMode);
        EXPECT_EQ(shownValue("fixed_current_value"), "0.000");
    }
}

/// "Fixed current" shows the current the device holds fixed, and only that: a number typed
/// there and entered reaches no device (only the loop test sets the current), so it is not
/// shown either.
TEST_F(FunctionWindowTest, FixedCurrentShowsTheDevicesValueWhateverIsTypedThere) {
    for (const std::int32_t function : {32, 2304}) {
        SCOPED_TRACE(function);
        open(function);
        QWidget* field = item("fixed_current_value");
        ASSERT_NE(field, nullptr);
        QWidget& editor = *dynamic_cast<ctrl::DisplayItemPart&>(*field).ValueItem().editor();
        editor.setFocus();
        testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
        testsupport::typeText(editor, "12");
        testsupport::pressKey(editor, Qt::Key_Return);
        EXPECT_EQ(shownValue("fixed_current_value"), "0.000");
        EXPECT_EQ(line.device().requestCount(40), 0);
        EXPECT_FALSE(line.device().state().fixedCurrentMode);
    }
}

/// Resetting the configuration-changed flag, which the device takes, tells the user of no fault
/// and the frame of no error.
TEST_F(FunctionWindowTest, AResetTheDeviceTakesIsNoFault) {
    MethodUser user;
    open(64);
    click("diag_service_menu");
    click("__TSY__ResetCCFMethod");
    EXPECT_EQ(line.device().requestCount(38), 1);
    EXPECT_THAT(user.shown(), IsEmpty()) << "no message";
    EXPECT_EQ(frameSide->log().count("OnErrorMessage"), 0u) << err.str();
}

/// Closing the simulation while it holds the loop fixed frees the loop and asks the question
/// after the simulation before the frame hears that the window closed: a frame that ends the
/// channel at that notice leaves no loop fixed.
TEST_F(FunctionWindowTest, ClosingASimulationFreesTheLoopBeforeTheFrameHearsItClosed) {
    MethodUser user;
    std::size_t closedAtQuestion = 99;
    user.then(User::ok); // before the simulation
    user.then([&](frmModalMessage& window) {
        closedAtQuestion = frameSide->log().count("OnApplicationClosed");
        User::ok(window);
    });
    open(2);
    std::shared_ptr<ctrl::ctrlSimulation> view;
    for (QWidget* each : window->window().findChildren<QWidget*>())
        if (!view)
            view = std::dynamic_pointer_cast<ctrl::ctrlSimulation>(
                platform::ui::Control::ofWindow(each));
    ASSERT_TRUE(view);
    view->ToggleSimulation();
    view->SliderValueChange(12);
    runFor(3s);
    ASSERT_TRUE(line.device().state().fixedCurrentMode);

    frameSide->log().clear();
    ASSERT_TRUE(window->close());
    window.reset();
    EXPECT_FALSE(line.device().state().fixedCurrentMode);
    EXPECT_EQ(closedAtQuestion, 0u) << "the question after the simulation came first";
    std::vector<std::string> order;
    for (const auto& call : frameSide->log().calls()) {
        if (call.member == "OnApplicationClosed")
            order.push_back(call.member);
        else if (call.member == "TransactionRequest" && call.arguments.size() > 1 &&
                 call.arguments[1].find("commandNumber=\"40\"") != std::string::npos)
            order.push_back(call.arguments[1].find("byteArray=\"00000000\"") != std::string::npos
                                ? "40 with 0"
                                : "40");
    }
    EXPECT_THAT(order, ElementsAre("40 with 0", "OnApplicationClosed"));
}

/// The Print button shows where the DTM's function list marks the function printable, and only
/// there: not for 1024, which the DD's configuration keeps from printing, and for the
/// configuration, the unit setup and the analog output trim, which the list marks printable.
TEST_F(FunctionWindowTest, ThePrintButtonShowsAsTheFunctionListSays) {
    const struct {
        std::int32_t id;
        bool printable;
    } cases[] = {{1024, false}, {2304, true}, {64, true}, {2049, true}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        open(c.id);
        bool listed = false;
        for (const auto& function : frame::listedFunctions(
                 dtm.dtm()->GetFunctions(frame::operationStateDocument("engineering"))))
            if (function.id == c.id)
                listed = function.printable;
        EXPECT_EQ(listed, c.printable) << "the function list";
        const QWidget* print = window->window().findChild<QWidget*>("cmdPrintS");
        ASSERT_NE(print, nullptr);
        EXPECT_EQ(print->isVisibleTo(&window->window()), listed);
    }
}

/// A zero trim tells its result once, whole, with the unit, and only after the device took the
/// trim; a refused trim tells why and nothing more.
TEST_F(FunctionWindowTest, AZeroTrimTellsItsResultOnceWholeAndOnlyAfterSuccess) {
    const struct {
        double pressure; // kPa applied
        const char* told;
    } cases[] = {{250.0, "^Applied process too high$"},
                 {0.5, "^Pressure now +-?[0-9]+\\.[0-9]{3} kPa$"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressure);
        line.device().setPressure(c.pressure);
        MethodUser user;
        user.then(User::ok);
        user.then(User::ok);
        open(1024);
        click("zero_trim");
        EXPECT_EQ(user.unexpected(), 0);
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_THAT(user.shown()[1].prompt, testing::ContainsRegex(c.told));
    }
}

/// The device reset declined at its second question, "Device is restarting ...", by each way a
/// user has, then the window closed at once, while the view still asks the restarting device for
/// its status: the window closes, the frame hears so once, and the DTM confirms its release
/// although the device never answered that request. Three rounds each, a new DTM each round.
TEST_F(FunctionWindowTest, ADeclinedDeviceResetClosesAndReleasesCleanly) {
    const struct {
        const char* name;
        User::Action decline;
    } ways[] = {
        {"Cancel", User::cancel},
        {"Escape", [](frmModalMessage& open) { testsupport::pressKey(open, Qt::Key_Escape); }},
        {"title bar", [](frmModalMessage& open) { open.close(); }},
    };
    // Long enough a restart that the status read after the method meets a silent device.
    line.device().resetMs(10s);
    for (const auto& way : ways)
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(std::string(way.name) + ", round " + std::to_string(round));
            frame::DtmInstance instance{frameSide, err, "test: "};
            ASSERT_TRUE(instance.open()) << err.str();
            ASSERT_TRUE(instance.setCommunication(line.communication())) << err.str();
            ASSERT_TRUE(instance.connect()) << err.str();
            frame::UserInterfaceWindow resetWindow(frameSide, instance.dtm());
            std::string problem;
            ASSERT_TRUE(resetWindow.open(512, problem)) << problem;
            ASSERT_TRUE(resetWindow.waitForFirstRefresh(30s));
            runFor(3s);

            MethodUser user;
            user.then(User::ok);
            user.then(way.decline);
            frameSide->log().clear();
            QWidget* reset = nullptr;
            for (QWidget* each : resetWindow.window().findChildren<QWidget*>())
                if (each->isVisible() && each->objectName().startsWith("master_reset^I"))
                    reset = each;
            ASSERT_NE(reset, nullptr);
            reset->findChild<QPushButton*>("caption")->click();
            ASSERT_EQ(user.shown().size(), 2u);
            EXPECT_EQ(user.unexpected(), 0);
            ASSERT_TRUE(dispatcher.runUntil(
                [&] {
                    const auto requests = frameSide->log().callsOf("TransactionRequest");
                    return !requests.empty() && requests.back().arguments.size() > 1 &&
                           requests.back().arguments[1].find("commandNumber=\"11\"") !=
                               std::string::npos;
                },
                10s))
                << "the view asks the restarting device for its status";
            resetWindow.window().close();
            ASSERT_TRUE(dispatcher.runUntil([&] { return !resetWindow.isOpen(); }, 10s));
            EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);

            EXPECT_TRUE(instance.close()) << "the release confirmed\n" << err.str();
            EXPECT_LE(frameSide->log().count("OnErrorMessage"), 1u)
                << "the unanswered request is told once at most";
            err.str("");
        }
}

/// The window closed while the device reset waits for the restarting device (its message
/// counted down and the method asks the device again and again): the request is remembered and
/// the window closes once the method has ended, not beneath it.
TEST_F(FunctionWindowTest, AWindowClosedWhileAMethodWaitsForTheDeviceClosesWhenTheMethodEnds) {
    MethodUser user;
    user.then(User::ok);
    user.then([](frmModalMessage&) {}); // "Device is restarting ..." counts down by itself
    open(512);
    line.device().resetMs(10s);
    frameSide->log().clear();
    std::optional<std::size_t> openAfterRequest;
    platform::async::Asynchronizer closer;
    closer.setHandlers(
        [&] {
            if (openAfterRequest || user.shown().size() < 2 ||
                !frmModalMessage::openWindows().empty() || dispatcher.ModalLevel() == 0)
                return;
            window->window().close();
            openAfterRequest =
                window->isOpen() ? frameSide->log().count("OnApplicationClosed") : 99;
        },
        nullptr);
    closer.Start(10);
    click("master_reset");
    closer.Stop();
    ASSERT_TRUE(openAfterRequest.has_value()) << "closed while the method waited";
    EXPECT_EQ(*openAfterRequest, 0u) << "the window stays while the method runs";
    runFor(1s);
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);
    EXPECT_TRUE(dtm.close()) << err.str();
}

/// How the user's close of a window reaches it.
struct CloseWay {
    const char* name;
    void (*close)(QWidget& window);
};

void PrintTo(const CloseWay& way, std::ostream* out) {
    *out << way.name;
}

/// The window manager's request to close `window` (its close box), sent through the X server as a
/// window manager sends it; it comes back as an event of the X connection.
void askWindowManagerToClose(QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    const auto atom = [&](const char* name) {
        const auto cookie =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.internalWinId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

class CloseAtInputTest : public FunctionWindowTest, public testing::WithParamInterface<CloseWay> {};

/// A close while a method's input dialog waits for the user is remembered: the method goes on as
/// the user answers, and once it has ended the window closes and the frame hears so. Through the
/// window manager too, whose request Qt itself drops while a dialog blocks the window.
TEST_P(CloseAtInputTest, AWindowClosedAtAMethodsInputClosesOnceTheMethodEnds) {
    if (std::string_view(GetParam().name) == "WindowManager" &&
        QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "a window manager's close request is tried on an X server only";
    MethodUser user;
    bool openWhileAsked = false;
    user.then(User::ok);
    user.then(User::choose(2));
    user.then([&](frmModalMessage& input) {
        GetParam().close(window->window());
        // The request travels through the X server: wait for it (a loop of Qt's own, on real
        // time), at most a few seconds.
        QEventLoop arrived;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (window->isClosing())
                arrived.quit();
        });
        look.start(5);
        QTimer::singleShot(5000, &arrived, &QEventLoop::quit);
        if (!window->isClosing())
            arrived.exec();
        openWhileAsked = window->isClosing() && window->isOpen() &&
                         frameSide->log().count("OnApplicationClosed") == 0;
        User::ok(input);
    });
    for (const auto& answer : {User::Action(User::ok), User::choose(3), User::Action(User::ok)})
        user.then(answer);
    open(32);
    frameSide->log().clear();
    click("loop_test");
    EXPECT_EQ(user.unexpected(), 0);
    EXPECT_TRUE(openWhileAsked) << "the close is kept while the method goes on";
    EXPECT_EQ(sentCurrents(40), (std::vector<float>{4.0f, 0.0f}));
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);
    EXPECT_TRUE(dtm.close()) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseAtInputTest,
    testing::Values(CloseWay{"CloseBox", [](QWidget& window) { window.close(); }},
                    CloseWay{"WindowManager", askWindowManagerToClose}),
    [](const testing::TestParamInfo<CloseWay>& info) { return std::string(info.param.name); });

namespace {

/// The person at a function window who, while the DTM waits for the device, clicks its close box
/// again and again, a second apart: each click comes between two steps of the wait, where the
/// user's input arrives on the real clock. On an X server the click travels through it as the
/// window manager's request.
class ImpatientUser {
public:
    ImpatientUser(platform::async::Dispatcher& dispatcher, frame::UserInterfaceWindow& window)
        : m_dispatcher(dispatcher), m_window(window) {
        m_timer.setHandlers([this] { look(); }, nullptr);
        m_timer.Start(100);
    }
    /// How often the close box was clicked during a wait.
    int clicks() const { return m_clicks; }

private:
    void look() {
        const auto now = m_dispatcher.clock().now();
        if (m_dispatcher.ModalLevel() == 0 || !frmModalMessage::openWindows().empty() ||
            now - m_last < 1s)
            return;
        m_last = now;
        // A zero timer of Qt's own fires at the next turn of Qt's events: the pause that follows
        // this step of the wait.
        QTimer::singleShot(0, [this] {
            if (!m_window.isOpen())
                return;
            ++m_clicks;
            if (QGuiApplication::platformName() == "xcb")
                askWindowManagerToClose(m_window.window());
            else
                m_window.window().close();
        });
    }

    platform::async::Dispatcher& m_dispatcher;
    frame::UserInterfaceWindow& m_window;
    platform::async::Asynchronizer m_timer;
    std::chrono::milliseconds m_last{0};
    int m_clicks = 0;
};

/// Function windows on a clock whose waits let the user's input in between their steps, as on
/// the real clock.
class WaitingWindowTest : public testsupport::FrameDtmTest {
public:
    using FrameDtmTest::line;

    WaitingWindowTest() { line.device().setPressure(250.0); }
    ~WaitingWindowTest() override {
        if (window)
            window->close();
        window.reset();
        dtm.close();
    }

    void open(std::int32_t id) {
        ASSERT_TRUE(dtm.open()) << err.str();
        ASSERT_TRUE(dtm.setCommunication(line.communication())) << err.str();
        ASSERT_TRUE(dtm.connect()) << err.str();
        window = std::make_unique<frame::UserInterfaceWindow>(frameSide, dtm.dtm());
        std::string problem;
        ASSERT_TRUE(window->open(id, problem)) << problem;
        ASSERT_TRUE(window->waitForFirstRefresh(30s));
        waits.runFor(3s);
    }
    /// A click on the action item `name`; what it runs runs to its end.
    void click(const std::string& name) { clickAction(*window, name); }

    testsupport::EventPauseClock pausing{clock};
    platform::async::Dispatcher waits{pausing};
    platform::async::ScopedDispatcher installed{waits};
    platform::ui::QtEventPump pump{waits};
    testsupport::DialogWatchdog dialogWatchdog;
    frame::DtmInstance dtm{frameSide, err, "test: "};
    std::unique_ptr<frame::UserInterfaceWindow> window;
};

/// One call of a parameter view that waits for the device, and how the user gets there.
struct WaitingCall {
    const char* name;
    std::int32_t function;
    std::vector<const char*> menus; // clicked on the way, in order
    std::function<void(WaitingWindowTest&)> call;
};

void PrintTo(const WaitingCall& call, std::ostream* out) {
    *out << call.name;
}

class WaitingCallTest : public WaitingWindowTest,
                        public testing::WithParamInterface<WaitingCall> {};

/// A close requested while a view's call waits for the device (the device reset's request to the
/// restarting device, answered once it is back; the write of an edit that began with its
/// question, and the reads of a sub-menu's page, each answered only at the third try) is kept
/// until the call is over: the view is still there when the wait returns to it, the window then
/// closes, the frame hears so once and the DTM's release is confirmed.
TEST_P(WaitingCallTest, ACloseDuringTheWaitIsCarriedOutOnceTheCallEnds) {
    const WaitingCall& c = GetParam();
    frameSide->settings().user.level = "maintenance";
    open(c.function);
    MethodUser user; // takes each question of the DD as it comes
    for (int i = 0; i < 8; ++i)
        user.then(User::ok);
    for (const char* menu : c.menus) {
        click(menu);
        waits.runFor(5s);
    }
    frameSide->log().clear();
    std::optional<ImpatientUser> impatient;
    impatient.emplace(waits, *window);
    c.call(*this);
    const int clicks = impatient->clicks();
    impatient.reset();
    EXPECT_GE(clicks, 3) << "the user closed the window while the view's call waited";
    EXPECT_TRUE(window->isOpen()) << "nothing closed beneath the call";
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 0u);
    waits.runFor(1s);
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(frameSide->log().count("OnApplicationClosed"), 1u);
    EXPECT_TRUE(dtm.close()) << "the release confirmed\n" << err.str();
}

/// The value `text` typed into the parameter `name` of the shown page, and Enter.
void enterValue(WaitingWindowTest& test, const std::string& name, const QString& text) {
    auto* parameter = dynamic_cast<ctrl::DisplayItemPart*>(shownItem(*test.window, name));
    ASSERT_NE(parameter, nullptr) << name;
    parameter->SetFocus();
    test.waits.runFor(0ms);
    QWidget& editor = *parameter->ValueItem().editor();
    testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
    testsupport::typeText(editor, text);
    testsupport::pressKey(editor, Qt::Key_Return);
}

INSTANTIATE_TEST_SUITE_P(
    Views, WaitingCallTest,
    testing::Values(WaitingCall{"MethodOfAMenuItem",
                                512,
                                {},
                                [](WaitingWindowTest& test) {
                                    test.line.device().resetMs(10s);
                                    test.click("master_reset");
                                }},
                    WaitingCall{"EditAfterItsQuestion",
                                64,
                                {"detailed_setup_menu", "signal_condition_menu"},
                                [](WaitingWindowTest& test) {
                                    test.line.device().silent(2, {35});
                                    enterValue(test, "upper_range_value", "900");
                                }},
                    WaitingCall{"SubMenuPage",
                                64,
                                {"detailed_setup_menu"},
                                [](WaitingWindowTest& test) {
                                    test.line.device().silent(2, {14});
                                    test.click("signal_condition_menu");
                                }}),
    [](const testing::TestParamInfo<WaitingCall>& info) { return std::string(info.param.name); });

} // namespace

namespace {

/// The instance that `file` holds, as a property bag.
platform::com::PropertyBag storedBag(const std::filesystem::path& file) {
    const auto text = frame::readWholeFile(file);
    // Below its checksum line.
    return platform::com::PropertyBag::fromText(text.substr(text.find('\n') + 1));
}

/// The data of the item `name` of the list `list` of `bag` ("FDTDATA", the data set;
/// "FDTONLINEDATA", the record of the device); Empty when the list holds none.
platform::com::Variant storedItem(const platform::com::PropertyBag& bag, const std::string& list,
                                  const std::string& name) {
    const auto count = bag.Read(list + "_COUNT").toInt32();
    for (std::int32_t i = 1; i <= count; ++i)
        if (bag.Read(list + "_NAME" + std::to_string(i)).toString() == name)
            return bag.Read(list + "_DATA" + std::to_string(i));
    return {};
}

/// The value of the variable `name` in the list `list` of `bag`, and its attributes as text.
std::pair<platform::com::Variant, std::string> storedVariable(const platform::com::PropertyBag& bag,
                                                              const std::string& list,
                                                              const std::string& name) {
    const std::string key = "TSY\u2020" + name;
    const auto attributes = storedItem(bag, list, key + "\u2020Attrs\u2020");
    return {storedItem(bag, list, key), attributes.isText() ? attributes.toString() : ""};
}

/// An edit on the Signal condition page of function 64, and the instance file it is made on.
struct KeptWriteCase {
    const char* name;
    bool uploaded; // read from the device; else new, with the DD's defaults
    const char* variable;
    const char* typed; // in the unit the window shows it in, the device's
    int command;       // the write command that carries it
    double (*deviceValue)(const devices::sim::DeviceState&);
    const char* shown;    // how the frame is told the device took it
    double typedOnDevice; // what deviceValue gives once the device took the typed value
    double heldOnDevice;  // what it gives once the device took the data set's value
    const char* leftOut;  // how a download names the data set's value it leaves out
};

void PrintTo(const KeptWriteCase& c, std::ostream* out) {
    *out << c.name;
}

/// `fdtframe --instance pt.inst open 64` as the command runs it (the instance file opened as an
/// existing one, its DTM connected, the function's window), on a device configured away from its
/// factory settings, and the tool's other commands on the same file and device.
class WindowEditTest : public testsupport::FrameDtmTest {
protected:
    WindowEditTest() {
        line.device().state() = testsupport::configured();
        // The user takes the loop off automatic control whenever the DTM asks.
        for (int i = 0; i < 24; ++i)
            user.then(User::ok);
    }
    ~WindowEditTest() override {
        if (window)
            window->close();
        window.reset();
    }

    /// A new instance in `file`, with the DD's defaults, or one uploaded from the device.
    void makeInstance(bool uploaded) {
        frame::DtmInstance made(frameSide, err, "test: ", file);
        ASSERT_TRUE(made.open()) << err.str();
        if (uploaded) {
            ASSERT_TRUE(made.setCommunication(line.communication())) << err.str();
            ASSERT_TRUE(made.transfer(frame::DtmInstance::Transfer::Upload)) << err.str();
        }
        ASSERT_EQ(made.finish(0), 0) << err.str();
    }

    /// `fdtframe -q --instance FILE ARGUMENTS...` on the device of the test, whose log starts
    /// anew with it.
    testsupport::FdtframeRun tool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-q", "--instance", file.string()});
        line.device().clearLog();
        std::ostringstream toolOut;
        std::ostringstream toolErr;
        const int code = frame::runFdtFrame(arguments, clock, toolOut, toolErr, line.sharedLoop());
        return {code, toolOut.str(), toolErr.str()};
    }

    /// Function 64 of `file` in its window, on the page that `menus` lead to: `edit` acts there
    /// (the device's log starts anew with it), then the window closes and the command finishes.
    /// Answers what the command said.
    std::string inWindow(const std::vector<const char*>& menus, const std::function<void()>& edit) {
        err.str("");
        frame::DtmInstance dtm(frameSide, err, "test: ", file, frame::DtmInstance::kSystemTag,
                               frame::DtmInstance::FileUse::Existing);
        EXPECT_TRUE(dtm.open()) << err.str();
        EXPECT_TRUE(dtm.setCommunication(line.communication())) << err.str();
        EXPECT_TRUE(dtm.connect()) << err.str();
        window = std::make_unique<frame::UserInterfaceWindow>(frameSide, dtm.dtm());
        std::string problem;
        EXPECT_TRUE(window->open(64, problem)) << problem;
        EXPECT_TRUE(window->waitForFirstRefresh(30s));
        runFor(3s);
        for (const char* menu : menus) {
            clickAction(*window, menu);
            runFor(5s);
        }
        line.device().clearLog();
        edit();
        runFor(6s);
        EXPECT_TRUE(window->close());
        window.reset();
        EXPECT_EQ(dtm.finish(0), 0) << err.str();
        return err.str();
    }

    /// The parameter `name` of the shown page.
    ctrl::DisplayItemPart& parameter(const std::string& name) {
        auto* shown = dynamic_cast<ctrl::DisplayItemPart*>(shownItem(*window, name));
        EXPECT_NE(shown, nullptr) << name;
        return *shown;
    }

    /// `text` typed over the value of the parameter `name` of the shown page, and Enter.
    void type(const std::string& name, const QString& text) {
        auto& typedInto = parameter(name);
        typedInto.SetFocus();
        runFor(0ms);
        QWidget& editor = *typedInto.ValueItem().editor();
        testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
        testsupport::typeText(editor, text);
        testsupport::pressKey(editor, Qt::Key_Return);
    }

    /// Opens function `id` of the DTM of `dtm` as `fdtframe open` does, and lets the window read
    /// what it shows.
    void openFunction(frame::DtmInstance& dtm, std::int32_t id) {
        window = std::make_unique<frame::UserInterfaceWindow>(frameSide, dtm.dtm());
        std::string problem;
        ASSERT_TRUE(window->open(id, problem)) << problem;
        ASSERT_TRUE(window->waitForFirstRefresh(30s));
        runFor(3s);
    }

    platform::ui::QtEventPump pump{dispatcher};
    testsupport::DialogWatchdog dialogWatchdog;
    MethodUser user;
    std::filesystem::path file = testsupport::makeTempDir("window-write") / "pt.inst";
    std::unique_ptr<frame::UserInterfaceWindow> window;
};

class WindowWriteTest : public WindowEditTest, public testing::WithParamInterface<KeptWriteCase> {};

/// `fdtframe --instance pt.inst open 64` as the command runs it (the instance file opened as an
/// existing one, its DTM connected, the function's window), on a device configured away from
/// its factory settings: the user edits a value on the Signal condition page and presses Enter.
/// The device takes it, and the file records it as the device's; the data set keeps its own
/// value, no longer taken for the device's: a download leaves it out, and the same value set
/// again is a change that the next write sends.
TEST_P(WindowWriteTest, AValueTheDeviceTookIsKeptAndTheDataSetNoLongerTakesItsOwnForTheDevices) {
    const KeptWriteCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeInstance(c.uploaded));
    const double held = storedVariable(storedBag(file), "FDTDATA", c.variable).first.toDouble();
    const double typed = std::stod(c.typed);
    ASSERT_NE(held, typed);
    const auto said = inWindow({"detailed_setup_menu", "signal_condition_menu"},
                               [&] { type(c.variable, QString::fromLatin1(c.typed)); });
    EXPECT_EQ(line.device().requestCount(c.command), 1);
    EXPECT_FLOAT_EQ(c.deviceValue(line.device().state()), c.typedOnDevice);
    EXPECT_THAT(said, HasSubstr("saved the instance in " + file.string()));
    EXPECT_THAT(said, HasSubstr(c.shown));
    const auto bag = storedBag(file);
    const auto [recorded, recordedAttributes] = storedVariable(bag, "FDTONLINEDATA", c.variable);
    EXPECT_FLOAT_EQ(recorded.toDouble(), typed) << "the record of the device holds what it took";
    EXPECT_THAT(recordedAttributes, HasSubstr("Givr\u2020D"));
    const auto [kept, keptAttributes] = storedVariable(bag, "FDTDATA", c.variable);
    EXPECT_EQ(kept.toDouble(), held) << "the data set keeps its own value";
    EXPECT_THAT(keptAttributes, HasSubstr("Avai\u20200")) << "no longer known to be current";
    EXPECT_THAT(keptAttributes, HasSubstr("Givr\u2020N")) << "no longer the device's";
    EXPECT_THAT(keptAttributes, HasSubstr("TBWr\u20200"));

    // A download leaves the value out, and says so: the device keeps what it took from the
    // window.
    line.device().clearLog();
    err.str("");
    std::ostringstream out;
    EXPECT_EQ(frame::changeDevice(frameSide, line.communication(), {},
                                  frame::DtmInstance::Transfer::Download, out, err, file),
              0)
        << err.str();
    EXPECT_FLOAT_EQ(c.deviceValue(line.device().state()), c.typedOnDevice);
    EXPECT_THAT(err.str(), HasSubstr(std::string(c.leftOut) +
                                     ": left out of the download: the data set does not know its "
                                     "value to be current\n"));
    // What it read of the device's values the data set takes as the device's (a range the
    // device converted into the unit the download sent); the others stay as unknown as before.
    const auto afterDownload = storedVariable(storedBag(file), "FDTDATA", c.variable).second;
    EXPECT_THAT(afterDownload, testing::AnyOf(HasSubstr("Avai\u20200"), HasSubstr("Givr\u2020D")));

    // The data set's own value set again is a change, which a write sends.
    {
        frame::DtmInstance set(frameSide, err, "test: ", file);
        ASSERT_TRUE(set.open()) << err.str();
        frame::applyEdits(set, {{c.variable, std::to_string(held)}});
        set.markChanged();
        ASSERT_EQ(set.finish(0), 0) << err.str();
    }
    line.device().clearLog();
    err.str("");
    EXPECT_EQ(frame::changeDevice(frameSide, line.communication(), {},
                                  frame::DtmInstance::Transfer::WriteChanges, out, err, file),
              0)
        << err.str();
    EXPECT_THAT(err.str(), testing::Not(HasSubstr("nothing to write")));
    EXPECT_EQ(line.device().requestCount(c.command), 1);
    EXPECT_FLOAT_EQ(c.deviceValue(line.device().state()), c.heldOnDevice);
}

/// Two writes from the window: the second puts back the value the data set holds. The device
/// holds that one, and `open` saves it so: the record of the device holds it, and the data set's
/// own value is the device's again.
TEST_F(WindowEditTest, ASecondWriteOfTheValueTheDataSetHoldsIsSavedAsTheDevices) {
    ASSERT_NO_FATAL_FAILURE(makeInstance(/*uploaded=*/true));
    const auto said = inWindow({"detailed_setup_menu", "signal_condition_menu"}, [&] {
        type("pv_damping", "3.5");
        runFor(6s);
        type("pv_damping", "1.7");
    });
    EXPECT_EQ(line.device().requestCount(34), 2);
    EXPECT_FLOAT_EQ(line.device().state().damping, 1.7f);
    EXPECT_THAT(said, HasSubstr("saved the instance in " + file.string()));
    const auto bag = storedBag(file);
    const auto [recorded, recordedAttributes] = storedVariable(bag, "FDTONLINEDATA", "pv_damping");
    EXPECT_FLOAT_EQ(recorded.toFloat(), 1.7f) << "the record holds what the device took last";
    const auto [kept, keptAttributes] = storedVariable(bag, "FDTDATA", "pv_damping");
    EXPECT_FLOAT_EQ(kept.toFloat(), 1.7f);
    EXPECT_THAT(keptAttributes, HasSubstr("Givr\u2020D")) << "the device's again";
    EXPECT_THAT(keptAttributes, HasSubstr("TBWr\u20200"));
}

/// A window's value is the data set's own when it is the same quantity, whatever unit each gives
/// it in: the window shows the device's bar, the new instance holds the DD's 1000 kPa, and the
/// user types 10 bar. The data set's value is the device's from then on.
TEST_F(WindowEditTest, AWindowsValueEqualToTheDataSetsInAnotherUnitMakesItTheDevices) {
    ASSERT_NO_FATAL_FAILURE(makeInstance(/*uploaded=*/false));
    const auto said = inWindow({"detailed_setup_menu", "signal_condition_menu"},
                               [&] { type("upper_range_value", "10"); });
    EXPECT_EQ(line.device().requestCount(35), 1);
    EXPECT_FLOAT_EQ(line.device().state().upperRangeValue, 1000.0f);
    EXPECT_THAT(said, HasSubstr("saved the instance in " + file.string()));
    const auto [kept, keptAttributes] =
        storedVariable(storedBag(file), "FDTDATA", "upper_range_value");
    EXPECT_FLOAT_EQ(kept.toFloat(), 1000.0f);
    EXPECT_THAT(keptAttributes, HasSubstr("Unit\u2020kPa"));
    EXPECT_THAT(keptAttributes, HasSubstr("Avai\u20201"));
    EXPECT_THAT(keptAttributes, HasSubstr("Givr\u2020D")) << "the device holds it";
}

double damping(const devices::sim::DeviceState& device) {
    return device.damping;
}

double upperRangeValue(const devices::sim::DeviceState& device) {
    return device.upperRangeValue;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, WindowWriteTest,
    testing::Values(KeptWriteCase{"DampingOnANewInstance", false, "pv_damping", "3.5", 34, damping,
                                  "Damping = 3.5 s", 3.5, 0.4, "Damping (pv_damping) = 0.4 s"},
                    KeptWriteCase{"DampingOnAnUploadedInstance", true, "pv_damping", "3.5", 34,
                                  damping, "Damping = 3.5 s", 3.5, 1.7,
                                  "Damping (pv_damping) = 1.7 s"},
                    // The device's range is in bar: 8 bar (800 kPa). A new instance holds the DD's
                    // 1000 kPa, an uploaded one the device's 8 bar.
                    KeptWriteCase{"UpperRangeValueOnANewInstance", false, "upper_range_value", "7",
                                  35, upperRangeValue, "Upper range value = 7.000 bar", 700, 1000,
                                  "Upper range value (upper_range_value) = 1000.000 kPa"},
                    KeptWriteCase{"UpperRangeValueOnAnUploadedInstance", true, "upper_range_value",
                                  "7", 35, upperRangeValue, "Upper range value = 7.000 bar", 700,
                                  800, "Upper range value (upper_range_value) = 8.000 bar"}),
    [](const testing::TestParamInfo<KeptWriteCase>& info) { return std::string(info.param.name); });

using InitialValueMarkTest = WindowEditTest;

/// `fdtframe --instance pt.inst open 1` on a new instance file and on an uploaded one: the
/// Offline Parameters window marks the DD's defaults a new instance holds as initial values, and
/// no value the device gave.
TEST_F(InitialValueMarkTest, OnlyAValueNobodyGaveIsMarkedAsTheInitialOne) {
    for (const bool uploaded : {false, true}) {
        SCOPED_TRACE(uploaded ? "uploaded" : "new");
        std::filesystem::remove(file);
        ASSERT_NO_FATAL_FAILURE(makeInstance(uploaded));
        frame::DtmInstance dtm(frameSide, err, "test: ", file, frame::DtmInstance::kSystemTag,
                               frame::DtmInstance::FileUse::Existing);
        ASSERT_TRUE(dtm.open()) << err.str();
        ASSERT_NO_FATAL_FAILURE(openFunction(dtm, 1));
        for (const char* name : {"tag", "polling_address"}) {
            SCOPED_TRACE(name);
            auto* parameter = dynamic_cast<ctrl::DisplayItemPart*>(shownItem(*window, name));
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ((parameter->ParamState() & ctrl::DisplayItemPart::kInitialValue) != 0,
                      !uploaded);
        }
        ASSERT_TRUE(window->close());
        window.reset();
        EXPECT_EQ(dtm.finish(0), 0) << err.str();
    }
}

/// The unit text of a stored variable's attributes `attributes`.
std::string unitIn(const std::string& attributes) {
    const std::string tag = "Unit\u2020";
    const auto at = attributes.find(tag);
    if (at == std::string::npos)
        return {};
    const auto from = at + tag.size();
    return attributes.substr(from, attributes.find('\0', from) - from);
}

/// The DD's pressure unit of `code`.
const samplept7::SampleUnit& pressureUnit(int code) {
    for (const auto& unit : samplept7::sampleUnits())
        if (unit.code == code)
            return unit;
    throw std::invalid_argument("no pressure unit " + std::to_string(code));
}

/// `value`, given in the unit named `unitText`, in kPa; NAN for a text that names no unit.
double inKPa(double value, const std::string& unitText) {
    for (const auto& unit : samplept7::sampleUnits())
        if (unitText == unit.name)
            return value / unit.factor - unit.offset;
    return NAN;
}

/// The number a parameter document gives the variable `name` and the code of the unit it gives
/// it in (-1 without one).
std::pair<double, int> documented(const std::string& document, const std::string& name) {
    const auto at = document.find("name=\"" + name + "\"");
    if (at == std::string::npos)
        return {NAN, -1};
    const auto end = document.find("</fdt:DtmVariable>", at);
    const auto number = document.find("NumberData number=\"", at);
    const auto unit = document.find("<fdt:Unit", at);
    const auto index = document.find("index=\"", unit);
    if (number > end)
        return {NAN, -1};
    const auto value = std::stod(document.substr(number + 19));
    return {value, unit > end ? -1 : std::stoi(document.substr(index + 7))};
}

/// A data set and what a window's unit does to it.
struct WindowUnitCase {
    const char* name;
    bool uploaded;
    /// A range change set offline before the window, still to be written; none when empty.
    const char* marked;
    int unit;     // of the data set
    double upper; // of the data set, in its unit
    double lower;
};

void PrintTo(const WindowUnitCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowUnitTest : public WindowEditTest, public testing::WithParamInterface<WindowUnitCase> {
protected:
    /// The instance file's numbers in their units: the data set holds its own unit, and each
    /// value given in it in that unit, its range as the row has it; the record of the device
    /// holds each number in a unit that makes it what the device holds.
    void expectFileAgrees() {
        const WindowUnitCase& c = GetParam();
        const auto bag = storedBag(file);
        const auto [unit, unitAttributes] = storedVariable(bag, "FDTDATA", "pressure_unit");
        EXPECT_EQ(unit.toInt32(), c.unit);
        EXPECT_THAT(unitAttributes, HasSubstr("Avai\u20201")) << "the unit of its values";
        const std::string unitName = pressureUnit(c.unit).name;
        for (const char* name : {"upper_range_value", "lower_range_value", "upper_sensor_limit",
                                 "lower_sensor_limit", "minimum_span"}) {
            SCOPED_TRACE(name);
            const auto [value, attributes] = storedVariable(bag, "FDTDATA", name);
            EXPECT_EQ(unitIn(attributes), unitName);
            EXPECT_THAT(attributes, HasSubstr("Avai\u20201"));
        }
        EXPECT_FLOAT_EQ(storedVariable(bag, "FDTDATA", "upper_range_value").first.toDouble(),
                        c.upper);
        EXPECT_FLOAT_EQ(storedVariable(bag, "FDTDATA", "lower_range_value").first.toDouble(),
                        c.lower);

        const auto& device = line.device().state();
        EXPECT_EQ(storedVariable(bag, "FDTONLINEDATA", "pressure_unit").first.toInt32(),
                  device.pressureUnit);
        const struct {
            const char* name;
            double kPa;
        } held[] = {{"upper_range_value", device.upperRangeValue},
                    {"lower_range_value", device.lowerRangeValue},
                    {"upper_sensor_limit", device.upperSensorLimit},
                    {"lower_sensor_limit", device.lowerSensorLimit}};
        for (const auto& h : held) {
            SCOPED_TRACE(h.name);
            const auto [value, attributes] = storedVariable(bag, "FDTONLINEDATA", h.name);
            if (!value.isEmpty()) {
                EXPECT_NEAR(inKPa(value.toDouble(), unitIn(attributes)), h.kPa, 1e-3);
            }
        }
    }

    /// The file's verification and parameter document take the data set as it is.
    void expectVerifiedAndDocumented() {
        const WindowUnitCase& c = GetParam();
        const auto verified = tool({"verify"});
        EXPECT_EQ(verified.exitCode, 0) << verified.err;
        EXPECT_EQ(verified.out, "valid\n");
        const auto document = tool({"parameters"});
        ASSERT_EQ(document.exitCode, 0) << document.err;
        for (const auto& [name, value] :
             {std::pair{"upper_range_value", c.upper}, {"lower_range_value", c.lower}}) {
            SCOPED_TRACE(name);
            const auto [number, unit] = documented(document.out, name);
            EXPECT_FLOAT_EQ(number, value);
            EXPECT_EQ(unit, c.unit);
        }
    }

    /// A range request: its unit code and its two numbers.
    void expectRange(const std::vector<std::uint8_t>& request, int unit, double upper,
                     double lower) {
        ASSERT_EQ(request.size(), 9u);
        EXPECT_EQ(request[0], unit);
        EXPECT_FLOAT_EQ(testsupport::hartFloatAt(request, 1), static_cast<float>(upper));
        EXPECT_FLOAT_EQ(testsupport::hartFloatAt(request, 5), static_cast<float>(lower));
    }
};

/// The user picks another pressure unit in function 64 and the device takes it. The data set
/// keeps its own unit and the range given in it (the two are the data set's, the unit no longer
/// the device's), the record of the device holds the device's unit, and each number of the file
/// means in its unit what it meant. `verify` and `parameters` take the data set so; a `write` of
/// a range change sends it in the data set's unit; a `download` sends the unit with the range
/// given in it, and the device ends with the data set's range in the data set's unit.
TEST_P(WindowUnitTest, AUnitTheDeviceTookLeavesEveryNumberOfTheFileInItsUnit) {
    const WindowUnitCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeInstance(c.uploaded));
    if (*c.marked) {
        ASSERT_EQ(tool({"set", c.marked}).exitCode, 0);
    }
    const int inH2O = 1;
    const auto said = inWindow({"basic_setup_menu"}, [&] {
        auto* combo = qobject_cast<QComboBox*>(parameter("pressure_unit").ValueItem().editor());
        ASSERT_NE(combo, nullptr);
        const int entry = combo->findText("inH2O", Qt::MatchStartsWith);
        ASSERT_GE(entry, 0);
        combo->setCurrentIndex(entry);
        emit combo->activated(entry);
        testsupport::pressKey(*combo, Qt::Key_Return);
    });
    EXPECT_EQ(line.device().requestCount(44), 1);
    EXPECT_EQ(line.device().state().pressureUnit, inH2O);
    EXPECT_THAT(said, HasSubstr("Pressure unit = inH2O (68 \u00B0F)"));
    expectFileAgrees();
    expectVerifiedAndDocumented();

    if (*c.marked) {
        const auto written = tool({"write"});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        ASSERT_EQ(line.device().requestData(35).size(), 1u);
        expectRange(line.device().requestData(35)[0], c.unit, c.upper, c.lower);
        EXPECT_EQ(line.device().state().pressureUnit, inH2O) << "a write sends only the change";
        expectFileAgrees();
    }

    const auto downloaded = tool({"download"});
    EXPECT_EQ(downloaded.exitCode, 0) << downloaded.err;
    ASSERT_EQ(line.device().requestData(44).size(), 1u);
    EXPECT_EQ(line.device().requestData(44)[0].at(0), c.unit);
    ASSERT_EQ(line.device().requestData(35).size(), 1u);
    expectRange(line.device().requestData(35)[0], c.unit, c.upper, c.lower);
    const auto& device = line.device().state();
    EXPECT_EQ(device.pressureUnit, c.unit);
    EXPECT_NEAR(device.upperRangeValue, c.upper / pressureUnit(c.unit).factor, 1e-3);
    EXPECT_NEAR(device.lowerRangeValue, c.lower / pressureUnit(c.unit).factor, 1e-3);
    expectFileAgrees();
    expectVerifiedAndDocumented();
}

// The configured device holds 800/50 kPa in bar.
INSTANTIATE_TEST_SUITE_P(Edits, WindowUnitTest,
                         testing::Values(WindowUnitCase{"OnANewInstance", false, "", 12, 1000, 0},
                                         WindowUnitCase{"OnAnUploadedInstance", true, "", 7, 8,
                                                        0.5},
                                         WindowUnitCase{"WithARangeChangeMarkedBefore", true,
                                                        "upper_range_value=9", 7, 9, 0.5}),
                         [](const testing::TestParamInfo<WindowUnitCase>& info) {
                             return std::string(info.param.name);
                         });

/// A window's edit whose write request carries values of the device besides the one changed.
struct CarriedValueCase {
    const char* name;
    std::vector<const char*> menus;
    std::function<void(WindowEditTest&)> edit;
    int command;
    const char* changed;
    std::vector<const char*> carried;
    /// What the device holds after the window and after the download.
    std::function<void(const devices::sim::DeviceState&)> afterWindow, afterDownload;
};

void PrintTo(const CarriedValueCase& c, std::ostream* out) {
    *out << c.name;
}

class CarriedValueTest : public WindowEditTest,
                         public testing::WithParamInterface<CarriedValueCase> {
public:
    using WindowEditTest::parameter;
    using WindowEditTest::runFor;
    using WindowEditTest::type;
    using WindowEditTest::window;
};

/// A new instance, and the user changes one value in the window: the device takes it with the
/// others its write request carries as the device holds them. Only the value changed stops
/// counting as the device's in the data set, and `open` names it; the values carried stay as
/// they were, and the next download sends them: the device ends with the data set's, the
/// changed one as the window left it.
TEST_P(CarriedValueTest, OnlyTheValueChangedInAWindowIsNoLongerTheDevicesInTheDataSet) {
    const CarriedValueCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeInstance(/*uploaded=*/false));
    const auto before = storedBag(file);
    const auto said = inWindow(c.menus, [&] { c.edit(*this); });
    EXPECT_EQ(line.device().requestCount(c.command), 1);
    // The changed value and nothing else, also where the DTM tells the frame nothing of it.
    EXPECT_THAT(said, HasSubstr(" no longer counts its own value of these as the device's, and a "
                                "download leaves each out until it is set again: " +
                                std::string(c.changed) + "\n"));
    c.afterWindow(line.device().state());
    const auto after = storedBag(file);
    EXPECT_THAT(storedVariable(after, "FDTDATA", c.changed).second,
                testing::AllOf(HasSubstr("Avai\u20200"), HasSubstr("Givr\u2020N")));
    for (const char* carried : c.carried) {
        SCOPED_TRACE(carried);
        EXPECT_EQ(storedVariable(after, "FDTDATA", carried),
                  storedVariable(before, "FDTDATA", carried));
        EXPECT_THAT(storedVariable(after, "FDTONLINEDATA", carried).second,
                    HasSubstr("Givr\u2020D"))
            << "the record of the device holds what the device gave back";
    }

    const auto downloaded = tool({"download"});
    EXPECT_EQ(downloaded.exitCode, 0) << downloaded.err;
    EXPECT_EQ(line.device().requestCount(c.command), 1);
    c.afterDownload(line.device().state());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, CarriedValueTest,
    testing::Values(
        // 35 carries the unit and the lower range value; the device's range is 800/50 kPa in
        // bar, the new instance's 1000/0 kPa.
        CarriedValueCase{"UpperRangeValue",
                         {"detailed_setup_menu", "signal_condition_menu"},
                         [](WindowEditTest& test) {
                             static_cast<CarriedValueTest&>(test).type("upper_range_value", "7");
                         },
                         35,
                         "upper_range_value",
                         {"lower_range_value", "pressure_unit"},
                         [](const devices::sim::DeviceState& device) {
                             EXPECT_DOUBLE_EQ(device.upperRangeValue, 700);
                             EXPECT_DOUBLE_EQ(device.lowerRangeValue, 50);
                         },
                         [](const devices::sim::DeviceState& device) {
                             EXPECT_DOUBLE_EQ(device.upperRangeValue, 700);
                             EXPECT_DOUBLE_EQ(device.lowerRangeValue, 0);
                         }},
        // 18 carries the tag and the date; the device's date is 3 July 2023, the new
        // instance's 1 January 2024.
        CarriedValueCase{"DescriptorInTheIdentificationEditDisplay",
                         {"basic_setup_menu", "tag_edit_display"},
                         [](WindowEditTest& test) {
                             auto& t = static_cast<CarriedValueTest&>(test);
                             t.type("descriptor", "WINDOW DESC");
                             t.runFor(1s);
                             for (QPushButton* button :
                                  t.window->window().findChildren<QPushButton*>()) {
                                 if (button->isVisible() && button->text() == "OK") {
                                     button->click();
                                     return;
                                 }
                             }
                             ADD_FAILURE() << "no OK button";
                         },
                         18,
                         "descriptor",
                         {"tag", "date"},
                         [](const devices::sim::DeviceState& device) {
                             EXPECT_EQ(device.descriptor.substr(0, 11), "WINDOW DESC");
                             EXPECT_EQ(device.date.year, 123);
                         },
                         [](const devices::sim::DeviceState& device) {
                             EXPECT_EQ(device.descriptor.substr(0, 11), "WINDOW DESC");
                             EXPECT_EQ(device.date.day, 1);
                             EXPECT_EQ(device.date.month, 1);
                             EXPECT_EQ(device.date.year, 124);
                         }}),
    [](const testing::TestParamInfo<CarriedValueCase>& info) {
        return std::string(info.param.name);
    });

} // namespace

namespace {

/// The item of a shown window of the process whose key begins with `name`; nullptr when none
/// shows.
QWidget* shownAnywhere(const std::string& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* each : top->findChildren<QWidget*>())
            if (each->isVisible() &&
                each->objectName().startsWith(QString::fromStdString(name + "^I")))
                return each;
    return nullptr;
}

/// The person at the window of a run of the tool: from inside the run, once it turns Qt's
/// events, takes each step in turn, a step each tenth of a second of the run's time, until a
/// step answers that it is done.
class RunUser {
public:
    using Step = std::function<bool()>;

    explicit RunUser(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_timer.setHandlers([this] { tick(); }, nullptr);
        // The run's dispatcher is the one current once the run turns Qt's events; a run that
        // never did leaves nothing behind for a later one.
        QTimer::singleShot(0, &m_context, [this] { m_timer.Start(100); });
    }

    /// The steps done.
    std::size_t done() const { return m_next; }

    /// A click on the shown action item `name` (a menu), once it shows.
    static Step click(const char* name) {
        return [name] {
            QWidget* action = shownAnywhere(name);
            if (!action)
                return false;
            action->findChild<QPushButton*>("caption")->click();
            return true;
        };
    }
    /// The focus on the shown parameter `name`, once it shows: its edit begins.
    static Step focus(const char* name) {
        return [name] {
            auto* parameter = dynamic_cast<ctrl::DisplayItemPart*>(shownAnywhere(name));
            if (!parameter)
                return false;
            parameter->SetFocus();
            return true;
        };
    }
    /// `text` typed over the value of the shown parameter `name` (focused before), and Enter.
    static Step type(const char* name, const char* text) {
        return [name, text] {
            auto* parameter = dynamic_cast<ctrl::DisplayItemPart*>(shownAnywhere(name));
            if (!parameter)
                return false;
            QWidget& editor = *parameter->ValueItem().editor();
            testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
            testsupport::typeText(editor, QString::fromLatin1(text));
            testsupport::pressKey(editor, Qt::Key_Return);
            return true;
        };
    }

private:
    void tick() {
        // A step may open a dialog whose loop ticks on: the next step is taken there.
        if (m_next >= m_steps.size())
            return;
        const auto step = m_next++;
        if (!m_steps[step]() && m_next == step + 1)
            m_next = step;
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    platform::async::Asynchronizer m_timer;
    QObject m_context;
};

/// A signal to `fdtframe open 64` and how the run ends.
struct OpenSignalCase {
    const char* name;
    int signal;
    bool ignored;
    int exitCode;
};

void PrintTo(const OpenSignalCase& c, std::ostream* out) {
    *out << c.name;
}

/// Runs of the tool against the configured device, on an instance uploaded from it.
class OpenRunTest : public testing::Test {
protected:
    void SetUp() override {
        line.device().state() = testsupport::configured();
        ASSERT_EQ(line.run({"-q", "--instance", file.string(), "upload"}).exitCode, 0);
    }

    /// The signal tests send what a user sends, whatever the suite was started with.
    const testsupport::DefaultEndSignals defaultSignals;
    testsupport::FdtframeLine line;
    std::filesystem::path file = testsupport::makeTempDir("open-signal") / "pt.inst";
};

class OpenSignalTest : public OpenRunTest, public testing::WithParamInterface<OpenSignalCase> {};

/// `fdtframe --instance pt.inst open 64` on an uploaded instance of the configured device: the
/// user types a damping of 3.5 s on the Signal condition page, the device takes it, and then
/// the signal comes (a terminal's Ctrl-C, a logout, a shutdown). The run ends as a close of the
/// window does: the file records the value as the device's, stderr names it, the run exits with
/// 128 + the signal, and a following download leaves the value out. A signal the run was started
/// with ignored changes nothing: the window stays until its time is over.
TEST_P(OpenSignalTest, ASignalAfterAWindowsWriteEndsTheRunAsACloseDoes) {
    const OpenSignalCase& c = GetParam();
    std::optional<testsupport::IgnoredSignals> ignored;
    if (c.ignored)
        ignored.emplace(std::vector<int>{c.signal});
    bool openAfterTheSignal = false;
    int waited = 0;
    RunUser user({RunUser::click("detailed_setup_menu"), RunUser::click("signal_condition_menu"),
                  RunUser::focus("pv_damping"), RunUser::type("pv_damping", "3.5"),
                  [&] {
                      if (line.device().state().damping != 3.5f)
                          return false;
                      std::raise(c.signal);
                      return true;
                  },
                  [&] {
                      // A second after the signal.
                      if (++waited < 10)
                          return false;
                      openAfterTheSignal = shownAnywhere("pv_damping") != nullptr;
                      return true;
                  }});
    const auto run = line.run({"--instance", file.string(), "open", "64", "--seconds", "60"});
    EXPECT_GE(user.done(), 5u) << "the device took the damping, and the signal came";
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_FLOAT_EQ(line.device().state().damping, 3.5f);
    EXPECT_EQ(openAfterTheSignal, c.ignored);
    if (!c.ignored) {
        EXPECT_THAT(run.err, HasSubstr("fdtframe open: interrupted by " + std::string(c.name) +
                                       ": the window closes, as a close does\n"));
    }
    EXPECT_THAT(run.err, HasSubstr("fdtframe open: saved the instance in " + file.string()));
    EXPECT_THAT(run.err, HasSubstr("Damping = 3.5 s"));
    const auto bag = storedBag(file);
    EXPECT_FLOAT_EQ(storedVariable(bag, "FDTONLINEDATA", "pv_damping").first.toDouble(), 3.5);
    EXPECT_THAT(storedVariable(bag, "FDTDATA", "pv_damping").second,
                testing::AllOf(HasSubstr("Avai\u20200"), HasSubstr("Givr\u2020N")));

    // The signal does what it did before.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(c.signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, c.ignored ? SIG_IGN : SIG_DFL);
    ignored.reset();

    const auto downloaded = line.run({"-q", "--instance", file.string(), "download"});
    EXPECT_EQ(downloaded.exitCode, 0) << downloaded.err;
    EXPECT_FLOAT_EQ(line.device().state().damping, 3.5f) << "left out";
}

INSTANTIATE_TEST_SUITE_P(Open, OpenSignalTest,
                         testing::Values(OpenSignalCase{"SIGINT", SIGINT, false, 130},
                                         OpenSignalCase{"SIGTERM", SIGTERM, false, 143},
                                         OpenSignalCase{"IgnoredSIGINT", SIGINT, true, 0}),
                         [](const testing::TestParamInfo<OpenSignalCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

/// A signal while a dialog of the DTM waits for its answer (the question before an edit of the
/// range): the dialog's own loop learns of it at once, the dialog is cancelled, the window
/// closes, and the run exits with 128 + the signal, the file as it was.
TEST_F(OpenRunTest, ASignalWhileADialogWaitsCancelsItAndClosesTheWindow) {
    const auto before = frame::readWholeFile(file);
    RunUser user({RunUser::click("detailed_setup_menu"), RunUser::click("signal_condition_menu"),
                  RunUser::focus("upper_range_value"), [] {
                      if (frmModalMessage::openWindows().empty())
                          return false;
                      std::raise(SIGINT);
                      return true;
                  }});
    const auto start = line.clock().now();
    const auto run = line.run({"--instance", file.string(), "open", "64", "--seconds", "600"});
    EXPECT_EQ(user.done(), 4u);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_THAT(run.err, HasSubstr("fdtframe open: interrupted by SIGINT: the window closes, as "
                                   "a close does\n"));
    EXPECT_THAT(run.err, HasSubstr("(interrupted by SIGINT)"));
    EXPECT_EQ(frame::readWholeFile(file), before);
    EXPECT_LT(line.clock().now() - start, std::chrono::minutes(5)) << "long before its time";
}

} // namespace
