#pragma once

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/display/TSYDisplayStack.h"
#include "Ctrl/paramview/ctrlStdParam.h"
#include "Lib/database/CDDComponents.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/ui/QtEventPump.h"
#include "tests/support/qt/KeyInput.h"
#include "tests/support/qt/RecordingGuiContainer.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace paramviewtest {

/// What the parameter view's tests do with a view in a container: a host window with the
/// recording container and one parameter view in it, and the user's clicks and keys on its
/// pages. `Base` is the fixture that provides virtual time and the component set.
template <class Base> class ParamViewFixture : public Base {
protected:
    ParamViewFixture() {
        ctrl::PlinthCtlCompat::resetThreadState();
        ctrl::PlinthCtlCompat::SetDefaultLanguage("|en");
        host->resize(640, 480);
        host->show();
        container = testsupport::RecordingGuiContainer::create(*host);
        view = std::dynamic_pointer_cast<ctrl::ctrlStdParam>(
            container->addView(std::string(ctrl::ctrlStdParam::ProgID), "Param"));
        QApplication::setActiveWindow(host.get());
    }
    ~ParamViewFixture() override {
        container->SetComponentModel(nullptr);
        host.reset();
        settle();
        ctrl::PlinthCtlCompat::resetThreadState();
    }

    /// Runs pending Qt work (layouts, paints) and deletes what was let go meanwhile, as the
    /// event loop does when control returns to it.
    void settle() {
        this->dispatcher.runFor(std::chrono::milliseconds{0});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// Binds the container to `set` and starts the view on `menu` as the container does, for a
    /// user whose level lets him change the device's parameters.
    void start(const std::shared_ptr<platform::hart::IDDComponents>& set, const std::string& menu,
               bool online) {
        set->DDWorkerDB()->WriteValue(
            platform::hart::DDObjectRef("__TSY__FDTUserLevel",
                                        platform::hart::DDObjectKind::Variable),
            platform::com::Variant(std::int32_t{3}));
        container->SetComponentModel(set);
        view->SetIsOnline(online);
        view->SetStartMenu(menu);
        view->RefreshAllData();
        settle();
    }

    ctrl::TSYDisplayStack& stack() const { return view->stack(); }
    ctrl::DisplayContainer& page(std::int32_t number) const { return stack().Page(number); }
    ctrl::DisplayContainer& top() const { return page(stack().PageCount()); }
    /// The item of the top page whose key begins with `name` + "^I".
    ctrl::DisplayItem& item(const std::string& name) const {
        for (ctrl::DisplayItem* each : top().Items().items())
            if (each->Name().starts_with(name + "^I"))
                return *each;
        throw std::runtime_error("no item of " + name + " on page " + top().Name());
    }
    ctrl::DisplayItemPart& parameter(const std::string& name) const {
        return dynamic_cast<ctrl::DisplayItemPart&>(item(name));
    }
    std::vector<std::string> keys(std::int32_t number) const {
        std::vector<std::string> found;
        for (const ctrl::DisplayItem* each : page(number).Items().items())
            found.push_back(each->Name());
        return found;
    }

    /// A click on an action item.
    void click(const std::string& name) {
        item(name).template findChild<QPushButton*>()->click();
        settle();
    }
    /// The user puts the focus on a parameter, types `text` and presses `key` there.
    void edit(const std::string& name, const QString& text, int key = Qt::Key_Return) {
        ctrl::DisplayItemPart& target = parameter(name);
        target.SetFocus();
        settle();
        QWidget& editor = *target.ValueItem().editor();
        testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
        testsupport::typeText(editor, text);
        if (key != 0)
            testsupport::pressKey(editor, key);
        settle();
    }
    void press(int key) {
        QWidget* focus = QApplication::focusWidget();
        testsupport::pressKey(focus ? *focus : *host, key);
        settle();
    }

    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    std::shared_ptr<testsupport::RecordingGuiContainer> container;
    std::shared_ptr<ctrl::ctrlStdParam> view;

private:
    platform::ui::QtEventPump m_pump{this->dispatcher};
};

} // namespace paramviewtest
