#include "platform/ui/QtEventPump.h"

#include "platform/async/Asynchronizer.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/QtMessageBox.h"
#include "platform/win/MessageBox.h"
#include "tests/support/qt/QtVirtualTimeTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using platform::async::Asynchronizer;
using platform::com::Variant;

namespace {

class QtEventPumpTest : public testsupport::QtVirtualTimeTest {
protected:
    /// Queues `work` as a Qt event: it runs only when Qt's events are processed.
    template <class Work> void postToQt(Work work) {
        QMetaObject::invokeMethod(host.get(), work, Qt::QueuedConnection);
    }
};

TEST_F(QtEventPumpTest, SynchronousWaitsAndLoopTurnsProcessQtEvents) {
    std::vector<int> levels;
    postToQt([&] { levels.push_back(dispatcher.ModalLevel()); });
    dispatcher.DispatchStep();
    postToQt([&] { levels.push_back(dispatcher.ModalLevel()); });
    runFor(10ms);
    EXPECT_EQ(levels, (std::vector<int>{1, 0}));
}

TEST_F(QtEventPumpTest, QtsOwnLoopDeliversSignalsAndTimersThatAreDue) {
    Asynchronizer async;
    QEventLoop loop;
    std::vector<int> seen;
    async.setHandlers([&] { seen.push_back(0); },
                      [&](const Variant& value) {
                          seen.push_back(value.toInt32());
                          if (seen.size() == 2)
                              loop.quit();
                      });
    async.Start(100);
    async.Signal(1);
    clock.advance(100ms); // the timer is due, on the clock the dispatcher goes by
    async.Signal(2);
    QTimer::singleShot(5000, &loop, [&] { loop.exit(1); }); // a safety net, never reached
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
}

TEST_F(QtEventPumpTest, ATurnDeliversWorkOnlyOnceAndInOrder) {
    // Qt's loop, run inside a dispatcher turn, leaves the dispatcher's work to that turn: what a
    // handler queues there waits for the next turn, however Qt's timers fall.
    Asynchronizer async;
    std::vector<int> seen;
    async.setHandlers(nullptr, [&](const Variant& value) {
        seen.push_back(value.toInt32());
        if (value.toInt32() < 3)
            async.Signal(value.toInt32() + 1);
    });
    async.Signal(1);
    for (int step = 1; step <= 3; ++step) {
        dispatcher.DispatchStep();
        EXPECT_EQ(seen.size(), std::size_t(step));
    }
}

TEST_F(QtEventPumpTest, AModalDialogWaitsInTheDispatcherLoop) {
    QDialog dialog(host.get());
    Asynchronizer closer;
    int levelWhileOpen = -1;
    closer.setHandlers(
        [&] {
            levelWhileOpen = dispatcher.ModalLevel();
            dialog.done(7);
        },
        nullptr);
    closer.Start(500);
    const auto before = clock.now();
    EXPECT_EQ(platform::ui::runModal(dialog), 7);
    EXPECT_EQ(levelWhileOpen, 0);
    EXPECT_EQ(clock.now() - before, 500ms);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(QtEventPumpTest, WaitingModalDialogsAreListedAndAnnounced) {
    QDialog outer(host.get());
    QDialog inner(host.get());
    std::vector<std::vector<QDialog*>> listed; // what runningModals() said at each announcement
    Asynchronizer user;
    const auto previous = platform::ui::observeModals([&](QDialog& shown) {
        EXPECT_TRUE(shown.isVisible());
        listed.push_back(platform::ui::runningModals());
        user.Signal(&shown == &outer ? 1 : 2);
    });
    user.setHandlers(nullptr, [&](const Variant& which) {
        if (which.toInt32() == 1)
            EXPECT_EQ(platform::ui::runModal(inner), 5) << "runs inside the outer dialog's wait";
        else
            inner.done(5);
        if (which.toInt32() == 1)
            outer.done(6);
    });
    EXPECT_EQ(platform::ui::runModal(outer), 6);
    EXPECT_EQ(listed, (std::vector<std::vector<QDialog*>>{{&outer}, {&outer, &inner}}));
    EXPECT_TRUE(platform::ui::runningModals().empty());
    platform::ui::observeModals(previous);
}

TEST_F(QtEventPumpTest, MessageBoxesAnswerTheButtonChosen) {
    namespace win = platform::win;
    const platform::ui::QtMessageBox boxes;
    const struct {
        int style;
        QMessageBox::StandardButton pressed; // NoButton: the box is closed
        int answer;
    } cases[] = {
        {win::MB_OK | win::MB_ICONERROR, QMessageBox::Ok, win::IDOK},
        {win::MB_YESNO, QMessageBox::No, win::IDNO},
        {win::MB_OKCANCEL, QMessageBox::NoButton, win::IDCANCEL},
        {win::MB_OK, QMessageBox::NoButton, win::IDOK},
        {win::MB_ABORTRETRYIGNORE | win::MB_DEFBUTTON2, QMessageBox::NoButton, win::IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        Asynchronizer user;
        QString shownText;
        user.setHandlers(nullptr, [&](const Variant&) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                    shownText = box->text();
                    if (c.pressed == QMessageBox::NoButton)
                        box->reject();
                    else
                        box->button(c.pressed)->click();
                }
        });
        user.Signal(0);
        EXPECT_EQ(win::MessageBox::show("Title", "Failed to open: x", c.style), c.answer);
        EXPECT_EQ(shownText, "Failed to open: x");
    }
}

} // namespace
