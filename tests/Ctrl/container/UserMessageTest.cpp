// User messages: the message box on the display, its modal window with the countdown, the
// container's and the message object's messages, and a DD method's message during an upload.
#include "Ctrl/message/frmModalMessage.h"

#include "Ctrl/container/ModalMessageWindow.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/clsModalMessage.h"
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/message/clsMsgBox.h"
#include "Lib/dtm/clsFDT12BusinessObject.h"
#include "Lib/kernel/clsFdtDialogProvider.h"
#include "frame/FdtFrame.h"
#include "platform/async/Asynchronizer.h"
#include "platform/com/ClassRegistry.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/hart/IDDBuiltinLib.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/ui/Controls.h"
#include "tests/Ctrl/container/ContainerTest.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/qt/DialogWatchdog.h"
#include "tests/support/qt/KeyInput.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <chrono>
#include <cstring>
#include <functional>

namespace {

using namespace std::chrono_literals;
using ctrl::clsMsgBox;
using ctrl::frmModalMessage;
using ctrl::ModalMessageWindow;
using ctrltest::ContainerTest;
using platform::com::Variant;
using testsupport::throwsComError;

/// A user who acts on the innermost message window once one more is open than when the user was
/// made, at the first tick of the virtual clock at least `after` later, from inside the window's
/// modal wait. A user made inside another's action answers the message shown meanwhile.
class MessageUser {
public:
    explicit MessageUser(std::function<void(frmModalMessage&)> action,
                         std::chrono::milliseconds after = 0ms)
        : m_action(std::move(action)), m_before(frmModalMessage::openWindows().size()) {
        m_timer.setHandlers(
            [this, after, ticks = std::chrono::milliseconds(0)]() mutable {
                ticks += kTick;
                const auto open = frmModalMessage::openWindows();
                if (m_done || open.size() <= m_before || ticks < after)
                    return;
                m_done = true;
                m_timer.Stop();
                if (!open.back()->messageBox() || !open.back()->messageBox()->page()) {
                    ADD_FAILURE() << "the message window shows no message box";
                    open.back()->Unload();
                    return;
                }
                m_action(*open.back());
            },
            nullptr);
        m_timer.Start(static_cast<std::int32_t>(kTick.count()));
    }

    bool acted() const { return m_done; }

private:
    static constexpr std::chrono::milliseconds kTick{100};
    std::function<void(frmModalMessage&)> m_action;
    std::size_t m_before;
    platform::async::Asynchronizer m_timer;
    bool m_done = false;
};

ctrl::DisplayContainer& pageOf(frmModalMessage& window) {
    return *window.messageBox()->page();
}

ctrl::DisplayButton& buttonOf(frmModalMessage& window, std::int32_t index) {
    return pageOf(window).Buttons().Item(index);
}

void pressOk(frmModalMessage& window) {
    buttonOf(window, 1).click();
}

class ModalMessageTest : public ctrltest::CtrlTest {
protected:
    // The language the GUI bridge gives the library as soon as a control registers.
    ModalMessageTest() { ctrl::PlinthCtlCompat::SetDefaultLanguage("|en"); }

    std::int32_t show(std::int32_t delay,
                      const std::shared_ptr<platform::hart::DDVariable>& input = nullptr) {
        window = ModalMessageWindow::create();
        window->CreateMsgBox(input ? 80 : 64, "Title", "Prompt", "", delay, input);
        return window->MsgBoxResult();
    }

    std::unique_ptr<ModalMessageWindow> window;
};

TEST_F(ModalMessageTest, DelayCountsDownOnTheOkButtonAndClosesAcknowledged) {
    std::vector<std::string> tenSeconds{"OK"};
    for (int percent = 0; percent <= 100; percent += 10)
        tenSeconds.push_back(std::to_string(percent) + ".0%");
    const struct {
        std::int32_t delay;
        std::vector<std::string> captions;
        std::chrono::milliseconds closesAfter;
    } cases[] = {
        {0, {"OK", "0.0%", "50.0%", "100.0%"}, 3s},
        {1, {"OK", "0.0%", "50.0%", "100.0%"}, 3s},
        {10, tenSeconds, 11s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        std::vector<std::string> seen;
        bool enabled = false;
        platform::async::Asynchronizer watch;
        watch.setHandlers(
            [&] {
                for (frmModalMessage* open : frmModalMessage::openWindows())
                    if (open->messageBox() && open->messageBox()->OkButton()) {
                        const auto caption = open->messageBox()->OkButton()->Caption();
                        if (seen.empty() || seen.back() != caption)
                            seen.push_back(caption);
                        enabled = enabled || open->messageBox()->OkButton()->Enabled();
                    }
            },
            nullptr);
        watch.Start(50);
        const auto before = clock.now();
        EXPECT_EQ(show(c.delay), 0);
        const auto took = clock.now() - before;
        EXPECT_GE(took, c.closesAfter);
        EXPECT_LT(took, c.closesAfter + 200ms);
        EXPECT_EQ(seen, c.captions);
        EXPECT_FALSE(enabled) << "OK waits for the countdown";
        EXPECT_TRUE(window->Unloaded());
    }
}

TEST_F(ModalMessageTest, WithoutDelayOkIsEnabledAndTheWindowWaitsForTheUser) {
    std::string caption;
    bool enabled = false;
    const MessageUser user(
        [&](frmModalMessage& open) {
            caption = open.messageBox()->OkButton()->Caption();
            enabled = open.messageBox()->OkButton()->Enabled();
            EXPECT_EQ(buttonOf(open, 2).Caption(), "Cancel Method");
            EXPECT_EQ(open.windowTitle(), "Title");
            EXPECT_TRUE(open.isModal());
            EXPECT_FALSE(open.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            pressOk(open);
        },
        30s);
    EXPECT_EQ(show(-1), 0);
    EXPECT_EQ(caption, "OK");
    EXPECT_TRUE(enabled);
}

TEST_F(ModalMessageTest, AnswersFollowTheButtonKeyOrClose) {
    const auto key = [](int code) {
        return [code](frmModalMessage& open) { testsupport::pressKey(buttonOf(open, 1), code); };
    };
    const struct {
        const char* name;
        std::function<void(frmModalMessage&)> action;
        std::int32_t answer;
    } cases[] = {
        {"OK", pressOk, 0},
        {"Cancel", [](frmModalMessage& open) { buttonOf(open, 2).click(); }, -2},
        {"Enter", key(Qt::Key_Return), 0},
        {"Escape", key(Qt::Key_Escape), -2},
        {"Escape on the window",
         [](frmModalMessage& open) { testsupport::pressKey(open, Qt::Key_Escape); }, -2},
        {"title-bar close", [](frmModalMessage& open) { open.close(); }, -6},
        {"unloaded from outside", [](frmModalMessage& open) { open.Unload(); }, -6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageUser user(c.action);
        EXPECT_EQ(show(-1), c.answer);
        EXPECT_TRUE(user.acted());
    }
}

TEST_F(ModalMessageTest, EveryActivationBuildsTheBoxAgainAndRestartsTheCountdown) {
    const MessageUser user(
        [&](frmModalMessage& open) {
            const auto* first = open.messageBox()->page();
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(&open, &activate);
            EXPECT_NE(open.messageBox()->page(), first);
            EXPECT_EQ(open.messageBox()->OkButton()->Caption(), "OK");
        },
        1500ms);
    const auto before = clock.now();
    EXPECT_EQ(show(2), 0);
    EXPECT_GE(clock.now() - before, 4500ms) << "three seconds from the second activation";
}

TEST_F(ModalMessageTest, InputMessageRefusesAnOutOfRangeEntryAndTakesAValidOne) {
    const auto span =
        std::make_shared<platform::hart::DDVariable>(testsupport::DDVariableBuilder("span")
                                                         .range(Variant(0.0), Variant(100.0))
                                                         .value(Variant(10.0))
                                                         .build());
    span->SetHelp("How wide the range is");
    bool refusedOpen = false;
    bool okDisabled = false;
    std::string help;
    const MessageUser user([&](frmModalMessage& open) {
        auto& item = dynamic_cast<ctrl::DisplayItemPart&>(pageOf(open).Items().Item("span"));
        help = pageOf(open).Items().Item(std::string_view(clsMsgBox::kMessageKey)).Tag().toString();
        auto* editor = qobject_cast<QLineEdit*>(item.ValueItem().editor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        testsupport::typeText(*editor, "150");
        okDisabled = !buttonOf(open, 1).Enabled();
        testsupport::renderWidget(open, "UserMessage_InputRefused");
        testsupport::pressKey(*editor, Qt::Key_Return);
        refusedOpen = !open.Unloaded() && open.MsgBoxResult() == -6;
        if (!refusedOpen)
            return; // the window took the entry and closed: nothing is left to type into
        editor->selectAll();
        testsupport::typeText(*editor, "42");
        EXPECT_TRUE(buttonOf(open, 1).Enabled());
        pressOk(open);
    });
    EXPECT_EQ(show(-1, span), 0);
    EXPECT_TRUE(okDisabled) << "an entry outside 0..100 disables OK";
    EXPECT_TRUE(refusedOpen) << "and Enter does not answer with it";
    EXPECT_EQ(span->Value().toDouble(), 42.0);
    EXPECT_EQ(help, "How wide the range is") << "the variable's help serves the message";
}

/// An input that offers no value shows an empty field: neither OK nor Enter answers until the
/// user enters a value, and then OK answers with it.
TEST_F(ModalMessageTest, AnInputWithoutAValueLeavesOkUnavailableUntilOneIsEntered) {
    const auto span = std::make_shared<platform::hart::DDVariable>(
        testsupport::DDVariableBuilder("span").value(Variant()).available(false).build());
    bool okAtFirst = true;
    bool stayedOpen = false;
    const MessageUser user([&](frmModalMessage& open) {
        auto& item = dynamic_cast<ctrl::DisplayItemPart&>(pageOf(open).Items().Item("span"));
        EXPECT_EQ(item.ValueText(), "");
        okAtFirst = buttonOf(open, 1).Enabled();
        auto* editor = qobject_cast<QLineEdit*>(item.ValueItem().editor());
        ASSERT_NE(editor, nullptr);
        testsupport::pressKey(*editor, Qt::Key_Return);
        pressOk(open);
        stayedOpen = !open.Unloaded() && open.MsgBoxResult() == -6;
        if (!stayedOpen)
            return;
        testsupport::typeText(*editor, "42");
        EXPECT_TRUE(buttonOf(open, 1).Enabled());
        pressOk(open);
    });
    EXPECT_EQ(show(-1, span), 0);
    EXPECT_FALSE(okAtFirst);
    EXPECT_TRUE(stayedOpen) << "nothing shown, nothing answered";
    EXPECT_EQ(span->Value().toDouble(), 42.0);
}

TEST_F(ModalMessageTest, BoxIsPlacedInItsHostAndReplacedByTheNextOne) {
    host->resize(600, 400);
    platform::ui::Controls controls(*host, platform::ui::ScaleMode::Pixels);
    const auto box = platform::com::CreateObjectAs<clsMsgBox>(clsMsgBox::ProgID);
    std::string help;
    box->CreateMsgBox(controls, 48, "Title", "Prompt", help, -1, nullptr, /*Inplace=*/false);
    ASSERT_TRUE(box->IsActive());
    EXPECT_NE(box->Handle(), 0);
    const int T = host->fontMetrics().height();
    QWidget* shown = controls.find(clsMsgBox::kDisplayName)->window();
    const int w = std::max(450, 16 * T);
    const int h = 14 * T;
    EXPECT_EQ(shown->geometry(), QRect((600 - w) / 2, (400 - h) / 2, w, h))
        << "three quarters of the width, as high as one item needs, centred";

    box->CreateMsgBox(controls, 48, "Title", "Prompt", help, -1, nullptr, /*Inplace=*/true);
    EXPECT_EQ(controls.count(), 1u) << "the box before is gone";
    EXPECT_EQ(controls.find(clsMsgBox::kDisplayName)->window()->geometry(), host->rect());

    box->RemoveMsgBox(&controls);
    EXPECT_FALSE(box->IsActive());
    EXPECT_EQ(box->OkButton(), nullptr);
    EXPECT_EQ(controls.count(), 0u);
}

TEST_F(ModalMessageTest, IconShowsWholeAndAtTheScreensPixelRatio) {
    host->resize(600, 400);
    platform::ui::Controls controls(*host, platform::ui::ScaleMode::Pixels);
    const auto box = platform::com::CreateObjectAs<clsMsgBox>(clsMsgBox::ProgID);
    std::string help;
    const int side = host->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    const struct {
        std::int32_t code;
        const char* name;
    } icons[] = {{16, "critical"}, {32, "question"}, {48, "exclamation"}, {64, "information"}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.name);
        box->CreateMsgBox(controls, icon.code, "Title", "Prompt", help, -1, nullptr,
                          /*Inplace=*/true);
        settle();
        QWidget& message = box->page()->Items().Item(std::string_view(clsMsgBox::kMessageKey));
        const auto* label = message.findChild<QLabel*>("icon");
        ASSERT_NE(label, nullptr);
        const QPixmap picture = label->pixmap();
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(side, side));
        EXPECT_EQ(picture.devicePixelRatio(), label->devicePixelRatioF())
            << "one device pixel a pixmap pixel: sharp at any scale";
        EXPECT_GE(label->width(), side) << "the label shows the whole picture";
        EXPECT_GE(label->height(), side);
        EXPECT_TRUE(message.rect().contains(label->geometry()))
            << "the item's row is as high as its icon";
        testsupport::renderWidget(*host, std::string("UserMessage_Icon_") + icon.name);
    }
    box->RemoveMsgBox(&controls);
}

/// The window takes the width its text needs on one line, up to the widest a message takes;
/// a longer text wraps into lines and the window grows higher. Every line stands whole in the
/// caption, nothing scrolls, sideways or down. The prompts are the longest of the sample DD's
/// methods, and a short one.
TEST_F(ModalMessageTest, TheWindowFitsItsTextWrappedAndNeverScrolls) {
    const char* const prompts[] = {
        "Prompt",
        "Loop should be removed from automatic control",
        "Download cancelled; the device may hold a partial configuration",
        "The device firmware is too old for this DD; firmware 10 or later is needed",
    };
    const QSize least(340, 218);
    for (const char* prompt : prompts) {
        SCOPED_TRACE(prompt);
        bool looked = false;
        const MessageUser user([&](frmModalMessage& open) {
            looked = true;
            QApplication::processEvents();
            for (const QScrollBar* bar : open.findChildren<QScrollBar*>())
                EXPECT_FALSE(bar->isVisible()) << "a scroll bar shows";
            auto& item = pageOf(open).Items().Item(std::string_view(clsMsgBox::kMessageKey));
            const auto* caption = item.findChild<QPushButton*>("caption");
            ASSERT_NE(caption, nullptr);
            const QFontMetrics metrics = caption->fontMetrics();
            for (const QString& line : caption->text().split('\n'))
                EXPECT_LE(metrics.horizontalAdvance(line), caption->width()) << line.toStdString();
            EXPECT_EQ(caption->text().remove('\n').remove(' '), QString(prompt).remove(' '))
                << "every word shown";
            EXPECT_GE(open.width(), least.width());
            EXPECT_LE(open.width(), std::max(least.width(), 640));
            EXPECT_GE(open.height(), least.height());
            const QRect shown = item.rect().translated(item.mapTo(&open, QPoint(0, 0)));
            EXPECT_TRUE(open.rect().contains(shown)) << "the whole text in the window";
            testsupport::renderWidget(open, std::string("UserMessage_Fits_") +
                                                std::to_string(std::strlen(prompt)));
            buttonOf(open, 2).click();
        });
        window = ModalMessageWindow::create();
        window->CreateMsgBox(48, "Before simulation", prompt, "", -1, nullptr);
        EXPECT_TRUE(looked);
    }
}

// ---- the container's messages -----------------------------------------------------------------

TEST_F(ContainerTest, ShowsUserMessagesInAWindowOfItsOwnAndHidesThem) {
    std::int32_t displayId = 7;
    const auto show = [&] {
        return container->ShowUserMessage(displayId, 64, "Title", "Prompt", "", -1, nullptr);
    };
    {
        const MessageUser user(pressOk);
        EXPECT_EQ(show(), 0);
        EXPECT_EQ(displayId, 7) << "the container gives no display id";
    }
    {
        const MessageUser user([&](frmModalMessage&) { container->HideUserMessage(7); });
        EXPECT_EQ(show(), -2);
    }
    {
        const MessageUser user([](frmModalMessage& open) { open.close(); });
        EXPECT_EQ(show(), -2) << "closed by its title bar: cancelled";
    }
    {
        // A message shown while another waits takes the reference; the outer one then answers
        // as hidden.
        std::int32_t inner = 99;
        const MessageUser user([&](frmModalMessage& outer) {
            const MessageUser innerUser(pressOk);
            inner = show();
            pressOk(outer);
        });
        EXPECT_EQ(show(), -2);
        EXPECT_EQ(inner, 0);
    }
}

/// A DD method's question that the user closes by the window's title bar cancels the method, as
/// its Cancel button does.
TEST_F(ContainerTest, AMethodsQuestionClosedByTheTitleBarCancelsTheMethod) {
    bind();
    bridge()->SetPrivateDialogsEnabled(true);
    bridge()->SetActiveControl(container);
    const auto builtin = set->DDBuiltinLib(platform::hart::WorkerDBEntry(), "warn_loop_manual");
    const MessageUser user([](frmModalMessage& open) { open.close(); });
    EXPECT_EQ(builtin->Acknowledge("Loop to manual?", Variant()), -2);
    EXPECT_TRUE(user.acted()) << "the container showed the question";
    EXPECT_TRUE(builtin->IsAbort()) << "a question closed by the title bar cancels the method";
}

/// A DD method's choice shows its options, the first one selected; OK answers the option shown,
/// the first one as it came or the one the user picked.
TEST_F(ContainerTest, AMethodsChoiceShowsItsOptionsAndOkTakesTheOneShown) {
    bind();
    bridge()->SetPrivateDialogsEnabled(true);
    bridge()->SetActiveControl(container);
    const struct {
        int downs; // times the user presses the down key in the list
        std::int32_t answer;
        std::string shown;
    } cases[] = {{0, 0, "4 mA"}, {2, 2, "Other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downs);
        const auto builtin = set->DDBuiltinLib(platform::hart::WorkerDBEntry(), "loop_test");
        std::vector<std::string> options;
        std::string selected;
        const MessageUser user([&](frmModalMessage& open) {
            auto& input = dynamic_cast<ctrl::DisplayItemPart&>(
                pageOf(open).Items().Item(std::string_view("SelectFromList")));
            EXPECT_TRUE(input.isVisibleTo(&open));
            for (std::int32_t i = 0; i < input.ValueItem().ListCount(); ++i)
                options.push_back(input.ValueItem().ListText(i));
            QWidget& list = *input.ValueItem().editor();
            for (int i = 0; i < c.downs; ++i)
                testsupport::pressKey(list, Qt::Key_Down);
            selected = input.ValueText();
            testsupport::renderWidget(open, "UserMessage_Choice_" + std::to_string(c.downs));
            pressOk(open);
        });
        EXPECT_EQ(builtin->SelectFromList("Choose the analog output level", Variant(),
                                          "4 mA;20 mA;Other;End|de|4 mA;20 mA;Anderer;Ende"),
                  c.answer);
        EXPECT_THAT(options, testing::ElementsAre("4 mA", "20 mA", "Other", "End"));
        EXPECT_EQ(selected, c.shown);
        EXPECT_FALSE(builtin->IsAbort());
    }
}

/// A test that cannot answer a DD method's choice (its OK does nothing while no entry is chosen)
/// does not wait for the test runner's time-out: the choice is ended as its title bar ends it
/// once it waited two minutes of the test's time, and the test fails, naming it.
TEST_F(ContainerTest, AChoiceTheTestCannotAnswerFailsTheTestNamingTheChoice) {
    bind();
    bridge()->SetPrivateDialogsEnabled(true);
    bridge()->SetActiveControl(container);
    const auto builtin = set->DDBuiltinLib(platform::hart::WorkerDBEntry(), "loop_test");
    testing::TestPartResultArray failures;
    const auto start = clock.now();
    {
        const testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        builtin->SelectFromList("Choose the analog output level", Variant(), "4 mA;20 mA;Other");
    }
    EXPECT_LE(clock.now() - start, testsupport::DialogWatchdog::kDefaultLimit + 2s);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_THAT(failures.GetTestPartResult(0).message(),
                testing::HasSubstr("Choose the analog output level"));
    EXPECT_TRUE(builtin->IsAbort()) << "ended as by its title bar";
    EXPECT_TRUE(frmModalMessage::openWindows().empty());
}

// ---- the message object -----------------------------------------------------------------------

/// The business object's message object for the instance "T1" of a frame stand-in, with the
/// online set of the container fixture.
class MessageObjectTest : public ContainerTest {
protected:
    MessageObjectTest() {
        business->schemaPath = testsupport::fdtTestSchemaFolder();
        business->Environment("T1", frame->container("T1"));
        provider->Initialize(business);
    }
    std::int32_t show(std::int32_t icon, std::int32_t delay = -1) {
        return message->ShowUserMessage(displayId, icon, "Title", "Prompt", "", delay, nullptr);
    }

    std::shared_ptr<frame::FdtFrame> frame = frame::FdtFrame::create();
    std::shared_ptr<testsupport::BusinessObjectDouble> business =
        std::make_shared<testsupport::BusinessObjectDouble>();
    std::shared_ptr<lib::clsFdtDialogProvider> provider =
        std::make_shared<lib::clsFdtDialogProvider>();
    std::shared_ptr<ctrl::clsModalMessage> message =
        platform::com::CreateObjectAs<ctrl::clsModalMessage>(ctrl::clsModalMessage::ProgID);
    std::int32_t displayId = 5;
};

TEST_F(MessageObjectTest, RoutesCriticalToTheFrameAndOthersByThePrivateDialogSetting) {
    EXPECT_EQ(show(64), -1) << "no dialog provider";
    EXPECT_EQ(show(16), -1);
    EXPECT_TRUE(frame->log().callsOf("OnErrorMessage").empty());

    message->SetFdtDialog(provider);
    message->SetComponentModel(set);
    EXPECT_EQ(provider->ComponentModel(), set) << "the set is handed on to the provider";

    EXPECT_EQ(show(16), -2);
    const auto errors = frame->log().callsOf("OnErrorMessage");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].arguments.back(), "Prompt");
    EXPECT_FALSE(message->AnyWindowOpen());

    // Private dialogs off: the frame's dialog answers.
    frame->scriptDialog({"buttonOk", std::nullopt});
    EXPECT_EQ(show(64), 0);
    EXPECT_EQ(show(64), -2) << "the frame's fallback is Cancel";
    const auto dialogs = frame->log().callsOf("UserDialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_THAT(dialogs[0].arguments.back(), ::testing::HasSubstr("Prompt"));

    // Private dialogs on: the focused container shows it and leaves the display id alone.
    business->PrivateDialogEnabled(true);
    bridge()->SetActiveControl(container);
    {
        const MessageUser user(pressOk);
        EXPECT_EQ(show(64), 0);
        EXPECT_TRUE(user.acted());
    }
    EXPECT_EQ(displayId, 5);
    EXPECT_EQ(show(16), -2) << "critical messages still go to the frame";
    EXPECT_EQ(frame->log().callsOf("OnErrorMessage").size(), 2u);
    EXPECT_EQ(frame->log().callsOf("UserDialog").size(), 2u);

    bridge()->SetActiveControl(nullptr);
    bridge()->SetInplaceAcknowledge(true);
    EXPECT_EQ(show(64), 0) << "acknowledged in place, nothing shown";
    EXPECT_FALSE(message->AnyWindowOpen());
}

TEST_F(MessageObjectTest, OwnTopmostWindowsAnswerOkDelayHideAndQueryClose) {
    message->SetFdtDialog(provider);
    message->SetComponentModel(set);
    business->PrivateDialogEnabled(true);
    {
        bool topmost = false;
        std::int32_t handle = 0;
        const MessageUser user([&](frmModalMessage& open) {
            topmost = open.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            handle = open.hWnd();
            pressOk(open);
        });
        EXPECT_EQ(show(64), 0);
        EXPECT_TRUE(topmost);
        EXPECT_EQ(displayId, handle) << "the display id is the window's handle";
    }
    {
        const MessageUser user([&](frmModalMessage& open) { buttonOf(open, 2).click(); });
        EXPECT_EQ(show(64), -2);
    }
    {
        const MessageUser user([&](frmModalMessage&) { message->HideUserMessage(displayId); });
        EXPECT_EQ(show(64), -2);
    }
    {
        const MessageUser user([&](frmModalMessage& open) {
            message->HideUserMessage(open.hWnd() + 100);
            EXPECT_TRUE(message->AnyWindowOpen()) << "an unknown id closes nothing";
            EXPECT_FALSE(message->QueryClose());
        });
        EXPECT_EQ(show(64), -2);
    }
    EXPECT_EQ(show(48, 3), 0) << "the countdown ran out";
    EXPECT_FALSE(message->AnyWindowOpen());

    const std::string language = ctrl::PlinthCtlCompat::GetDefaultLanguage();
    message->SetLanguageID("de");
    EXPECT_EQ(ctrl::PlinthCtlCompat::GetDefaultLanguage(), "|de");
    ctrl::PlinthCtlCompat::SetDefaultLanguage(language);
    EXPECT_THAT([&] { message->LanguageID(); }, throwsComError(platform::com::E_NOTIMPL));
    message->SetComponentModel(nullptr);
    EXPECT_EQ(provider->ComponentModel(), nullptr);
}

// ---- a DD method's message during an upload ---------------------------------------------------

/// The DTM of the sample DD, in the variant whose upload asks the user first, connected through
/// the frame stand-in to the simulated device; the business object's message object shows the
/// question in a window of its own.
class MessageDuringUploadTest : public ctrltest::CtrlTest {
protected:
    static constexpr const char* kTag = "PT-101";

    MessageDuringUploadTest() {
        frame->settings().schemaPath = frame::installedSchemaFolder();
        dtm = frame->createInstance(kTag);
        // A message nobody here expects would wait for ever: it is cancelled and reported.
        watchdog.setHandlers(
            [] {
                for (frmModalMessage* open : frmModalMessage::openWindows()) {
                    ADD_FAILURE() << "a message nobody answers: "
                                  << open->windowTitle().toStdString();
                    open->Unload();
                }
            },
            nullptr);
        watchdog.Start(600'000);
    }

    std::int32_t state() const {
        return std::dynamic_pointer_cast<lib::clsFDT12BusinessObject>(dtm)->DtmState();
    }

    /// Connects, uploads, and lets `answer` answer the question; the upload's result.
    std::optional<bool> upload(const std::function<void(frmModalMessage&)>& answer) {
        if (!frame->setCommunication(kTag, link.communication()) ||
            !dispatcher.runUntil([&] { return state() == 7; }, 60s)) {
            ADD_FAILURE() << "not connected: state " << state();
            return std::nullopt;
        }
        const MessageUser user(answer);
        auto& online = dynamic_cast<platform::fdt::IDtmOnlineParameter&>(*dtm);
        if (!online.UploadRequest("UP1", ""))
            return std::nullopt;
        dispatcher.runUntil([&] { return frame->finished("UP1").has_value(); }, 120s);
        EXPECT_TRUE(user.acted()) << "the question was shown";
        return frame->finished("UP1");
    }

    testsupport::ScopedSampleDDVariant variant{"confirm_upload"};
    testsupport::SampleDDRegistry registry;
    testsupport::SimulatedFrameChannel link{clock};
    std::shared_ptr<frame::FdtFrame> frame = frame::FdtFrame::create();
    std::shared_ptr<platform::fdt::IDtm> dtm;
    platform::async::Asynchronizer watchdog;
};

TEST_F(MessageDuringUploadTest, OkLetsTheUploadGoOn) {
    bool topmost = false;
    bool modal = false;
    std::string prompt;
    std::vector<std::string> buttons;
    const auto result = upload([&](frmModalMessage& open) {
        topmost = open.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        modal = open.isModal() && open.isVisible();
        prompt = pageOf(open).Items().Item(1).Caption();
        for (std::int32_t i = 1; i <= pageOf(open).Buttons().Count(); ++i)
            buttons.push_back(buttonOf(open, i).Caption());
        pressOk(open);
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result) << "the upload went on after OK";
    EXPECT_TRUE(topmost);
    EXPECT_TRUE(modal);
    EXPECT_EQ(prompt, "Read the configuration from the device now?");
    EXPECT_EQ(buttons, (std::vector<std::string>{"OK", "Cancel Method"}));
}

TEST_F(MessageDuringUploadTest, CancelAbortsTheMethodAndWithItTheUpload) {
    const auto result = upload([](frmModalMessage& open) { buttonOf(open, 2).click(); });
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result) << "the aborted method left the upload refused";
}

} // namespace
