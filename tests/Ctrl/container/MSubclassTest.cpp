/*
 * Hooks clients onto single messages of Qt windows and checks who receives a mouse press, the
 * client or the window. Clients and windows write into one shared log, so a single sequence shows
 * both the receiver and the order. The attach functions keep their bookkeeping in properties on
 * the window, named after its handle, and the tests read these to check counts and slots. The
 * later tests nest windows by window class into a browser with frames and let one object hook and
 * unhook them together.
 */
#include "Ctrl/container/MSubclass.h"

#include "Ctrl/container/ISubclass.h"
#include "Ctrl/container/clsIESubclass.h"
#include "platform/com/ComError.h"
#include "platform/ui/WindowHandles.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/ComErrorMatchers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ctrltest {

namespace {

using ctrl::MSubclass::AttachMessage;
using ctrl::MSubclass::DetachMessage;
using ctrl::MSubclass::SubclassWindowProc;
using ctrl::MSubclass::WM_LBUTTONDOWN;
using ctrl::MSubclass::WM_RBUTTONDOWN;
using platform::ui::WindowHandles;
using ::testing::ElementsAre;

/// A client that logs the messages it gets and answers a fixed value.
class SpyClient : public ctrl::ISubclass {
public:
    // The log is held by reference and must outlive the client; a distinct answer per client shows
    // whose result comes back from a call.
    SpyClient(std::string name, std::vector<std::string>& log, std::int32_t answer)
        : m_name(std::move(name)), m_log(log), m_answer(answer) {}
    std::int32_t WindowProc(std::int32_t, std::int32_t iMsg, std::int32_t, std::int32_t) override {
        m_log.push_back(m_name + ":" + std::to_string(iMsg));
        return m_answer;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    std::int32_t m_answer;
};

/// A window that logs the mouse presses it handles itself.
class OwnWindow : public QWidget {
public:
    explicit OwnWindow(std::vector<std::string>& log, QWidget* parent = nullptr)
        : QWidget(parent), m_log(log) {}

protected:
    // The base handler is not called, because it would ignore the event and Qt would then offer it
    // to the parent. Among nested windows of this class one press would be logged more than once.
    void mousePressEvent(QMouseEvent* event) override {
        m_log.push_back(std::string("own:") +
                        (event->button() == Qt::RightButton ? "right" : "left"));
    }

private:
    std::vector<std::string>& m_log;
};

// Goes through QApplication::sendEvent, so event filters run before the widget's own handler. The
// result is true both when a client takes the press and when the window handles it; only the log
// tells these apart.
bool press(QWidget& window, Qt::MouseButton button) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(3, 4), window.mapToGlobal(QPointF(3, 4)),
                      button, button, Qt::NoModifier);
    return QApplication::sendEvent(&window, &event);
}

// A missing property also reads as 0, so a test that must tell "absent" from "zero" needs hasProp.
qint64 prop(const QWidget& window, const std::string& name) {
    return window.property(name.c_str()).toLongLong();
}
bool hasProp(const QWidget& window, const std::string& name) {
    return window.property(name.c_str()).isValid();
}

class MSubclassTest : public CtrlTest {
protected:
    // Members are built in this order: the log before the clients and window that refer to it, the
    // window before its handle, the handle before its text form h, which starts or ends the
    // property names.
    std::vector<std::string> log;
    SpyClient first{"first", log, 11};
    SpyClient second{"second", log, 22};
    OwnWindow window{log, host.get()};
    std::int32_t hwnd = WindowHandles::of(window);
    std::string h = std::to_string(hwnd);
};

TEST_F(MSubclassTest, ClientsTakeTheirMessageInAttachOrderAndTheWindowNeverSeesIt) {
    AttachMessage(first, hwnd, WM_RBUTTONDOWN);
    AttachMessage(second, hwnd, WM_RBUTTONDOWN);
    // Two counts are kept: "C" plus the handle for the whole window, and handle plus "#516C" for
    // this one message.
    EXPECT_EQ(prop(window, "C" + h), 2);
    EXPECT_EQ(prop(window, h + "#516C"), 2);
    EXPECT_TRUE(hasProp(window, h));

    EXPECT_TRUE(press(window, Qt::RightButton));
    EXPECT_THAT(log, ElementsAre("first:516", "second:516"));
    // Calling the procedure directly exposes the numeric answer, 22 from the second client and not
    // 11 from the first. It logs both clients again, hence the clear that follows.
    EXPECT_EQ(SubclassWindowProc(hwnd, WM_RBUTTONDOWN, 0, 0), 22) << "the last answer counts";

    log.clear();
    press(window, Qt::LeftButton);
    EXPECT_THAT(log, ElementsAre("own:left")) << "a message without clients is the window's";

    DetachMessage(first, hwnd, WM_RBUTTONDOWN);
    EXPECT_EQ(prop(window, h + "#516C"), 1);
    // The slot holds the client's address as a number. The cast to the interface comes first
    // because a base pointer need not equal the address of the whole object.
    EXPECT_EQ(prop(window, h + "#516#1"), static_cast<qint64>(reinterpret_cast<quintptr>(
                                              static_cast<ctrl::ISubclass*>(&second))));
    EXPECT_FALSE(hasProp(window, h + "#516#2"));
    EXPECT_EQ(prop(window, "C" + h), 1);
    log.clear();
    press(window, Qt::RightButton);
    EXPECT_THAT(log, ElementsAre("second:516")) << "the second client moved into slot 1";

    DetachMessage(second, hwnd, WM_RBUTTONDOWN);
    // The last detach removes the handle property and the window count, but the count for the
    // message stays behind as 0.
    EXPECT_FALSE(hasProp(window, h));
    EXPECT_FALSE(hasProp(window, "C" + h));
    EXPECT_TRUE(hasProp(window, h + "#516C"));
    EXPECT_EQ(prop(window, h + "#516C"), 0);
    log.clear();
    press(window, Qt::RightButton);
    EXPECT_THAT(log, ElementsAre("own:right")) << "unhooked: the window has its messages again";
}

TEST_F(MSubclassTest, AttachErrorsLeaveTheWindowAsItWas) {
    AttachMessage(first, hwnd, WM_RBUTTONDOWN);
    EXPECT_THAT([&] { AttachMessage(first, hwnd, WM_RBUTTONDOWN); },
                testsupport::throwsComError(static_cast<platform::com::HRESULT>(0x8004331A)));
    EXPECT_EQ(prop(window, "C" + h), 1);
    EXPECT_EQ(prop(window, h + "#516C"), 1);
    // Source and description are checked as well as the number, so the exception is caught by
    // hand; without ADD_FAILURE a call that throws nothing would pass.
    try {
        AttachMessage(second, 0, WM_RBUTTONDOWN);
        ADD_FAILURE() << "handle 0 names no window";
    } catch (const platform::com::ComError& error) {
        EXPECT_EQ(error.number(), static_cast<platform::com::HRESULT>(0x8004331B));
        EXPECT_EQ(error.source(), "TSYHKV_H__301Ctrl.WindowProc");
        EXPECT_EQ(error.description(), "Invalid window");
    }
    // Deleting the widget takes it out of the host's children, so it is not deleted twice; its old
    // handle must then be refused just as 0 is.
    auto* gone = new QWidget(host.get());
    const std::int32_t goneHandle = WindowHandles::of(*gone);
    delete gone;
    EXPECT_THAT([&] { AttachMessage(second, goneHandle, WM_RBUTTONDOWN); },
                testsupport::throwsComError(static_cast<platform::com::HRESULT>(0x8004331B)));

    // Two near misses: the wrong client for an attached message, and the right client for a
    // message it is not attached to.
    DetachMessage(second, hwnd, WM_RBUTTONDOWN);
    DetachMessage(first, hwnd, WM_LBUTTONDOWN);
    EXPECT_EQ(prop(window, "C" + h), 1) << "detaching what is not attached changes nothing";
    DetachMessage(first, hwnd, WM_RBUTTONDOWN);
}

/// A browser whose page has two frames, built with the window classes of the browser's windows.
class BrowserHooksTest : public MSubclassTest {
protected:
    QWidget* make(QWidget* parent, const char* windowClass) {
        auto* made = new OwnWindow(log, parent);
        WindowHandles::SetWindowClass(*made, windowClass);
        return made;
    }
    // Puts a view into the embedding window and a server window into the view, and returns the
    // innermost one. Its parentWidget() is therefore the view.
    QWidget* server(QWidget* embedding) {
        return make(make(embedding, ctrl::clsIESubclass::kViewClass),
                    ctrl::clsIESubclass::kServerClass);
    }

    // The hooks are declared after the panel and so destroyed before it, while the hooked windows
    // still exist.
    QWidget panel{host.get()};
    ctrl::clsIESubclass hooks;
};

TEST_F(BrowserHooksTest, EveryPageSurfaceSwallowsTheRightButtonAndTheViewsTheirCommands) {
    QWidget* page = server(make(&panel, ctrl::clsIESubclass::kEmbeddingClass));
    // Each frame repeats the chain of embedding, view and server inside the page's server window,
    // so the hooks have to search below the first match.
    QWidget* frames[] = {server(make(page, ctrl::clsIESubclass::kEmbeddingClass)),
                         server(make(page, ctrl::clsIESubclass::kEmbeddingClass))};
    EXPECT_TRUE(hooks.AttachBrowser(WindowHandles::of(panel), /*commands=*/true));
    for (QWidget* surface : {page, frames[0], frames[1]}) {
        const std::string handle = std::to_string(WindowHandles::of(*surface));
        for (const char* message : {"#516C", "#517C", "#518C"})
            EXPECT_EQ(prop(*surface, handle + message), 1) << message;
        const std::string view = std::to_string(WindowHandles::of(*surface->parentWidget()));
        EXPECT_EQ(prop(*surface->parentWidget(), view + "#273C"), 1);
        log.clear();
        EXPECT_TRUE(press(*surface, Qt::RightButton));
        EXPECT_TRUE(log.empty()) << "swallowed";
        press(*surface, Qt::LeftButton);
        EXPECT_THAT(log, ElementsAre("own:left"));
    }

    EXPECT_TRUE(hooks.DetachBrowser());
    log.clear();
    // The innermost windows must be released too, so the press goes to a frame and not to the
    // page.
    press(*frames[1], Qt::RightButton);
    EXPECT_THAT(log, ElementsAre("own:right"));
    EXPECT_FALSE(hooks.DetachBrowser()) << "nothing attached any more";
}

TEST_F(BrowserHooksTest, ABrowserWithoutAPageCannotBeHooked) {
    // An embedding window without view and server gives nothing to hook. The attach reports false
    // but still counts as attached, so the next detach returns true.
    make(&panel, ctrl::clsIESubclass::kEmbeddingClass);
    EXPECT_FALSE(hooks.DetachBrowser());
    EXPECT_FALSE(hooks.AttachBrowser(WindowHandles::of(panel), /*commands=*/false));
    EXPECT_TRUE(hooks.DetachBrowser()) << "attached all the same, with nothing to undo";
}

} // namespace

} // namespace ctrltest
