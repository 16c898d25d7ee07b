#include "Ctrl/monitor/widgets/ctrlBarGraph.h"

#include "Ctrl/chart/Scale.h"
#include "Ctrl/monitor/widgets/ctrlBarGraphEvents.h"
#include "Ctrl/monitor/widgets/ctrlSlider.h"
#include "platform/ui/Controls.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ctrl::ctrlBarGraph;

class RecordingGraphSink : public ctrl::ctrlBarGraphEvents {
public:
    void SliderValueChange(double& newValue) override { values.push_back(newValue); }
    std::vector<double> values;
};

/// A bar graph 300 pixels wide (size factor 1) with its markers on.
class ctrlBarGraphTest : public testsupport::QtVirtualTimeTest {
protected:
    ctrlBarGraphTest() {
        host->resize(400, 200);
        extender.Move(10, 10, 300, 100);
        extender.SetVisible(true);
        graph->setSink(sink);
        graph->SetIndicatorsVisible(true);
        graph->SetRange(0, 10);
        settle();
    }

    QWidget& client() { return *extender.window()->findChild<QWidget*>("client"); }
    ctrl::Scale& scale() {
        return *client().findChild<ctrl::Scale*>("DScale", Qt::FindDirectChildrenOnly);
    }
    QWidget& marker(const char* name) { return *client().findChild<QWidget*>(name); }
    QWidget& fill() { return *client().findChild<QWidget*>("picBar"); }
    /// Where the scale puts the marker of `value`: its left edge.
    int markerLeft(double value) {
        double x = 0;
        double y = 0;
        EXPECT_TRUE(scale().valueToPixel(value, x, y));
        return static_cast<int>(std::lround(scale().x() + x - 6));
    }

    platform::ui::Controls controls{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender& extender = controls.Add(ctrlBarGraph::ProgID, "ctrlBarGraph");
    std::shared_ptr<ctrlBarGraph> graph =
        std::dynamic_pointer_cast<ctrlBarGraph>(extender.Object());
    std::shared_ptr<RecordingGraphSink> sink = std::make_shared<RecordingGraphSink>();
};

TEST_F(ctrlBarGraphTest, SetRangeGivesRoomAroundAPowerOfTen) {
    const struct {
        double a, b;
        double centre, room, resolution, low, high;
    } cases[] = {
        {22, 0, 10, 1e5, 0.001, 0, 22},
        {-50, 50, 100, 1e6, 0.01, -50, 50},
        {-100, 20, -100, 1e6, 0.01, -100, 20}, // a negative centre keeps its sign
        {-3, -1, -1, 1e4, 0.0001, -3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        graph->SetRange(c.a, c.b);
        EXPECT_DOUBLE_EQ(scale().RangeMax(), c.centre + c.room);
        EXPECT_DOUBLE_EQ(scale().RangeMin(), c.centre - c.room);
        EXPECT_DOUBLE_EQ(scale().RangeRes(), c.resolution);
        double low = 0;
        double high = 0;
        graph->GetRange(low, high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        // The bar shows the same range: the middle value fills half of it.
        graph->SetValue((c.low + c.high) / 2);
        EXPECT_NEAR(fill().width(), fill().parentWidget()->width() / 2.0, 1);
    }
    for (const auto& unchanged : {std::make_pair(5.0, 5.0), std::make_pair(0.0, HUGE_VAL),
                                  std::make_pair(std::nan(""), 1.0)}) {
        graph->SetRange(unchanged.first, unchanged.second);
        double low = 0;
        double high = 0;
        graph->GetRange(low, high);
        EXPECT_EQ(low, -3);
        EXPECT_EQ(high, -1);
    }
}

TEST_F(ctrlBarGraphTest, BarFollowsTheUserZoomingTheScale) {
    graph->SetScaleInteractive(true);
    graph->SetValue(5);
    const QPointF at(150, 10); // the middle of the axis
    QWheelEvent wheel(at, scale().mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&scale(), &wheel);
    double low = 0;
    double high = 0;
    graph->GetRange(low, high);
    EXPECT_DOUBLE_EQ(low, 1);
    EXPECT_DOUBLE_EQ(high, 9);
    EXPECT_NEAR(fill().width(), fill().parentWidget()->width() / 2.0, 1);
    graph->SetValue(1.8);
    EXPECT_NEAR(fill().width(), 0.1 * fill().parentWidget()->width(), 1);
    EXPECT_EQ(marker("ImgFullMin").x(), markerLeft(1.8)) << "the markers move with the axis";
}

TEST_F(ctrlBarGraphTest, MarkersFollowTheFullRunAndTheLastFiveMinutes) {
    graph->SetValue(3);
    runFor(20s);
    graph->SetValue(7);
    runFor(20s);
    graph->SetValue(5);
    for (const char* name : {"ImgTempMin", "ImgTempMax", "ImgFullMin", "ImgFullMax"})
        EXPECT_TRUE(marker(name).isVisible()) << name;
    EXPECT_EQ(marker("ImgTempMin").x(), markerLeft(3));
    EXPECT_EQ(marker("ImgTempMax").x(), markerLeft(7));
    EXPECT_EQ(marker("ImgFullMin").x(), markerLeft(3));
    EXPECT_EQ(marker("ImgTempMax").toolTip(), "7.0");
    {
        // Both pairs span 3 to 7: the full run's yellow markers lie over the window's cyan
        // ones; the yellow line runs along row 1, the cyan one along row 4.
        const testsupport::LogicalImage image =
            testsupport::renderWidget(*extender.window(), "bar-graph");
        const int middle = (markerLeft(3) + markerLeft(7)) / 2 + 6;
        EXPECT_EQ(image.pixelColor(markerLeft(3) + 3, 2), QColor(255, 255, 0));
        EXPECT_EQ(image.pixelColor(markerLeft(7) + 3, 2), QColor(255, 255, 0));
        EXPECT_EQ(image.pixelColor(middle, 1), QColor(255, 255, 0));
        EXPECT_EQ(image.pixelColor(middle, 4), QColor(0, 255, 255));
    }

    runFor(261s); // 301 s after the first value
    graph->SetValue(4);
    EXPECT_EQ(marker("ImgTempMin").x(), markerLeft(4));
    EXPECT_EQ(marker("ImgTempMax").x(), markerLeft(7));
    EXPECT_EQ(marker("ImgFullMin").x(), markerLeft(3));
    EXPECT_EQ(marker("ImgFullMax").x(), markerLeft(7));
    auto* line = client().findChild<QWidget*>("lnRangeTemp");
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->x(), markerLeft(4) + 6);
    EXPECT_EQ(line->width(), markerLeft(7) - markerLeft(4) + 1);

    // On screen: a cyan marker and line for the window, yellow ones for the full run, drawn
    // over the bar's marker strip, and the bar filled to 4 of 10.
    graph->SetBarColor(0x00FF00);
    const testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "bar-graph-window");
    const QColor cyan(0, 255, 255);
    const QColor yellow(255, 255, 0);
    EXPECT_EQ(image.pixelColor(markerLeft(4) + 3, 2), cyan);
    EXPECT_EQ(image.pixelColor(markerLeft(3) + 3, 2), yellow);
    EXPECT_EQ(image.pixelColor(markerLeft(7) + 3, 2), yellow) << "the full run's on top";
    EXPECT_EQ(image.pixelColor((markerLeft(3) + 13 + markerLeft(4)) / 2, 1), yellow);
    EXPECT_EQ(image.pixelColor((markerLeft(4) + 13 + markerLeft(7)) / 2, 4), cyan);
    EXPECT_EQ(image.pixelColor((markerLeft(3) + 13 + markerLeft(4)) / 2, 4),
              image.pixelColor(markerLeft(7) + 20, 4))
        << "no window line left of the window's minimum";
    const QPoint fillAt = fill().mapTo(extender.window(), QPoint(0, 1));
    EXPECT_EQ(testsupport::runOf(image, fillAt.x(), fillAt.y(), QColor(0, 255, 0)),
              std::lround(0.4 * fill().parentWidget()->width()));

    // Far outside the shown range a marker stays whole at the edge; beyond the scale range the
    // scale cannot place it and the pair goes.
    graph->SetValue(40);
    EXPECT_EQ(marker("ImgFullMax").x(), client().width() - 13);
    graph->SetValue(1e9);
    EXPECT_FALSE(marker("ImgFullMax").isVisible());
    EXPECT_FALSE(marker("ImgFullMin").isVisible());
    EXPECT_FALSE(marker("ImgTempMax").isVisible()) << "1e9 is in the window too";

    // Switching the markers off and on forgets the extremes.
    graph->SetIndicatorsVisible(false);
    EXPECT_FALSE(marker("ImgTempMin").isVisible());
    graph->SetIndicatorsVisible(true);
    graph->SetValue(6);
    EXPECT_EQ(marker("ImgFullMin").x(), markerLeft(6));
    EXPECT_EQ(marker("ImgFullMax").x(), markerLeft(6));
}

TEST_F(ctrlBarGraphTest, EveryWriteIsASampleAndTheWindowKeepsFullFiveMinutes) {
    graph->SetValue(3);
    runFor(250s);
    graph->SetValue(3); // the bar does not change, yet the sample keeps 3 in the window
    runFor(50s);
    graph->SetValue(9); // the first sample is exactly 300 s old: still in the window
    EXPECT_EQ(marker("ImgTempMin").x(), markerLeft(3));
    runFor(51s);
    graph->SetValue(9);
    EXPECT_EQ(marker("ImgTempMin").x(), markerLeft(3));
    runFor(200s); // 301 s after the second 3
    graph->SetValue(9);
    EXPECT_EQ(marker("ImgTempMin").x(), markerLeft(9));
    EXPECT_EQ(marker("ImgFullMin").x(), markerLeft(3));

    // The tooltips take the format of the value shown last.
    graph->SetIndicatorsVisible(true);
    graph->SetValue(0.0012);
    graph->SetValue(0);
    EXPECT_EQ(marker("ImgTempMax").toolTip(), "0.0");
}

TEST_F(ctrlBarGraphTest, LaysOutByItsWidthAndHidesMarkersWhenNarrow) {
    graph->SetValue(5);
    EXPECT_EQ(extender.Height(), 56 + 11); // scale area 56 and marker strip 11 at factor 1
    EXPECT_EQ(scale().MarginLow(), 20);
    extender.SetWidth(200);
    graph->SetValue(5);
    EXPECT_FALSE(marker("ImgTempMin").isVisible());
    EXPECT_EQ(extender.Height(), 37 + 2);
    extender.SetWidth(50);
    EXPECT_EQ(extender.Width(), 70);

    extender.SetWidth(300);
    graph->SetSliderVisible(true);
    auto* slider = client().findChild<QWidget*>("ctrlSlider");
    EXPECT_TRUE(slider->isVisible());
    EXPECT_EQ(scale().MarginLow(), 30) << "the bar lines up with the slider's scale";
    EXPECT_EQ(extender.Height(), 56 + slider->height() + 11);
    graph->SetValue(5);
    EXPECT_EQ(marker("ImgTempMin").y(), slider->height());

    // Under the slider the bar, filled white to the middle of its range (along its top row,
    // above the text); the markers over it.
    const testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "bar-graph-slider");
    const QPoint fillAt = fill().mapTo(extender.window(), QPoint(0, 0));
    EXPECT_GT(fillAt.y(), slider->height());
    EXPECT_EQ(testsupport::runOf(image, fillAt.x(), fillAt.y(), QColor(255, 255, 255)),
              std::lround(0.5 * fill().parentWidget()->width()));
    EXPECT_EQ(image.pixelColor(markerLeft(5) + 3, slider->height() + 2), QColor(255, 255, 0));
}

TEST_F(ctrlBarGraphTest, TheBarStandsBetweenTheSliderAndTheScaleAtEverySize) {
    // As the simulation view has it: the slider turned on while the graph is not shown yet, so
    // that Qt holds the slider's own resize back until it is.
    extender.SetVisible(false);
    graph->SetIndicatorsVisible(false);
    graph->SetBorderStyle(0);
    graph->SetSliderVisible(true);
    graph->SetRange(0, 22);
    graph->SetValue(12.5);
    for (const int width : {300, 632, 1007}) {
        SCOPED_TRACE(width);
        extender.SetWidth(width);
        extender.SetVisible(true);
        settle();
        const QWidget& slider = *client().findChild<QWidget*>("ctrlSlider");
        const QWidget& bar = *client().findChild<QWidget*>("ctrlBar");
        const double f = width / 300.0;
        EXPECT_EQ(slider.height(), ctrl::ctrlSlider::kHeight);
        EXPECT_EQ(bar.y(), slider.height() + 2) << "below the slider and its marker strip";
        EXPECT_EQ(bar.height(), static_cast<int>(17 * f + 0.5));
        EXPECT_EQ(scale().y(), bar.y() + bar.height() + 2);
        EXPECT_EQ(extender.Height(), scale().y() + scale().height());
        testsupport::renderWidget(*extender.window(), "bar-graph-slider-" + std::to_string(width));
        extender.SetVisible(false);
    }
}

TEST_F(ctrlBarGraphTest, PassesTheSlidersCommittedValueOn) {
    graph->SetSliderVisible(true);
    graph->SetSliderEnabled(true);
    double shown = 4;
    graph->SetSliderValue(shown);
    auto* box = client().findChild<QLineEdit*>("txtValue");
    EXPECT_EQ(box->text(), "4.0");
    box->setText("8.5");
    runFor(3200ms);
    EXPECT_EQ(sink->values, std::vector<double>{8.5});
    EXPECT_EQ(graph->SliderValue(), 8.5);
    graph->LetSliderValue(2);
    EXPECT_EQ(sink->values.size(), 1u);
}

} // namespace
