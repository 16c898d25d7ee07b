// The parameter view as the frame opens it: the DTM's own control for a function, with its
// user-interface container hosting the views, on the sample DD and the simulated device. What
// the user reads is taken from the widgets of the pages, not from pixels.
#include "Ctrl/paramview/ctrlStdParam.h"

#include "Ctrl/ActiveCtrlHolder.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/ctrlGUIContainer.h"
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/display/TSYDisplayStack.h"
#include "Ctrl/message/clsMsgBox.h"
#include "Ctrl/message/frmModalMessage.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Lib/common/modDDPrintF.h"
#include "frame/DtmInstance.h"
#include "frame/ParameterDocument.h"
#include "frame/UserInterfaceWindow.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/ui/Control.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/QtEventPump.h"
#include "tests/support/FrameDtmTest.h"
#include "tests/support/qt/DialogWatchdog.h"
#include "tests/support/qt/KeyInput.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::com::Variant;
using testing::ElementsAre;
using testing::IsSupersetOf;

/// One row of a page as the user reads it: label, value and unit of a parameter, the caption of
/// an action.
struct Row {
    std::string label;
    std::string value;
    std::string unit;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.label << " | " << row.value << " | " << row.unit << "}";
}

/// How the user answers a question of the DTM.
enum class Answer { Ok, CancelButton, EscapeKey, TitleBar };

const char* nameOf(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return "OK";
    case Answer::CancelButton:
        return "Cancel";
    case Answer::EscapeKey:
        return "Escape";
    case Answer::TitleBar:
        return "title bar";
    }
    return "?";
}

/// Answers every question of the DTM as `how` says while it lives, and keeps their texts. Escape
/// goes down in the question's window, which closes on it; the key comes up where the focus is
/// then, as a keyboard lets it go: release() lets it go there.
class QuestionUser {
public:
    explicit QuestionUser(Answer how)
        : m_how(how), m_before(platform::ui::observeModals([this](QDialog& dialog) {
              QTimer::singleShot(0, &dialog, [this, &dialog] { answer(dialog); });
          })) {}
    ~QuestionUser() { platform::ui::observeModals(m_before); }
    QuestionUser(const QuestionUser&) = delete;
    QuestionUser& operator=(const QuestionUser&) = delete;

    /// The key that closed the last question comes up in `target`.
    void release(QWidget& target) {
        if (!std::exchange(m_escapeDown, false))
            return;
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&target, &up);
    }

    std::vector<std::string> questions;

private:
    void answer(QDialog& dialog) {
        auto* message = dynamic_cast<ctrl::frmModalMessage*>(&dialog);
        if (!message || !message->messageBox() || !message->messageBox()->page()) {
            dialog.reject();
            return;
        }
        ctrl::DisplayContainer& page = *message->messageBox()->page();
        questions.push_back(page.Items().Item(1).Caption());
        switch (m_how) {
        case Answer::Ok:
            page.Buttons().Item(1).click();
            return;
        case Answer::CancelButton:
            page.Buttons().Item(2).click();
            return;
        case Answer::EscapeKey: {
            m_escapeDown = true;
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&page.Buttons().Item(1), &down);
            return;
        }
        case Answer::TitleBar:
            dialog.close();
            return;
        }
    }

    Answer m_how;
    std::function<void(QDialog&)> m_before;
    bool m_escapeDown = false;
};

const std::string kLoopManual = "Loop should be removed from automatic control";
const std::string kLoopAuto = "Loop may be returned to automatic control";

class ParamViewInContainerTest : public testsupport::FrameDtmTest {
protected:
    ParamViewInContainerTest() { ctrl::PlinthCtlCompat::resetThreadState(); }
    ~ParamViewInContainerTest() override {
        window.reset();
        dtm.finish(0);
        ctrl::PlinthCtlCompat::resetThreadState();
    }

    /// Opens the user interface of `functionId` in a window, as `fdtframe open` does: the DTM
    /// connects to the device first for an online function.
    void open(std::int32_t functionId, bool online) {
        ASSERT_TRUE(dtm.open(online ? line.communication() : nullptr)) << err.str();
        if (online) {
            ASSERT_TRUE(dtm.connect()) << err.str();
        }
        window.emplace(frameSide, dtm.dtm());
        std::string problem;
        ASSERT_TRUE(window->open(functionId, problem)) << problem;
        ASSERT_TRUE(window->waitForFirstRefresh(30s));
        settle();
    }

    /// Lets the GUI bridge's refresh and Qt's layouts run for `span` of virtual time.
    void settle(std::chrono::milliseconds span = 0ms) {
        runFor(span);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ctrl::ctrlGUIContainer& container() const {
        return dynamic_cast<ctrl::ctrlGUIContainer&>(*window->control());
    }
    /// The parameter view whose page 1 shows `menu`.
    ctrl::ctrlStdParam& view(const std::string& menu) const {
        for (QWidget* each : window->window().findChildren<QWidget*>())
            if (const auto found = std::dynamic_pointer_cast<ctrl::ctrlStdParam>(
                    platform::ui::Control::ofWindow(each));
                found && found->stack().PageCount() > 0 && found->stack().Page(1).Name() == menu)
                return *found;
        throw std::runtime_error("no parameter view shows " + menu);
    }
    static ctrl::DisplayContainer& top(const ctrl::ctrlStdParam& view) {
        return view.stack().Page(view.stack().PageCount());
    }
    static ctrl::DisplayItem& item(const ctrl::ctrlStdParam& view, const std::string& name) {
        for (ctrl::DisplayItem* each : top(view).Items().items())
            if (each->Name().starts_with(name + "^I"))
                return *each;
        throw std::runtime_error("no item of " + name + " on page " + top(view).Name());
    }
    static ctrl::DisplayItemPart& part(const ctrl::ctrlStdParam& view, const std::string& name) {
        return dynamic_cast<ctrl::DisplayItemPart&>(item(view, name));
    }
    void click(const ctrl::ctrlStdParam& view, const std::string& name) {
        item(view, name).findChild<QPushButton*>()->click();
        settle();
    }
    /// The user puts the focus on the parameter `name`, types `text` over its value and presses
    /// Enter.
    void enter(const ctrl::ctrlStdParam& view, const std::string& name, const QString& text) {
        QApplication::setActiveWindow(&window->window());
        auto& target = dynamic_cast<ctrl::DisplayItemPart&>(item(view, name));
        target.SetFocus();
        settle();
        QWidget& editor = *target.ValueItem().editor();
        testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
        testsupport::typeText(editor, text);
        testsupport::pressKey(editor, Qt::Key_Return);
        settle();
    }
    /// The variable `name` as the data set the container works on holds it.
    platform::hart::DDVariable stored(const std::string& name) const {
        const auto set = container().GetComponentModel(false);
        if (!set)
            throw std::runtime_error("the container holds its data set locked");
        const auto entry = set->DDWorkerDB()->ReadObject(
            platform::hart::DDObjectRef(name, platform::hart::DDObjectKind::Variable));
        if (!entry)
            throw std::runtime_error("no variable " + name + " in the data set");
        return entry->MakeVariable();
    }

    /// What the top page of `view` shows, row by row, of the items that are shown.
    static std::vector<Row> rows(const ctrl::ctrlStdParam& view) {
        std::vector<Row> shown;
        for (const ctrl::DisplayItem* each : top(view).Items().items()) {
            if (!each->isVisibleTo(&top(view)))
                continue;
            if (const auto* part = dynamic_cast<const ctrl::DisplayItemPart*>(each))
                shown.push_back({part->Caption(), part->ValueText(), part->ValueItem().UnitText()});
            else
                shown.push_back({each->Caption(), "", ""});
        }
        return shown;
    }

    /// Walks every page the user reaches from the top page of `view` (sub-menus and edit
    /// displays, not methods) and calls `visit` with each page's name and each of its shown
    /// parameter items; the stack is left as it was.
    void walk(ctrl::ctrlStdParam& view,
              const std::function<void(const std::string&, const ctrl::DisplayItemPart&)>& visit) {
        const std::int32_t depth = view.stack().PageCount();
        ctrl::DisplayContainer& page = top(view);
        std::vector<std::string> actions;
        for (const ctrl::DisplayItem* each : page.Items().items()) {
            if (!each->isVisibleTo(&page))
                continue;
            if (const auto* part = dynamic_cast<const ctrl::DisplayItemPart*>(each)) {
                visit(page.Name(), *part);
                continue;
            }
            const auto entry = ctrl::EntryTag::copyOf(each->Tag());
            const auto kind =
                entry ? entry->ObjectDefinition().Kind() : platform::hart::DDObjectKind::Unset;
            if (kind == platform::hart::DDObjectKind::Menu ||
                kind == platform::hart::DDObjectKind::EditDisplay)
                actions.push_back(entry->ObjectDefinition().Name());
        }
        for (const std::string& action : actions) {
            click(view, action);
            if (view.stack().PageCount() > depth)
                walk(view, visit);
            view.stack().Cut(depth);
            settle();
        }
    }

    std::optional<frame::UserInterfaceWindow> window;
    frame::DtmInstance dtm{frameSide, err, "open: "};

private:
    platform::ui::QtEventPump m_pump{dispatcher};
    testsupport::DialogWatchdog m_dialogWatchdog;
};

TEST_F(ParamViewInContainerTest, OnlineParameterisationShowsTheDevicesValues) {
    line.device().setPressure(312.5);
    open(64, /*online=*/true);
    ctrl::ctrlStdParam& param = view("root_menu");
    EXPECT_THAT(rows(param), ElementsAre(Row{"Process variables", "", ""},
                                         Row{"Diagnostics and service", "", ""},
                                         Row{"Basic setup", "", ""}, Row{"Detailed setup", "", ""},
                                         Row{"Review", "", ""}, Row{"Refresh Dataset", "", ""}));

    click(param, "process_variables_menu");
    ASSERT_EQ(param.stack().PageCount(), 2);
    // The item whose action ran has the user's attention in the container.
    const auto clicked =
        std::dynamic_pointer_cast<ctrl::ActiveControlRef>(container().ActiveCtrl());
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->control(), &param.stack().Page(1).Items().Item(1));
    // The GUI bridge's refresh reads from the device what the new page shows.
    settle(5s);
    EXPECT_THAT(
        rows(param),
        IsSupersetOf({Row{"Pressure", "312.500", "kPa"}, Row{"Percent of range", "31.25", "%"},
                      Row{"Loop current", "9.000", "mA"}, Row{"Sensor temperature", "23.50", "°C"},
                      Row{"Electronics temperature", "31.00", "°C"}}));
    testsupport::renderWidget(window->window(), "paramview-container-open-64");

    param.stack().Cut(1);
    settle();
    click(param, "basic_setup_menu");
    settle(5s);
    EXPECT_THAT(rows(param),
                ElementsAre(Row{"Identification", "", ""}, Row{"Pressure unit", "kPa", ""},
                            Row{"Range values", "", ""}, Row{"Damping", "0.4", "s"},
                            Row{"Transfer function", "Linear", ""}));

    // An edit: the item has the container's attention while it runs, and none once it ended.
    QApplication::setActiveWindow(&window->window());
    auto& damping = dynamic_cast<ctrl::DisplayItemPart&>(item(param, "pv_damping"));
    damping.SetFocus();
    settle();
    const auto edited = std::dynamic_pointer_cast<ctrl::ActiveControlRef>(container().ActiveCtrl());
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->control(), &damping);
    param.StopCurrentEditing();
    EXPECT_EQ(container().ActiveCtrl(), nullptr);
}

TEST_F(ParamViewInContainerTest, OfflineParameterisationShowsTheDataSet) {
    open(1, /*online=*/false);
    EXPECT_THAT(
        rows(view("__TSY__connection_menu")),
        IsSupersetOf({Row{"Tag", "PT-101", ""}, Row{"Dynamic Parameter Refresh", "after 5 sec", ""},
                      Row{"Static Parameter Refresh", "after 5 min", ""}}));
    ctrl::ctrlStdParam& param = view("offline_root_menu");
    EXPECT_THAT(rows(param), ElementsAre(Row{"Basic setup", "", ""}, Row{"Detailed setup", "", ""},
                                         Row{"Security", "", ""}, Row{"Review", "", ""}));
    click(param, "basic_setup_menu");
    EXPECT_THAT(rows(param),
                IsSupersetOf({Row{"Pressure unit", "kPa", ""}, Row{"Damping", "0.4", "s"}}));
    testsupport::renderWidget(window->window(), "paramview-container-open-1");
}

TEST_F(ParamViewInContainerTest, OnlineEnterWritesTheEditedValueAndShowsTheDevicesAnswer) {
    frameSide->settings().user.level = "maintenance"; // a user who may change the device
    open(64, /*online=*/true);
    ctrl::ctrlStdParam& param = view("root_menu");
    click(param, "basic_setup_menu");
    settle(5s);
    line.device().clearLog();

    // The damping's post-edit action rounds the entry to a tenth of a second; the rounded value
    // is what the device is sent, and what it answers.
    enter(param, "pv_damping", "2.47");
    EXPECT_EQ(line.device().requestCount(34), 1);
    EXPECT_FLOAT_EQ(line.device().state().damping, 2.5f);
    settle(5s);
    EXPECT_THAT(rows(param), testing::Contains(Row{"Damping", "2.5", "s"}));
    EXPECT_DOUBLE_EQ(stored("pv_damping").Value().toDouble(), 2.5);
    EXPECT_FALSE(stored("pv_damping").ToBeWritten());
    constexpr std::int32_t kChangedByTheUser = 0x4;
    EXPECT_EQ(dynamic_cast<ctrl::DisplayItemPart&>(item(param, "pv_damping")).ParamState() &
                  kChangedByTheUser,
              0);
}

/// The device's clock sends its time of day as an unsigned count of 1/32 ms. From 18:38:28.48 on
/// that count no longer fits a signed 32-bit integer; the data set holds it as the count it is
/// and the expert page shows the time.
TEST_F(ParamViewInContainerTest, TheDevicesClockShowsItsTimeOfDayLateInTheEvening) {
    open(64, /*online=*/true);
    container().GetComponentModel(false)->DDWorkerDB()->WriteValue(
        platform::hart::DDObjectRef("TSYsingleStorage_expert_view",
                                    platform::hart::DDObjectKind::Variable),
        Variant(std::int32_t{1}));
    ctrl::ctrlStdParam& param = view("root_menu");
    click(param, "detailed_setup_menu");
    auto& device = line.device().state();
    device.rtcTimeOfDay = 18h + 38min + 29s;
    device.rtcSetAt = line.device().now();
    click(param, "expert_menu");
    settle(5s);

    const Variant count = stored("rtc_time_of_day").Value();
    EXPECT_EQ(count.vt(), platform::com::VT_I8);
    EXPECT_GE(count.toInt64(), 2147488000); // 18:38:29
    EXPECT_LT(count.toInt64(), 2147488000 + 10 * 32000);
    const auto shown = rows(param);
    const auto time = std::find_if(shown.begin(), shown.end(),
                                   [](const Row& row) { return row.label == "Device time"; });
    ASSERT_NE(time, shown.end());
    EXPECT_EQ(time->value.substr(0, 6), "18:38:");
    EXPECT_EQ(time->value, lib::VariableDisplayText(stored("rtc_time_of_day")));
}

TEST_F(ParamViewInContainerTest, AnObserverSeesTheValuesButEnterChangesNothing) {
    frameSide->settings().user.level = "observer";
    open(64, /*online=*/true);
    ctrl::ctrlStdParam& param = view("root_menu");
    click(param, "basic_setup_menu");
    settle(5s);
    line.device().clearLog();

    enter(param, "pv_damping", "2.5");
    EXPECT_TRUE(dynamic_cast<ctrl::DisplayItemPart&>(item(param, "pv_damping")).ParamState() &
                ctrl::DisplayItemPart::kReadOnly);
    EXPECT_EQ(line.device().requestCount(34), 0);
    EXPECT_FLOAT_EQ(line.device().state().damping, 0.4f);
    EXPECT_THAT(rows(param), testing::Contains(Row{"Damping", "0.4", "s"}));
}

TEST_F(ParamViewInContainerTest, OfflineEnterStoresTheEditedValueWithoutAWrite) {
    // With the device connected: the offline data set keeps its edits all the same.
    open(1, /*online=*/true);
    ctrl::ctrlStdParam& param = view("offline_root_menu");
    click(param, "basic_setup_menu");
    line.device().clearLog();
    enter(param, "pv_damping", "2.5");
    settle(5s);
    EXPECT_THAT(rows(param), testing::Contains(Row{"Damping", "2.5", "s"}));
    EXPECT_DOUBLE_EQ(stored("pv_damping").Value().toDouble(), 2.5);
    EXPECT_TRUE(stored("pv_damping").ToBeWritten()) << "kept for a download";
    EXPECT_EQ(line.device().requestCount(34), 0);
    EXPECT_FLOAT_EQ(line.device().state().damping, 0.4f);
}

/// A new instance holds the DD's default of every variable that has one: every page of the
/// offline parameters shows it, and the instance's parameter document gives it.
TEST_F(ParamViewInContainerTest, ANewInstanceShowsTheDDsDefaultsOnEveryPageAndInItsDocument) {
    open(1, /*online=*/false);
    // The expert page is there in the expert view only. The data set is let go of at once: the
    // container refuses its views while a caller holds it.
    container().GetComponentModel(false)->DDWorkerDB()->WriteValue(
        platform::hart::DDObjectRef("TSYsingleStorage_expert_view",
                                    platform::hart::DDObjectKind::Variable),
        Variant(std::int32_t{1}));
    // The DD's questions on the way (an edit display may ask before it opens) are answered OK.
    const QuestionUser user(Answer::Ok);
    // A write-only password has no value to show.
    const auto hasDefault = [](const platform::hart::DDVariable& variable) {
        return !variable.DefaultValue().isEmpty() &&
               variable.TypeInfo().TypeCode() != platform::hart::ddvTPassword;
    };
    // An empty text, a bit enumeration without a bit set, and a time or a duration of 0 (none
    // set) show as an empty field.
    const auto showsEmpty = [](const platform::hart::DDVariable& variable) {
        const Variant& value = variable.DefaultValue();
        const auto type = variable.TypeInfo().TypeCode();
        return (value.isText() && value.toString().empty()) ||
               ((type == platform::hart::ddvTBitEnumerated || type == platform::hart::ddvTTime ||
                 type == platform::hart::ddvTDuration) &&
                value.toInt32() == 0);
    };

    std::map<std::string, std::vector<std::string>> withoutValue;    // page: variables
    std::map<std::string, std::vector<std::string>> flagged;         // page: variables
    std::map<std::string, std::map<std::string, std::string>> shown; // page: label: value
    ctrl::ctrlStdParam& param = view("offline_root_menu");
    walk(param, [&](const std::string& page, const ctrl::DisplayItemPart& item) {
        const std::string name = item.Name().substr(0, item.Name().find("^I"));
        shown[page][item.Caption()] = item.ValueText();
        const platform::hart::DDVariable variable = stored(name);
        if (!hasDefault(variable))
            return;
        if (!variable.Available() || (item.ValueText().empty() && !showsEmpty(variable)))
            withoutValue[page].push_back(name);
        // The DD's own default is no value out of range.
        if (item.ParamState() & ctrl::DisplayItemPart::kRangeFailed)
            flagged[page].push_back(name);
    });
    EXPECT_THAT(withoutValue, testing::IsEmpty());
    EXPECT_THAT(flagged, testing::IsEmpty());
    for (const char* page :
         {"basic_setup_menu", "sensor_menu", "signal_condition_menu", "output_menu", "display_menu",
          "hart_output_menu", "device_info_menu", "expert_menu", "review_menu"})
        EXPECT_TRUE(shown.contains(page)) << page << " was not reached";
    EXPECT_THAT(
        shown["sensor_menu"],
        IsSupersetOf({std::pair<const std::string, std::string>{"Upper sensor limit", "2000.000"},
                      {"Lower sensor limit", "-100.000"},
                      {"Minimum span", "20.000"}}));
    EXPECT_THAT(
        shown["review_menu"],
        IsSupersetOf({std::pair<const std::string, std::string>{"Transfer function", "Linear"},
                      {"Device ID", "0"}}));

    // The parameter document gives every exported variable that has a default, those the DD
    // marks invalid while scaling is off included. Writing it reads the data set and changes
    // nothing in it: the next document is the same.
    const frame::ParameterDocument document = dtm.parameters();
    const auto lines = [](const frame::ParameterDocument& written) {
        std::vector<std::string> all;
        for (const auto& variable : written.variables())
            all.push_back(variable.line());
        return all;
    };
    EXPECT_EQ(lines(dtm.parameters()), lines(document));
    const auto set = container().GetComponentModel(false);
    ASSERT_TRUE(set);
    const auto kernel = set->DDKernelExtension();
    const auto exported = kernel->GetMenu(platform::hart::DDObjectRef(
        "__TSY__ExportedVariables", platform::hart::DDObjectKind::Menu));
    ASSERT_TRUE(exported);
    std::vector<std::string> missing;
    for (const auto& menuItem : exported->Items()) {
        if (menuItem.Reference().Kind() != platform::hart::DDObjectKind::Variable)
            continue;
        const auto variable = kernel->GetVariable(menuItem.Reference());
        if (variable && hasDefault(*variable) && !document.find(menuItem.Reference().Name()))
            missing.push_back(menuItem.Reference().Name());
    }
    EXPECT_THAT(missing, testing::IsEmpty());
}

/// A value the DD's check refuses is refused once for the edit that entered it: the message does
/// not come back when the user leaves the item or closes the window.
TEST_F(ParamViewInContainerTest, ARefusedEntryIsRefusedOnce) {
    frameSide->settings().user.level = "maintenance";
    QuestionUser user(Answer::Ok);
    const auto& messages = user.questions;
    open(64, /*online=*/true);
    ctrl::ctrlStdParam& param = view("root_menu");
    click(param, "detailed_setup_menu");
    click(param, "hart_output_menu");
    settle(5s);
    line.device().clearLog();

    enter(param, "country_code", "de");
    settle(5s);
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_THAT(messages[0], testing::HasSubstr("Country code must be two capital letters"));
    EXPECT_EQ(line.device().requestCount(513), 0);

    // Leaving the item brings no second refusal.
    param.StopCurrentEditing();
    settle();
    EXPECT_EQ(messages.size(), 1U) << testing::PrintToString(messages);
    EXPECT_EQ(line.device().requestCount(513), 0);

    // A new value the user types is sent as the item is left, and closing sends nothing more.
    QApplication::setActiveWindow(&window->window());
    auto& code = dynamic_cast<ctrl::DisplayItemPart&>(item(param, "country_code"));
    code.SetFocus();
    settle();
    QWidget& editor = *code.ValueItem().editor();
    testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
    testsupport::typeText(editor, "AT");
    param.StopCurrentEditing();
    settle(5s);
    EXPECT_EQ(line.device().requestCount(513), 1);
    EXPECT_EQ(line.device().state().countryCode, "AT");
    window->close();
    settle();
    EXPECT_EQ(messages.size(), 1U) << testing::PrintToString(messages);
    EXPECT_EQ(line.device().requestCount(513), 1);
}

/// Cancel, Escape or the title bar at the question before an edit declines the edit, online and
/// offline: nothing is stored or sent, the field shows what the data set holds, no question
/// follows and the page stays. Typing asks nothing; Enter asks again, and declined again it
/// stores and sends nothing either.
class DeclinedEditTest : public ParamViewInContainerTest,
                         public testing::WithParamInterface<bool> {};

TEST_P(DeclinedEditTest, CancelEscapeOrTheTitleBarAtTheQuestionEndTheEdit) {
    const bool online = GetParam();
    frameSide->settings().user.level = "maintenance";
    open(online ? 64 : 1, online);
    ctrl::ctrlStdParam& param = view(online ? "root_menu" : "offline_root_menu");
    click(param, "detailed_setup_menu");
    click(param, "signal_condition_menu");
    settle(5s);
    const double before = stored("upper_range_value").Value().toDouble();
    const std::string shown = part(param, "upper_range_value").ValueText();
    ASSERT_FALSE(shown.empty());
    line.device().clearLog();
    QApplication::setActiveWindow(&window->window());

    for (const Answer answer : {Answer::CancelButton, Answer::EscapeKey, Answer::TitleBar}) {
        SCOPED_TRACE(nameOf(answer));
        QuestionUser user(answer);
        auto& urv = part(param, "upper_range_value");
        const QPointer<QWidget> field = urv.ValueItem().editor();
        QWidget& editor = *field;
        // As a question closes, the key that closed it comes up in the field, and the window,
        // active again, gives the field its focus back.
        const auto questionClosed = [&] {
            user.release(editor);
            QApplication::setActiveWindow(&window->window());
            if (field)
                editor.setFocus();
            settle();
        };
        urv.SetFocus();
        settle();
        questionClosed();
        EXPECT_THAT(user.questions, ElementsAre(kLoopManual));
        ASSERT_EQ(param.stack().PageCount(), 3) << "the page stays";

        testsupport::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
        testsupport::typeText(editor, "900");
        settle();
        EXPECT_EQ(user.questions.size(), 1U) << "typing is no new try";
        testsupport::pressKey(editor, Qt::Key_Return);
        settle();
        questionClosed();
        ASSERT_EQ(param.stack().PageCount(), 3) << "the page stays";
        settle(5s);
        EXPECT_THAT(user.questions, ElementsAre(kLoopManual, kLoopManual)) << "Enter asks again";

        EXPECT_EQ(line.device().requestCount(35), 0);
        EXPECT_DOUBLE_EQ(stored("upper_range_value").Value().toDouble(), before);
        EXPECT_FALSE(stored("upper_range_value").ToBeWritten());
        EXPECT_EQ(part(param, "upper_range_value").ValueText(), shown);
        EXPECT_EQ(param.stack().PageCount(), 3);
        EXPECT_EQ(top(param).Name(), "signal_condition_menu");

        // The user moves on: the damping asks nothing, and the next try asks afresh.
        part(param, "pv_damping").SetFocus();
        settle();
    }
    param.StopCurrentEditing();
    settle(5s);
    EXPECT_EQ(line.device().requestCount(35), 0);
    EXPECT_DOUBLE_EQ(stored("upper_range_value").Value().toDouble(), before);
}

INSTANTIATE_TEST_SUITE_P(OnlineAndOffline, DeclinedEditTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Online" : "Offline";
                         });

/// Declined at its question, the range values' edit display does not open and no question
/// follows it. Opened, a member declined at its own question leaves the data set and the group
/// as they were; closing the display then asks the question after it, whose edit the user took.
TEST_F(ParamViewInContainerTest, AnEditDisplayDeclinedAtItsQuestionDoesNotOpen) {
    frameSide->settings().user.level = "maintenance";
    open(64, /*online=*/true);
    ctrl::ctrlStdParam& param = view("root_menu");
    click(param, "basic_setup_menu");
    settle(5s);
    const double before = stored("upper_range_value").Value().toDouble();
    line.device().clearLog();
    QApplication::setActiveWindow(&window->window());

    for (const Answer answer : {Answer::CancelButton, Answer::EscapeKey, Answer::TitleBar}) {
        SCOPED_TRACE(nameOf(answer));
        QuestionUser user(answer);
        auto& action = item(param, "range_edit_display");
        action.findChild<QPushButton*>()->click();
        settle();
        user.release(*action.findChild<QPushButton*>());
        settle(5s);
        EXPECT_THAT(user.questions, ElementsAre(kLoopManual)) << "no question after it";
        EXPECT_EQ(param.stack().PageCount(), 2);
        EXPECT_EQ(top(param).Name(), "basic_setup_menu");
    }

    {
        QuestionUser user(Answer::Ok);
        click(param, "range_edit_display");
        settle(5s);
        ASSERT_EQ(param.stack().PageCount(), 3);
    }
    std::vector<std::string> questions;
    {
        QuestionUser user(Answer::CancelButton);
        auto& urv = part(param, "upper_range_value");
        QApplication::setActiveWindow(&window->window());
        urv.SetFocus();
        settle();
        questions = user.questions;
        EXPECT_EQ(urv.ValueText(), "1000.000");
        EXPECT_TRUE(top(param).Buttons().Item(1).Enabled()) << "its group stays closed";
        EXPECT_TRUE(part(param, "pv_damping").Enabled());
    }
    EXPECT_THAT(questions, ElementsAre(kLoopManual));
    {
        QuestionUser user(Answer::Ok);
        top(param).Buttons().Item(2).click(); // Cancel: the page closes
        settle(5s);
        EXPECT_THAT(user.questions, ElementsAre(kLoopAuto));
    }
    EXPECT_EQ(param.stack().PageCount(), 2);
    EXPECT_EQ(line.device().requestCount(35), 0);
    EXPECT_DOUBLE_EQ(stored("upper_range_value").Value().toDouble(), before);
    EXPECT_FALSE(stored("upper_range_value").ToBeWritten());
}

/// A sub-menu the DD marks invalid is not offered: Detailed setup shows "Expert" in the expert
/// view only.
TEST_F(ParamViewInContainerTest, AMenuTheDDMarksInvalidIsNotOffered) {
    open(1, /*online=*/false);
    ctrl::ctrlStdParam& param = view("offline_root_menu");
    const auto expertShown = [&] {
        click(param, "detailed_setup_menu");
        std::vector<std::string> labels;
        for (const Row& row : rows(param))
            labels.push_back(row.label);
        param.stack().Cut(1);
        settle();
        return std::find(labels.begin(), labels.end(), "Expert") != labels.end();
    };
    EXPECT_FALSE(expertShown()) << "the standard view";
    container().GetComponentModel(false)->DDWorkerDB()->WriteValue(
        platform::hart::DDObjectRef("TSYsingleStorage_expert_view",
                                    platform::hart::DDObjectKind::Variable),
        Variant(std::int32_t{1}));
    EXPECT_TRUE(expertShown()) << "the expert view";
}

} // namespace
