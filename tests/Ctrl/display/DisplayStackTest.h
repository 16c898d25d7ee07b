#pragma once

#include "Ctrl/display/TSYDisplayStack.h"
#include "Ctrl/display/TSYDisplayStackEvents.h"
#include "platform/ui/Controls.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/qt/KeyInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ctrltest {

/// Keeps the stack's events as texts ("PageClose(2)"); a test gives behaviour to the few events
/// it answers.
class RecordingStackSink : public ctrl::TSYDisplayStackEvents {
public:
    std::vector<std::string> events;
    std::function<void(std::int32_t page, bool& cancel)> onPageClose;
    std::function<void(std::int32_t page, std::int16_t& key)> onKeyDown;
    std::function<void(std::int32_t page, std::int32_t item)> onActionClick;
    std::function<void(std::int32_t page, std::int32_t item)> onLayout;

    void ActionClick(std::int32_t page, std::int32_t item) override {
        log("ActionClick", {page, item});
        if (onActionClick)
            onActionClick(page, item);
    }
    void ActionLayout(std::int32_t page, std::int32_t item) override {
        log("ActionLayout", {page, item});
        if (onLayout)
            onLayout(page, item);
    }
    void ButtonClick(std::int32_t page, std::int32_t button) override {
        log("ButtonClick", {page, button});
    }
    void ItemGotFocus(std::int32_t& page, std::int32_t& item) override {
        log("ItemGotFocus", {page, item});
    }
    void ItemKeyUp(std::int32_t page, std::int32_t& item, std::int32_t key,
                   std::int32_t shift) override {
        log("ItemKeyUp", {page, item, key, shift});
    }
    void ItemLostFocus(std::int32_t page, std::int32_t item) override {
        log("ItemLostFocus", {page, item});
    }
    void ItemMenuClick(std::int32_t page, std::int32_t item, std::int32_t entry) override {
        log("ItemMenuClick", {page, item, entry});
    }
    void KeyDown(std::int32_t page, std::int16_t& key, std::int16_t& shift) override {
        log("KeyDown", {page, key, shift});
        if (onKeyDown)
            onKeyDown(page, key);
    }
    void PageActivate(std::int32_t page) override { log("PageActivate", {page}); }
    void PageClose(std::int32_t page, bool& cancel) override {
        log("PageClose", {page});
        if (onPageClose)
            onPageClose(page, cancel);
    }
    void ParameterChange(std::int32_t page, std::int32_t item) override {
        log("ParameterChange", {page, item});
    }
    void ParameterClick(std::int32_t page, std::int32_t item) override {
        log("ParameterClick", {page, item});
    }
    void ParameterIcon2Click(std::int32_t page, std::int32_t item) override {
        log("ParameterIcon2Click", {page, item});
    }
    void ParameterLayout(std::int32_t page, std::int32_t item) override {
        log("ParameterLayout", {page, item});
        if (onLayout)
            onLayout(page, item);
    }

    /// The events recorded since the last call, which starts a new record.
    std::vector<std::string> take() { return std::exchange(events, {}); }

private:
    void log(const char* name, std::initializer_list<std::int32_t> arguments) {
        std::string text = std::string(name) + "(";
        for (const std::int32_t argument : arguments)
            text += (text.back() == '(' ? "" : ",") + std::to_string(argument);
        events.push_back(text + ")");
    }
};

/// A display stack created by its ProgID as the view's "StackObj", 600 x 400 pixels, in a host
/// window that has the keyboard focus, with a recording listener.
class DisplayStackTest : public CtrlTest {
protected:
    DisplayStackTest() {
        extender.Move(0, 0, 600, 400);
        extender.SetVisible(true);
        stack->setSink(sink);
        QApplication::setActiveWindow(host.get());
        settle();
    }

    /// Runs pending Qt work and deletes what was let go meanwhile (closed pages, removed items),
    /// as the event loop does when control returns to it.
    void settleAndDelete() {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// A key pressed and let go in `target`, as the keyboard sends it.
    static void press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {}) {
        testsupport::pressKey(target, key, modifiers, text);
    }

    /// `text` typed into `target` one key at a time.
    static void type(QWidget& target, const QString& text) { testsupport::typeText(target, text); }

    platform::ui::Controls controls{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender& extender = controls.Add(ctrl::TSYDisplayStack::ProgID, "StackObj");
    std::shared_ptr<ctrl::TSYDisplayStack> stack =
        std::dynamic_pointer_cast<ctrl::TSYDisplayStack>(extender.Object());
    std::shared_ptr<RecordingStackSink> sink = std::make_shared<RecordingStackSink>();
};

} // namespace ctrltest
