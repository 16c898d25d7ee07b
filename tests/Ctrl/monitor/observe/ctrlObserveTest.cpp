// The observe view inside the user-interface container, on the sample DD's online set connected
// to the simulated device; its bar holders, configuration dialog and wheel hook.
#include "Ctrl/monitor/observe/ctrlObserve.h"

#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/monitor/observe/MouseWheelHook.h"
#include "Ctrl/monitor/observe/ctrlBarHolder.h"
#include "Ctrl/monitor/observe/frmConfig.h"
#include "Ctrl/monitor/widgets/ctrlBarGraph.h"
#include "platform/hart/DDObjectList.h"
#include "platform/ui/Controls.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/Ctrl/monitor/MonitorViewTest.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/qt/ShownTexts.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ctrl::ctrlBarHolder;
using ctrl::ctrlObserve;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kMenu[] = "process_variables_root_menu";
const std::vector<std::string> kVariables = {"pressure_value",          "sensor_temperature",
                                             "electronics_temperature", "scaled_value",
                                             "percent_of_range",        "loop_current"};
/// The sample device's scaled value is switched off (its variable invalid): no room, no reads.
const std::vector<std::string> kValid = {"pressure_value", "sensor_temperature",
                                         "electronics_temperature", "percent_of_range",
                                         "loop_current"};

/// The observe view of the sample DD's process values.
class ObserveTest : public monitortest::MonitorViewTest {
protected:
    ctrlObserve& open(const std::string& menu = kMenu) {
        observe = MonitorViewTest::open<ctrlObserve>(menu);
        return *observe;
    }

    std::vector<std::string> barNames() const {
        std::vector<std::string> names;
        for (const auto& [name, bar] : observe->Bars())
            names.push_back(name);
        return names;
    }

    std::vector<std::string> observed() const {
        platform::hart::DDObjectList list;
        observe->CollectObservedData(list);
        std::vector<std::string> names;
        for (std::int32_t i = 1; i <= list.Count(); ++i)
            names.push_back(list.Item(i).Name());
        return names;
    }

    std::shared_ptr<ctrlBarHolder> bar(const std::string& name) const {
        for (const auto& [key, holder] : observe->Bars())
            if (key == name)
                return holder;
        return nullptr;
    }

    /// Runs `step` inside the modal dialog the configuration button opens, then closes it with
    /// Cancel when the step left it open.
    void whileConfiguring(const std::function<void(ctrl::frmConfig&)>& step) {
        QMetaObject::invokeMethod(
            host.get(),
            [&] {
                ctrl::frmConfig& dialog = *observe->configDialog();
                step(dialog);
                if (dialog.isVisible())
                    dialog.btCancel_Click();
            },
            Qt::QueuedConnection);
        observe->btConfig_Click();
    }

    std::shared_ptr<ctrlObserve> observe;
};

TEST_F(ObserveTest, ShowsOneBarPerMenuVariableInColourOrderAndTheDeviceMovesThem) {
    ctrlObserve& view = open();
    EXPECT_EQ(barNames(), kVariables);
    // Red, green, magenta, yellow, cyan, blue (0x00BBGGRR).
    std::vector<std::int32_t> colours;
    for (const auto& [name, holder] : view.Bars())
        colours.push_back(holder->BarColor());
    EXPECT_THAT(colours, ElementsAre(0x0000FF, 0x00FF00, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0xFF0000));
    EXPECT_EQ(observed(), kValid);
    EXPECT_EQ(bar("scaled_value")->window()->size(), QSize(0, 0));
    EXPECT_FALSE(view.LockUpdate());

    // The bridge's cyclic refresh reads the observed variables and shows them on the bars.
    runFor(3s);
    const auto pressure = bar("pressure_value");
    ASSERT_TRUE(pressure->CurrentVariable());
    EXPECT_TRUE(pressure->CurrentVariable()->Available());
    EXPECT_EQ(pressure->Caption(), "Pressure") << "the label in the view's language";
    const double first = pressure->barGraph().Value();
    runFor(20s);
    EXPECT_NE(pressure->barGraph().Value(), first) << "the simulated pressure moves";

    // Bars stand one under the other, one pixel apart and the first one pixel below the top
    // edge, as wide as the view less the button.
    int y = 1;
    for (const auto& [name, holder] : view.Bars()) {
        SCOPED_TRACE(name);
        if (name == "scaled_value")
            continue;
        EXPECT_EQ(holder->window()->y(), y);
        EXPECT_EQ(holder->window()->width(), view.window()->width() - 21);
        EXPECT_GT(holder->window()->height(), 0);
        y += holder->window()->height() + 1;
    }
    testsupport::renderWidget(*site->window(), "observe-view");
}

/// In a window of the container's default size every bar of the menu stands whole in the view,
/// in fonts no larger than one and a half times the design's, without a scroll bar. Until its
/// first read a bar shows neither number nor fill; then each number has the decimals of its
/// variable's display format.
TEST_F(ObserveTest, EveryBarFitsTheDefaultWindowAndShowsNoValueBeforeTheFirstRead) {
    host->resize(1015, 635);
    site->Move(0, 0, 1015, 635);
    ctrlObserve& view = open();
    settle();
    const auto number = [](const ctrlBarHolder& holder) {
        return holder.barGraph().window()->findChild<QLabel*>("lblValue")->text();
    };
    for (const auto& [name, holder] : view.Bars()) {
        SCOPED_TRACE(name);
        if (!holder->shown())
            continue;
        EXPECT_TRUE(view.window()->rect().contains(holder->window()->geometry()));
        EXPECT_LE(holder->barGraph().LargestSizeFactor(), 1.5);
        EXPECT_FALSE(holder->barGraph().HasValue()) << "not read yet";
        EXPECT_EQ(number(*holder), "");
    }
    EXPECT_FALSE(view.window()->findChild<QScrollBar*>("VScroll")->isVisible());
    testsupport::renderWidget(*site->window(), "observe-before-first-read");

    runFor(3s);
    const struct {
        const char* name;
        int decimals;
    } formats[] = {{"pressure_value", 3}, {"sensor_temperature", 2}, {"loop_current", 3}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        const QString text = number(*bar(format.name));
        ASSERT_TRUE(text.contains('.')) << text.toStdString();
        EXPECT_EQ(text.size() - text.indexOf('.') - 1, format.decimals) << text.toStdString();
    }
    testsupport::renderWidget(*site->window(), "observe-default-window");
}

TEST_F(ObserveTest, ConfigurationAppliesRangeVisibilityAndColourWithApplyAndOk) {
    ctrlObserve& view = open();
    runFor(1s);
    whileConfiguring([&](ctrl::frmConfig& dialog) {
        EXPECT_TRUE(view.LockUpdate()) << "no bar changes under the open dialog";
        auto* tabs = dialog.findChild<QTabBar*>("tabVariable");
        ASSERT_EQ(tabs->count(), 5) << "a bar whose variable is invalid has no tab";
        EXPECT_EQ(tabs->tabData(1).toString(), "sensor_temperature");
        // Second tab: minimum above maximum, hidden, green; applied.
        tabs->setCurrentIndex(1);
        dialog.findChild<QLineEdit*>("txtMinimum")->setText("10");
        dialog.findChild<QLineEdit*>("txtMaximum")->setText("0");
        dialog.findChild<QCheckBox*>("chkVisible")->setChecked(false);
        dialog.setColorChooser([](QWidget*) { return QColor(0, 255, 0); });
        dialog.btColor_Click();
        // Third tab edited too: a tab change keeps the fields of the tab left.
        tabs->setCurrentIndex(2);
        dialog.findChild<QLineEdit*>("txtMaximum")->setText("75");
        dialog.btApply_Click();
        EXPECT_TRUE(dialog.isVisible());
        // Edits after Apply are dropped by Cancel.
        dialog.findChild<QLineEdit*>("txtMaximum")->setText("99");
        dialog.btCancel_Click();
    });
    EXPECT_FALSE(view.LockUpdate());
    double min = 0;
    double max = 0;
    bar("sensor_temperature")->GetRange(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 10);
    EXPECT_EQ(bar("sensor_temperature")->BarColor(), 0x00FF00);
    EXPECT_EQ(bar("sensor_temperature")->window()->height(), 0);
    bar("electronics_temperature")->GetRange(min, max);
    EXPECT_EQ(max, 75);
    const std::vector<std::string> expected = {"pressure_value", "electronics_temperature",
                                               "percent_of_range", "loop_current"};
    EXPECT_EQ(observed(), expected) << "a hidden bar leaves the observed set";

    // The hidden bar keeps its tab, so OK can show it again.
    whileConfiguring([&](ctrl::frmConfig& dialog) {
        auto* tabs = dialog.findChild<QTabBar*>("tabVariable");
        ASSERT_EQ(tabs->count(), 5);
        tabs->setCurrentIndex(1);
        dialog.findChild<QCheckBox*>("chkVisible")->setChecked(true);
        dialog.btOk_Click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_GT(bar("sensor_temperature")->window()->height(), 0);
    EXPECT_EQ(observed(), kValid);
}

TEST_F(ObserveTest, ConfigurationRefusesABoundThatIsNoNumber) {
    open();
    runFor(1s);
    testsupport::RecordedMessageBoxes boxes;
    double min = 0;
    double max = 0;
    bar("pressure_value")->GetRange(min, max);
    whileConfiguring([&](ctrl::frmConfig& dialog) {
        dialog.findChild<QLineEdit*>("txtMinimum")->setText("low");
        dialog.btOk_Click();
        EXPECT_TRUE(dialog.isVisible()) << "the user can correct the bound";
        auto* tabs = dialog.findChild<QTabBar*>("tabVariable");
        tabs->setCurrentIndex(3);
        EXPECT_EQ(tabs->currentIndex(), 0) << "the tab stays until the bound is a number";
        // The reset button puts the default back, and then OK applies.
        dialog.btInitMin_Click();
        dialog.btOk_Click();
        EXPECT_FALSE(dialog.isVisible());
    });
    ASSERT_EQ(boxes.boxes.size(), 2U);
    EXPECT_EQ(boxes.boxes[0].text, "\"low\" is not a number.");
    double afterMin = 0;
    double afterMax = 0;
    bar("pressure_value")->GetRange(afterMin, afterMax);
    EXPECT_EQ(afterMin, min);
    EXPECT_EQ(afterMax, max);
}

/// In German the dialog shows every text whole and none in English where a German one exists,
/// its refusal included.
TEST_F(ObserveTest, ConfigurationShowsEveryTextWholeInTheViewsLanguage) {
    bridge()->SetLanguageID("de");
    open();
    runFor(1s);
    std::vector<std::string> rows;
    for (std::int32_t id = 0; id <= 32767; ++id)
        rows.push_back(ctrl::LoadResString(id));
    const std::set<QString> english = testsupport::englishWithGerman(rows);
    testsupport::RecordedMessageBoxes boxes;
    whileConfiguring([&](ctrl::frmConfig& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Variablen konfigurieren");
        EXPECT_EQ(dialog.findChild<QPushButton*>("btApply")->text(), "Übernehmen");
        EXPECT_THAT(testsupport::cutTexts(dialog), IsEmpty());
        EXPECT_THAT(testsupport::untranslated(dialog, english), IsEmpty());
        // Every variable's tab is there to see, none cut short.
        auto* tabs = dialog.findChild<QTabBar*>("tabVariable");
        EXPECT_EQ(tabs->elideMode(), Qt::ElideNone);
        EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width());
        testsupport::renderWidget(dialog, "observe-configuration-de");
        dialog.findChild<QLineEdit*>("txtMinimum")->setText("tief");
        dialog.btOk_Click();
    });
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].title, "Variablen konfigurieren");
    EXPECT_EQ(boxes.boxes[0].text, "\"tief\" ist keine Zahl.");
}

/// The markers of the top bar stand inside the view, not on its edge.
TEST_F(ObserveTest, TheMarkersStandInsideTheView) {
    ctrlObserve& view = open();
    runFor(3s);
    int shown = 0;
    for (const auto& [name, holder] : view.Bars())
        for (const char* marker : {"ImgTempMin", "ImgTempMax", "ImgFullMin", "ImgFullMax"})
            for (const QWidget* found : holder->window()->findChildren<QWidget*>(marker)) {
                if (!found->isVisible())
                    continue;
                ++shown;
                const QRect picture(found->mapTo(view.window(), QPoint(0, 0)), QSize(13, 13));
                EXPECT_TRUE(view.window()->rect().adjusted(0, 1, 0, 0).contains(picture))
                    << name << " " << marker;
            }
    EXPECT_GE(shown, 4);
}

TEST_F(ObserveTest, AWheelStepScrollsOneBarWhateverTheDistance) {
    ctrlObserve& view = open();
    site->Move(0, 0, 640, 150);
    view.UpdateView();
    settle();
    auto* scroll = view.window()->findChild<QScrollBar*>("VScroll");
    ASSERT_TRUE(scroll->isVisible());
    const int tallest = bar("pressure_value")->window()->height();
    int total = 1; // the list begins one pixel below the top edge
    for (const auto& [name, holder] : view.Bars())
        if (holder->window()->height() > 0)
            total += holder->window()->height() + 1;
    const int inner = view.window()->height();
    EXPECT_EQ(scroll->maximum(), static_cast<int>(platform::com::roundHalfEven(
                                     (total - inner) / double(tallest) + 0.5)));

    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.window(), &event);
    };
    wheel(120);
    EXPECT_EQ(scroll->value(), 0) << "at the top nothing moves";
    const int top = bar("pressure_value")->window()->y();
    wheel(-360);
    EXPECT_EQ(scroll->value(), 1);
    EXPECT_EQ(bar("pressure_value")->window()->y(), top - tallest);
    // A wheel turned on the scroll bar itself moves one unit too.
    QWheelEvent onBar(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll, &onBar);
    EXPECT_EQ(scroll->value(), std::min(2, scroll->maximum()));
    for (int i = 0; i < 20; ++i)
        wheel(-120);
    EXPECT_EQ(scroll->value(), scroll->maximum());
    const auto& last = view.Bars().back().second->window()->geometry();
    EXPECT_EQ(last.bottom() + 1, inner - 1) << "scrolled to the end, the list ends at the bottom";

    // Closing unhooks: the wheel no longer reaches the view.
    view.QueryClose();
    EXPECT_EQ(view.PrevWndProc(), 0);
    wheel(120);
    EXPECT_EQ(scroll->value(), scroll->maximum());
}

TEST_F(ObserveTest, ShowObjectRefreshesOnlyReadyVariablesAndNothingWhileLocked) {
    ctrlObserve& view = open();
    runFor(1s);
    const auto pressure = bar("pressure_value");
    const double shown = pressure->barGraph().Value();
    const auto entryWith = [](double value, bool available, bool toBeWritten) {
        return testsupport::DDVariableBuilder("pressure_value")
            .label("Pressure")
            .value(value)
            .available(available)
            .toBeWritten(toBeWritten)
            .entry();
    };
    view.ShowObject(entryWith(1.5, false, false));
    view.ShowObject(entryWith(2.5, true, true));
    EXPECT_EQ(pressure->barGraph().Value(), shown);
    view.SetLockUpdate(true);
    view.ShowObject(entryWith(3.5, true, false));
    EXPECT_EQ(pressure->barGraph().Value(), shown);
    view.SetLockUpdate(false);
    view.ShowObject(entryWith(4.5, true, false));
    EXPECT_EQ(pressure->barGraph().Value(), 4.5);
    // An invalid variable takes no room and is not observed.
    auto invalid = testsupport::DDVariableBuilder("pressure_value").valid(false).entry();
    view.ShowObject(invalid);
    invalid.MakeVariable().SetAvailable(true);
    view.ShowObject(invalid);
    EXPECT_EQ(pressure->window()->size(), QSize(0, 0));
    EXPECT_EQ(observed().front(), "sensor_temperature");
    EXPECT_EQ(bar("sensor_temperature")->window()->y(), 1) << "the others move up";
}

TEST_F(ObserveTest, ALaterRefreshAddsOnlyNumbersAndDropsWhatLeftTheMenu) {
    ctrlObserve& view = open();
    // The view is now shown another menu: its enumeration and method get no bar, its new float
    // does, and the bars of variables it lacks go.
    view.SetStartMenu("loop_test_menu");
    view.RefreshAllData();
    settle();
    EXPECT_EQ(barNames(), (std::vector<std::string>{"loop_current", "fixed_current_value"}));
    EXPECT_EQ(bar("fixed_current_value")->BarColor(), 0x0000FF) << "the seventh bar is red";
    EXPECT_EQ(bar("loop_current")->window()->y(), 1) << "the remaining bars move up";
    EXPECT_EQ(observed(), (std::vector<std::string>{"loop_current", "fixed_current_value"}));
}

TEST_F(ObserveTest, ARefreshWhileTheContainerIsLockedChangesNothing) {
    ctrlObserve& view = open();
    const auto before = barNames();
    container->SetSyncProcessLock(true);
    view.RefreshAllData();
    container->SetSyncProcessLock(false);
    EXPECT_EQ(barNames(), before);
    EXPECT_FALSE(view.LockUpdate());
}

class BarHolderTest : public ctrltest::CtrlTest {
protected:
    BarHolderTest() {
        site = &controls.Add(ctrlBarHolder::ProgID, "pressure_value");
        site->SetVisible(true);
        site->Move(0, 0, 400, 10);
        holder = std::dynamic_pointer_cast<ctrlBarHolder>(site->Object());
    }
    platform::ui::Controls controls{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender* site = nullptr;
    std::shared_ptr<ctrlBarHolder> holder;
};

TEST_F(BarHolderTest, DefaultRangeIsSetOnceAtTheFirstAvailableRefresh) {
    testsupport::DDVariableBuilder variable("pressure_value");
    variable.label("Pressure").unit("bar").value(420.0).available(false);
    holder->RefreshVariable(variable.build());
    double min = 0;
    double max = 0;
    holder->GetRange(min, max);
    const std::pair<double, double> initial{min, max};
    EXPECT_EQ(holder->Caption(), "Pressure");
    EXPECT_EQ(holder->barGraph().Unit(), "bar") << "the constant unit when there is no other";
    // A range set before the variable was ever available gives way to the default range...
    holder->SetRange(-5, 5);
    holder->RefreshVariable(variable.available(true).build());
    holder->GetRange(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 1000);
    EXPECT_NE(std::make_pair(min, max), initial);
    // ...and afterwards the range stays whatever the value does.
    holder->SetRange(-5, 5);
    holder->RefreshVariable(variable.value(4200.0).build());
    holder->GetRange(min, max);
    EXPECT_EQ(min, -5);
    EXPECT_EQ(max, 5);
    EXPECT_EQ(holder->barGraph().Value(), 4200.0);
}

TEST_F(BarHolderTest, CollapsesWhileHiddenOrInvalid) {
    testsupport::DDVariableBuilder variable("pressure_value");
    holder->RefreshVariable(variable.value(1.0).available().build());
    const QSize shown = site->window()->size();
    EXPECT_GT(shown.height(), 0);
    holder->SetBarVisible(false);
    EXPECT_EQ(site->window()->size(), QSize(0, 0));
    holder->SetBarVisible(true);
    EXPECT_GT(site->window()->height(), 0);
    holder->RefreshVariable(variable.valid(false).build());
    EXPECT_EQ(site->window()->size(), QSize(0, 0));
}

TEST_F(BarHolderTest, AValueThatIsNoNumberFailsAfterLabelAndRange) {
    testsupport::DDVariableBuilder text("tag", platform::hart::ddvTAscii);
    text.label("Tag").value(std::string("PT-101")).available();
    EXPECT_THROW(holder->RefreshVariable(text.build()), platform::com::ComError);
    EXPECT_EQ(holder->Caption(), "Tag");
}

} // namespace
