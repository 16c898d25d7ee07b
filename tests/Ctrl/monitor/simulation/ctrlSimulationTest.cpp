// The simulation view inside the user-interface container, on the sample DD's online set
// connected to the simulated device: fixed-current mode on and off, a refused command, closing.
#include "Ctrl/monitor/simulation/ctrlSimulation.h"

#include "Ctrl/monitor/widgets/ctrlBarGraph.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "tests/Ctrl/monitor/MonitorViewTest.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/qt/TestImages.h"

#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ctrl::ctrlSimulation;

class SimulationTest : public monitortest::MonitorViewTest {
protected:
    void SetUp() override {
        view = open<ctrlSimulation>("loop_test_menu");
        ASSERT_TRUE(view);
        line.device().clearLog();
    }

    std::vector<int> requested() {
        std::vector<int> commands;
        for (const auto& request : line.device().requestLog())
            commands.push_back(request.command);
        return commands;
    }
    int count(int command) {
        const auto commands = requested();
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    std::shared_ptr<ctrlSimulation> view;
};

TEST_F(SimulationTest, SwitchingOnFixesTheCurrentTheUserSetsAndTheDeviceReportsIt) {
    EXPECT_EQ(view->FixedCurrentVariable(), "fixed_current_value");
    EXPECT_EQ(view->LoopCurrentVariable(), "loop_current");
    EXPECT_EQ(view->DeviceStatusVariable(), "device_status");
    EXPECT_TRUE(messages->userMessages.empty()) << "opening the view asks nothing";

    view->ToggleSimulation();
    EXPECT_EQ(messages->userMessages.size(), 1U) << "the pre-simulation hook ran";
    EXPECT_TRUE(view->SimulationOn());
    EXPECT_TRUE(view->barGraph().SliderEnabled());
    runFor(3s);
    EXPECT_EQ(count(40), 0) << "the slider's starting value is no current the user asked for";
    EXPECT_FALSE(line.device().state().fixedCurrentMode);

    view->SliderValueChange(12);
    runFor(3s);
    EXPECT_TRUE(line.device().state().fixedCurrentMode);
    EXPECT_FLOAT_EQ(line.device().state().fixedCurrent, 12.0F);
    EXPECT_NEAR(view->barGraph().Value(), 12.0, 1e-4) << "command 2 reads the fixed current";
    EXPECT_TRUE(view->CurrentFixed()) << "device status bit 3 lights the indicator";
    EXPECT_EQ(view->errorReport(), "");
    testsupport::renderWidget(*site->window(), "simulation-view");

    // Moving the slider sends the new value; switching off sends 0 and frees the loop.
    view->SliderValueChange(8);
    runFor(2s);
    EXPECT_FLOAT_EQ(line.device().state().fixedCurrent, 8.0F);
    view->ToggleSimulation();
    runFor(3s);
    EXPECT_FALSE(line.device().state().fixedCurrentMode);
    EXPECT_FALSE(view->CurrentFixed());
    // Switched on again, the view fixes the current the user set last.
    view->ToggleSimulation();
    EXPECT_EQ(messages->userMessages.size(), 1U) << "the hook prepares the loop once";
    runFor(3s);
    EXPECT_TRUE(line.device().state().fixedCurrentMode);
    EXPECT_FLOAT_EQ(line.device().state().fixedCurrent, 8.0F);
}

/// Cancel (or Escape) at the DD's question before the simulation ends the start: the switch
/// stays off, nothing is written to the device, and no question after the simulation follows.
TEST_F(SimulationTest, CancelAtTheQuestionBeforeTheSimulationLeavesItOffAndSendsNothing) {
    messages->userMessageAnswer = lib::kMessageAnswerCancelled;
    view->ToggleSimulation();
    ASSERT_EQ(messages->userMessages.size(), 1U);
    EXPECT_EQ(messages->userMessages[0].title, "Before simulation");
    EXPECT_FALSE(view->SimulationOn());
    EXPECT_FALSE(view->barGraph().SliderEnabled());
    view->SliderValueChange(12);
    runFor(3s);
    for (const int command : requested())
        EXPECT_THAT(command, testing::AnyOf(0, 1, 2, 3, 48)) << "only reads reach the device";
    EXPECT_FALSE(line.device().state().fixedCurrentMode);

    view->QueryClose();
    EXPECT_EQ(count(40), 0);
    EXPECT_EQ(messages->userMessages.size(), 1U) << "no question after a simulation never begun";

    // The next switch asks again; answered, the simulation starts.
    messages->userMessageAnswer = 0;
    view->ToggleSimulation();
    EXPECT_EQ(messages->userMessages.size(), 2U);
    EXPECT_TRUE(view->SimulationOn());
    EXPECT_TRUE(view->barGraph().SliderEnabled());
}

TEST_F(SimulationTest, ARefusedCommandShowsItsDescriptionUntilOneSucceeds) {
    line.device().forceCode(40, 3);
    view->ToggleSimulation();
    view->SliderValueChange(12);
    runFor(3s);
    EXPECT_FALSE(line.device().state().fixedCurrentMode);
    EXPECT_NE(view->errorReport(), "");
    EXPECT_TRUE(view->SimulationOn()) << "the switch stays as the user set it";
    auto* report = view->window()->findChild<QLabel*>("lblErrorReport");
    EXPECT_TRUE(report->isVisible());
    testsupport::renderWidget(*site->window(), "simulation-refused");

    view->SliderValueChange(10);
    runFor(3s);
    EXPECT_TRUE(line.device().state().fixedCurrentMode);
    EXPECT_EQ(view->errorReport(), "");
    EXPECT_FALSE(report->isVisible());
}

TEST_F(SimulationTest, ClosingWhileSimulatingFreesTheLoopBeforeThePostHook) {
    view->ToggleSimulation();
    view->SliderValueChange(12);
    runFor(3s);
    ASSERT_TRUE(line.device().state().fixedCurrentMode);
    line.device().clearLog();
    const std::size_t messagesBefore = messages->userMessages.size();
    view->QueryClose();
    EXPECT_FALSE(line.device().state().fixedCurrentMode) << "sent and answered before returning";
    ASSERT_FALSE(requested().empty());
    EXPECT_EQ(requested().front(), 40);
    EXPECT_GT(messages->userMessages.size(), messagesBefore) << "the post-simulation hook ran";
    EXPECT_FALSE(view->LockUpdate());
}

TEST_F(SimulationTest, ClosingWhileTheContainerIsLockedTellsTheUserTheLoopMayStayFixed) {
    view->ToggleSimulation();
    view->SliderValueChange(12);
    runFor(3s);
    testsupport::RecordedMessageBoxes boxes;
    container->SetSyncProcessLock(true);
    view->QueryClose();
    container->SetSyncProcessLock(false);
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_THAT(boxes.boxes[0].text, testing::HasSubstr("fixed-current mode"));
    EXPECT_TRUE(line.device().state().fixedCurrentMode);
}

TEST_F(SimulationTest, ClosingWithoutASimulationSendsAndAsksNothing) {
    view->QueryClose();
    EXPECT_EQ(count(40), 0);
    EXPECT_TRUE(messages->userMessages.empty()) << "no post-simulation hook without the pre one";
}

TEST_F(SimulationTest, TitlesFitAndTheBarStaysClearOfTheSliderAtEveryWidth) {
    for (const int width : {200, 640, 1015}) {
        SCOPED_TRACE(width);
        site->Move(0, 0, width, 400);
        settle();
        QWidget& window = *view->window();
        for (const char* name : {"lblSimulation", "lblFixedCurrent"}) {
            const auto* title = window.findChild<QLabel*>(name);
            EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width())
                << name;
            EXPECT_EQ(title->width(), title->parentWidget()->width()) << name;
        }
        const auto* left = window.findChild<QWidget*>("picSimulationFrame");
        const auto* right = window.findChild<QWidget*>("picFixedCurrentFrame");
        EXPECT_LT(left->geometry().right(), right->geometry().left());
        const QWidget& graph = *view->barGraph().window();
        const auto* slider = graph.findChild<QWidget*>("ctrlSlider");
        const auto* bar = graph.findChild<QWidget*>("ctrlBar");
        EXPECT_LE(slider->geometry().bottom(), bar->geometry().top());
        testsupport::renderWidget(*site->window(), "simulation-view-" + std::to_string(width));
    }
}

TEST_F(SimulationTest, TitlesAndIndicatorReadOnTheirFramesInAnyPalette) {
    settle();
    QWidget& window = *view->window();
    const testsupport::LogicalImage image =
        testsupport::renderWidget(window, "simulation-view-titles");
    for (const char* name : {"picSimulationFrame", "picFixedCurrentFrame"}) {
        SCOPED_TRACE(name);
        const auto* frame = window.findChild<QWidget*>(name);
        const QColor ground = frame->palette().color(QPalette::Window);
        const auto* title = frame->findChild<QLabel*>();
        const QRect area(frame->mapTo(&window, title->geometry().topLeft()), title->size());
        EXPECT_GE(testsupport::contrastWithin(image, area, ground), 4.5);
    }
    // Round the indicator only the frame's colour shows, never pixels nobody drew.
    const auto* frame = window.findChild<QWidget*>("picFixedCurrentFrame");
    const auto* indicator = window.findChild<QWidget*>("picFixedCurrent");
    const QRect ring(frame->mapTo(&window, indicator->geometry().bottomLeft()),
                     QSize(indicator->width(), 1));
    EXPECT_TRUE(testsupport::filledWith(image, ring, frame->palette().color(QPalette::Window)));
}

TEST_F(SimulationTest, TitlesAndTheIndicatorsCaptionSpeakTheViewsLanguage) {
    const struct {
        const char* language;
        const char* title;
        const char* caption;
    } cases[] = {{"de", "Status fester Ausgangsstrom", "Strom fixiert"},
                 {"en", "Fixed Current Out Status", "Current Fixed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        view->SetLanguageID(c.language);
        QWidget& window = *view->window();
        EXPECT_EQ(window.findChild<QLabel*>("lblFixedCurrent")->text(), c.title);
        EXPECT_EQ(window.findChild<QWidget*>("picFixedCurrent")->accessibleName(), c.caption);
    }
}

TEST_F(SimulationTest, AWheelStepScrollsFourPixels) {
    site->Move(0, 0, 200, 90);
    settle();
    QWidget& window = *view->window();
    EXPECT_GE(window.width(), 276) << "the view widens itself to hold both frames";
    auto* scroll = window.findChild<QScrollBar*>("VScroll");
    ASSERT_TRUE(scroll->isVisible());
    auto* frame = window.findChild<QWidget*>("picSimulationFrame");
    const int top = frame->y();
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -480), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &down);
    EXPECT_EQ(scroll->value(), 1);
    EXPECT_EQ(frame->y(), top - 4);
}

} // namespace
