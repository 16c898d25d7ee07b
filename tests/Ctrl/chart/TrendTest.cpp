#include "Ctrl/chart/Trend.h"

#include "Ctrl/OleColor.h"
#include "platform/async/Asynchronizer.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/ui/Contrast.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using ctrl::Trend;
using platform::com::kInvalidProcedureCall;
using platform::com::kSubscriptOutOfRange;
using testsupport::throwsComError;

constexpr double kSecond = 1.0 / 86400;
const double kStart = Trend::chartTime(2024, 3, 1, 12, 0, 0, 0);

void record(Trend& chart, int curve, double seconds, double value) {
    chart.setCurveValue(curve, value);
    chart.setCurveTime(curve, kStart + seconds * kSecond);
}

void recordGap(Trend& chart, int curve, double seconds) {
    chart.setCurveState(curve, Trend::kNoValue);
    chart.setCurveTime(curve, kStart + seconds * kSecond);
}

QColor curveColor(const Trend& chart, int curve) {
    return ctrl::OleColor::toQColor(chart.curveColor(curve));
}

/// The ground of the chart on screen, and a curve's colour as the screen shows it there.
QColor screenGround(const Trend& chart) {
    return chart.palette().color(QPalette::Base);
}

QColor shownColor(const Trend& chart, int curve) {
    return platform::ui::Contrast::distinctOn(curveColor(chart, curve), screenGround(chart));
}

/// How far `pixel` lies on the way from `ground` to `color` (0 the ground, 1 the colour), as an
/// antialiased line of that colour leaves it; -1 when it lies beside that way (another colour).
double shareOf(const QColor& pixel, const QColor& color, const QColor& ground) {
    const double toward[] = {double(color.red() - ground.red()),
                             double(color.green() - ground.green()),
                             double(color.blue() - ground.blue())};
    const double at[] = {double(pixel.red() - ground.red()), double(pixel.green() - ground.green()),
                         double(pixel.blue() - ground.blue())};
    const double length = std::hypot(toward[0], toward[1], toward[2]);
    if (length == 0)
        return pixel == color ? 1 : -1;
    const double share =
        (at[0] * toward[0] + at[1] * toward[1] + at[2] * toward[2]) / (length * length);
    const double beside =
        std::hypot(at[0] - share * toward[0], at[1] - share * toward[1], at[2] - share * toward[2]);
    return beside <= 0.15 * length + 8 ? share : -1;
}

/// Whether `pixel` is `color` or nearly: a line of it over `ground` that covers most of it.
bool nearly(const QColor& pixel, const QColor& color, const QColor& ground) {
    const double share = shareOf(pixel, color, ground);
    return share >= 0.6 && share <= 1.2;
}

/// Whether `color` is at `at` or one of its eight neighbours, over `ground`.
template <class Image>
bool colorNear(const Image& image, const QPoint& at, const QColor& color, const QColor& ground) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (nearly(image.pixelColor(at + QPoint(dx, dy)), color, ground))
                return true;
    return false;
}

template <class Image>
bool colorAnywhere(const Image& image, const QColor& color, const QColor& ground) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (nearly(image.pixelColor(x, y), color, ground))
                return true;
    return false;
}

class TrendTest : public testsupport::QtVirtualTimeTest {
protected:
    TrendTest() {
        chart = new Trend(host.get());
        chart->setGeometry(0, 0, 640, 480);
        chart->show();
        settle();
    }

    QImage drawn(const std::string& name) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        chart->draw(painter, 0, 0, 640, 480, 0, 3);
        painter.end();
        testsupport::keepImage(image, name);
        return image;
    }

    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, at, chart->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    }

    Trend* chart;
};

TEST_F(TrendTest, AnswersCountsTimesAndExtentsOfRecordedSamples) {
    record(*chart, 0, 1, 10);
    record(*chart, 0, 2, 20);
    recordGap(*chart, 0, 3);
    record(*chart, 0, 4, 5); // a new value ends the gap
    record(*chart, 0, 5, 30);
    record(*chart, 4, 7, -2);

    EXPECT_EQ(chart->pointCount(0), 5);
    EXPECT_EQ(chart->valueCount(0), 4);
    for (int point = 0; point < 5; ++point)
        EXPECT_DOUBLE_EQ(chart->pointTime(0, point), kStart + (point + 1) * kSecond);
    const auto extent = chart->dataExtent(0);
    EXPECT_DOUBLE_EQ(extent.firstTime, kStart + kSecond);
    EXPECT_DOUBLE_EQ(extent.lastTime, kStart + 5 * kSecond);
    EXPECT_EQ(extent.minimum, 5);
    EXPECT_EQ(extent.maximum, 30);
    EXPECT_EQ(chart->curveValue(0), 30);
    EXPECT_EQ(chart->curveState(0), 0);
    EXPECT_DOUBLE_EQ(chart->curveTime(0), kStart + 5 * kSecond);

    // Scales answer the data of their curves; one without data its shown range.
    EXPECT_EQ(chart->scaleDataMin(1), 5);
    EXPECT_EQ(chart->scaleDataMax(1), 30);
    EXPECT_EQ(chart->scaleDataMin(5), -2);
    chart->setScaleShownMin(2, -4);
    EXPECT_EQ(chart->scaleDataMin(2), -4);
    EXPECT_DOUBLE_EQ(chart->XScDataRangeMax(), kStart + 7 * kSecond);
    // The time axis follows the newest point and keeps its span of a minute.
    EXPECT_DOUBLE_EQ(chart->XScActualRangeMax(), kStart + 7 * kSecond);
    EXPECT_NEAR(chart->XScActualRangeMax() - chart->XScActualRangeMin(), 60 * kSecond, 1e-9);

    EXPECT_THAT([&] { chart->pointTime(0, 5); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { chart->curveName(12); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { chart->scaleText(0); }, throwsComError(kSubscriptOutOfRange));
    EXPECT_THAT([&] { chart->setCurveScale(0, 7); }, throwsComError(kInvalidProcedureCall));

    chart->clearCurve(0);
    EXPECT_EQ(chart->pointCount(0), 0);
    EXPECT_EQ(chart->valueCount(0), 0);
    EXPECT_THAT([&] { chart->dataExtent(0); }, throwsComError(kInvalidProcedureCall));
    EXPECT_EQ(chart->curveValue(0), 30); // the latest value stays for the next point
}

TEST_F(TrendTest, KeepsTheNewestPointsUpToItsCapacity) {
    chart->setPointCapacity(3);
    record(*chart, 1, 1, 1);
    recordGap(*chart, 1, 2);
    record(*chart, 1, 3, 3);
    record(*chart, 1, 4, 4);
    EXPECT_EQ(chart->pointCount(1), 3);
    EXPECT_EQ(chart->valueCount(1), 2);
    EXPECT_DOUBLE_EQ(chart->pointTime(1, 0), kStart + 2 * kSecond);
    record(*chart, 1, 5, 5);
    EXPECT_EQ(chart->valueCount(1), 3);
    EXPECT_EQ(chart->dataExtent(1).minimum, 3);
    // A late sample takes its place in time order.
    record(*chart, 1, 4.5, 9);
    EXPECT_DOUBLE_EQ(chart->pointTime(1, 1), kStart + 4.5 * kSecond);
}

TEST_F(TrendTest, ChartTimeCountsDaysAndCarriesOver) {
    const struct {
        int parts[7];
        double expected;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0},
        {{1900, 1, 1, 12, 0, 0, 0}, 2.5},
        {{1900, 1, 1, 0, 1, 30, 500}, 2 + 90.5 / 86400},
        {{1899, 13, 1, 0, 0, 0, 0}, 2}, // month 13 is January of the next year
        {{1900, 1, 1, 24, 0, 0, 0}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const int* p = c.parts;
        EXPECT_NEAR(Trend::chartTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6]), c.expected, 1e-9);
    }
}

TEST_F(TrendTest, StateHandsTheSwitchesBack) {
    chart->SetRuler(true);
    chart->SetZoomEnabled(true);
    chart->SetDockingScales(false);
    const std::int16_t state = chart->saveState();

    chart->SetRuler(false);
    chart->SetBorderStyle(0);
    chart->SetCurveButtons(false);
    chart->SetDockingScales(true);
    chart->SetFollowModeButton(false);
    chart->SetZoomEnabled(false);
    chart->restoreState(state, true);

    EXPECT_TRUE(chart->Ruler());
    EXPECT_EQ(chart->BorderStyle(), 1);
    EXPECT_TRUE(chart->CurveButtons());
    EXPECT_FALSE(chart->DockingScales());
    EXPECT_TRUE(chart->FollowModeButton());
    EXPECT_TRUE(chart->ZoomEnabled());
}

TEST_F(TrendTest, DrawsCurvesWhereTheMappingPutsThemAndHiddenCurvesNowhere) {
    chart->SetXScText("Time");
    record(*chart, 0, 10, 20);
    record(*chart, 0, 20, 80);
    recordGap(*chart, 0, 30);
    record(*chart, 0, 40, 50);
    record(*chart, 0, 50, 50);
    chart->setScaleShownMin(2, -10);
    chart->setScaleShownMax(2, 10);
    record(*chart, 1, 5, -10);
    record(*chart, 1, 55, 10);
    record(*chart, 2, 10, 60); // curve 2 is hidden below
    record(*chart, 2, 50, 40);
    for (const int unused : {2, 3, 4, 5})
        chart->setCurveScale(unused, 0);
    chart->SetXScActualRangeMin(kStart);
    chart->SetXScActualRangeMax(kStart + 60 * kSecond);

    const QImage image = drawn("trend-640x480");
    const QRect area(0, 0, 640, 480);
    const QRect plot = chart->plotArea(area);
    ASSERT_GT(plot.width(), 400);
    ASSERT_GT(plot.height(), 300);
    EXPECT_EQ(chart->mapToArea(area, 1, kStart, 0), plot.bottomLeft());
    EXPECT_EQ(chart->mapToArea(area, 1, kStart + 60 * kSecond, 100), plot.topRight());

    const QColor paper(255, 255, 255);
    const QColor blue = curveColor(*chart, 0);
    const struct {
        double seconds, value;
        bool drawn;
    } onCurve0[] = {
        {10, 20, true},  {15, 50, true}, {20, 80, true}, // points and a line between them
        {30, 65, false},                                 // the gap breaks the line
        {45, 50, true},  {50, 50, true},
    };
    for (const auto& p : onCurve0) {
        SCOPED_TRACE(p.seconds);
        const QPoint at = chart->mapToArea(area, 1, kStart + p.seconds * kSecond, p.value);
        EXPECT_EQ(colorNear(image, at, blue, paper), p.drawn);
    }
    const QColor red = curveColor(*chart, 1);
    EXPECT_TRUE(colorNear(image, chart->mapToArea(area, 2, kStart + 30 * kSecond, 0), red, paper));
    EXPECT_FALSE(colorAnywhere(image, curveColor(*chart, 2), paper));
    // Nothing strays outside the plot: the frame drawn on black filled the rest white.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0)); // the border
    EXPECT_EQ(image.pixelColor(3, 476), QColor(255, 255, 255));
}

TEST_F(TrendTest, ThinnedDrawingDoesNotDependOnHowPointsAreGrouped) {
    // Many points per pixel column are drawn from summaries of blocks of points; a chart whose
    // blocks start elsewhere (older points before the shown range) must draw the same pixels.
    Trend other(host.get());
    other.setGeometry(chart->geometry());
    for (int old = 0; old < 7; ++old)
        record(other, 0, -1000 + old, 0);
    for (Trend* each : {chart, &other}) {
        for (int sample = 0; sample < 6000; ++sample) {
            if (sample % 997 == 0)
                recordGap(*each, 0, sample / 100.0);
            else
                record(*each, 0, sample / 100.0, 50 + 45 * std::sin(sample / 150.0) + sample % 7);
        }
        each->SetXScActualRangeMin(kStart);
        each->SetXScActualRangeMax(kStart + 60 * kSecond);
    }
    QImage pictures[2];
    int k = 0;
    for (Trend* each : {chart, &other}) {
        pictures[k] = QImage(640, 480, QImage::Format_RGB32);
        QPainter painter(&pictures[k]);
        each->draw(painter, 0, 0, 640, 480);
        ++k;
    }
    testsupport::keepImage(pictures[0], "trend-many-points");
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(TrendTest, LoupeZoomNarrowsTimeAndScalesToTheRectangle) {
    record(*chart, 0, 10, 20);
    chart->setCurveScale(5, 0);
    chart->SetXScActualRangeMin(kStart);
    chart->SetXScActualRangeMax(kStart + 60 * kSecond);
    const QRect plot = chart->plotArea(chart->rect());
    const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
    const QPoint to = plot.topLeft() + QPoint(plot.width() / 2, plot.height() / 2);
    auto drag = [&] {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    };

    drag(); // the loupe is off
    EXPECT_DOUBLE_EQ(chart->XScActualRangeMin(), kStart);
    EXPECT_EQ(chart->scaleShownMax(1), 100);

    chart->SetZoomEnabled(true);
    const double earliest = kStart + 15 * kSecond;
    drag();
    EXPECT_NEAR(chart->XScActualRangeMin(), earliest, 0.2 * kSecond);
    EXPECT_NEAR(chart->XScActualRangeMax(), kStart + 30 * kSecond, 0.2 * kSecond);
    EXPECT_NEAR(chart->scaleShownMax(1), 75, 0.5);
    EXPECT_NEAR(chart->scaleShownMin(1), 50, 0.5);
    EXPECT_EQ(chart->scaleShownMax(6), 100) << "a scale no curve uses keeps its range";
    // The user now looks at the past: new points no longer move the time axis.
    record(*chart, 0, 120, 1);
    EXPECT_NEAR(chart->XScActualRangeMin(), earliest, 0.2 * kSecond);
}

/// Curves and scales nobody named carry the chart's own names in the chart's language; a name
/// given stays as given.
TEST_F(TrendTest, OwnNamesFollowTheChartsLanguage) {
    chart->setCurveName(0, "Pressure");
    chart->setScaleText(1, "Pressure [kPa]");
    chart->SetUserLanguage(Trend::kGerman);
    EXPECT_EQ(chart->curveName(0), "Pressure");
    EXPECT_EQ(chart->curveName(6), "Kurve 7");
    EXPECT_EQ(chart->curveName(11), "Kurve 12");
    EXPECT_EQ(chart->scaleText(1), "Pressure [kPa]");
    EXPECT_EQ(chart->scaleText(2), "Daten 2");
    chart->SetUserLanguage(Trend::kEnglish);
    EXPECT_EQ(chart->curveName(6), "Curve 7");
    EXPECT_EQ(chart->scaleText(6), "Data 6");
}

TEST_F(TrendTest, SettingsDialogAppliesOnOkAndReportsChangedColours) {
    std::vector<int> curveEvents;
    std::vector<int> scaleEvents;
    QObject::connect(chart, &Trend::curveColorChanged, [&](int c) { curveEvents.push_back(c); });
    QObject::connect(chart, &Trend::scaleColorChanged, [&](int s) { scaleEvents.push_back(s); });

    auto answer = [&](std::function<void(QDialog&)> user) {
        platform::async::Asynchronizer later;
        later.setHandlers(
            [&] {
                later.Stop();
                if (auto* dialog = chart->findChild<QDialog*>(); dialog && dialog->isVisible())
                    user(*dialog);
            },
            nullptr);
        later.Start(100);
        chart->showSettingsDialog();
    };

    answer([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("curveName0")->setText("Pressure");
        dialog.findChild<QPushButton*>("curveColor0")->setProperty("color", QColor(1, 2, 3));
        dialog.reject();
    });
    EXPECT_EQ(chart->curveName(0), "Curve 1");
    EXPECT_TRUE(curveEvents.empty());

    answer([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("curveName0")->setText("Pressure");
        dialog.findChild<QPushButton*>("curveColor0")->setProperty("color", QColor(1, 2, 3));
        dialog.findChild<QSpinBox*>("curveScale1")->setValue(0);
        dialog.findChild<QPushButton*>("scaleColor4")->setProperty("color", QColor(9, 9, 9));
        QPushButton* ok = nullptr;
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "OK")
                ok = button;
        ASSERT_NE(ok, nullptr);
        auto* shownMax = dialog.findChild<QLineEdit*>("scaleShownMax1");
        shownMax->setText("many");
        EXPECT_FALSE(ok->isEnabled()) << "a range that is no number cannot be applied";
        // The refused text shows on a light red ground, readable in any palette.
        const testsupport::LogicalImage refused =
            testsupport::renderWidget(*shownMax, "trend-settings-refused");
        EXPECT_GE(testsupport::contrastWithin(refused, refused.rect().adjusted(4, 4, -4, -4),
                                              QColor(255, 192, 192)),
                  4.5);
        shownMax->setText("250");
        EXPECT_TRUE(ok->isEnabled());
        dialog.findChild<QCheckBox*>("scaleFit1")->setChecked(false);
        ok->click();
    });
    EXPECT_EQ(chart->curveName(0), "Pressure");
    EXPECT_EQ(chart->curveColor(0), 0x030201);
    EXPECT_EQ(chart->curveScale(1), 0);
    EXPECT_EQ(chart->scaleShownMax(1), 250);
    EXPECT_FALSE(chart->scaleFits(1));
    EXPECT_EQ(chart->scaleColor(4), 0x090909);
    EXPECT_EQ(curveEvents, std::vector<int>{0});
    EXPECT_EQ(scaleEvents, std::vector<int>{4});
}

TEST_F(TrendTest, FrameButtonsHideCurvesFollowAndMoveScales) {
    record(*chart, 0, 10, 20);
    record(*chart, 0, 50, 80);
    chart->SetXScActualRangeMin(kStart);
    chart->SetXScActualRangeMax(kStart + 60 * kSecond);
    const QColor blue = shownColor(*chart, 0);
    const QColor ground = screenGround(*chart);
    const QRect plot = chart->plotArea(chart->rect());

    // The first curve button is curve 0's: its swatch is blue.
    const testsupport::LogicalImage before = testsupport::renderWidget(*chart, "trend-buttons");
    ASSERT_TRUE(colorAnywhere(before.copy(plot), blue, ground));
    QPoint swatch;
    for (int y = 2; y < 20 && swatch.isNull(); ++y)
        for (int x = 0; x < 200 && swatch.isNull(); ++x)
            if (before.pixelColor(x, y) == blue)
                swatch = QPoint(x, y);
    ASSERT_FALSE(swatch.isNull());
    mouse(QEvent::MouseButtonPress, swatch);
    const testsupport::LogicalImage hidden =
        testsupport::renderWidget(*chart, "trend-curve-hidden");
    EXPECT_FALSE(colorAnywhere(hidden.copy(plot), blue, ground));

    // The follow-mode button stands at the right end of the strip.
    const std::int16_t following = 64;
    ASSERT_NE(chart->saveState() & following, 0);
    mouse(QEvent::MouseButtonPress, QPoint(chart->width() - 8, swatch.y()));
    EXPECT_EQ(chart->saveState() & following, 0);

    const QPoint scaleColumn(plot.left() - 3, 200);
    QMouseEvent twice(QEvent::MouseButtonDblClick, scaleColumn, chart->mapToGlobal(scaleColumn),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &twice);
    EXPECT_LT(chart->plotArea(chart->rect()).left(), plot.left()) << "a scale moved to the right";
}

TEST_F(TrendTest, RulerStandsWhereTheUserClicked) {
    record(*chart, 0, 10, 20);
    record(*chart, 0, 50, 80);
    chart->SetXScActualRangeMin(kStart);
    chart->SetXScActualRangeMax(kStart + 60 * kSecond);
    const QRect plot = chart->plotArea(chart->rect());
    const QPoint click(plot.left() + plot.width() / 3, plot.bottom() - 20);
    auto rulerDrawn = [&](const std::string& name) {
        const testsupport::LogicalImage image = testsupport::renderWidget(*chart, name);
        const QColor text = chart->palette().color(QPalette::Text);
        int dashed = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            dashed += image.pixelColor(click.x(), y) == text;
        return dashed > plot.height() / 3;
    };

    mouse(QEvent::MouseButtonPress, click);
    mouse(QEvent::MouseButtonRelease, click);
    EXPECT_FALSE(rulerDrawn("trend-no-ruler"));
    chart->SetRuler(true);
    mouse(QEvent::MouseButtonPress, click);
    mouse(QEvent::MouseButtonRelease, click);
    EXPECT_TRUE(rulerDrawn("trend-ruler"));
    chart->SetRuler(false);
    EXPECT_FALSE(rulerDrawn("trend-ruler-off"));
}

TEST_F(TrendTest, LinesAreOneLogicalPixelWideAndCurvesAreSmooth) {
    for (const int unused : {2, 3, 4, 5})
        chart->setCurveScale(unused, 0);
    record(*chart, 0, 35, 20); // level, right of where the other crosses its height
    record(*chart, 0, 55, 20);
    chart->setScaleShownMin(2, -10);
    chart->setScaleShownMax(2, 10);
    record(*chart, 1, 10, -10); // rising
    record(*chart, 1, 50, 10);
    chart->SetXScActualRangeMin(kStart);
    chart->SetXScActualRangeMax(kStart + 60 * kSecond);
    const QRect area = chart->rect();
    const QRect plot = chart->plotArea(area);
    const testsupport::LogicalImage image = testsupport::renderWidget(*chart, "trend-lines");
    const QColor ground = screenGround(*chart);

    // The level stretch covers exactly one row of logical pixels, on every screen.
    const QPoint from = chart->mapToArea(area, 1, kStart + 37 * kSecond, 20);
    const QPoint to = chart->mapToArea(area, 1, kStart + 53 * kSecond, 20);
    EXPECT_TRUE(testsupport::filledWith(image, QRect(from, to), shownColor(*chart, 0)));
    EXPECT_FALSE(colorNear(image, from - QPoint(0, 2), shownColor(*chart, 0), ground));
    EXPECT_FALSE(colorNear(image, from + QPoint(0, 2), shownColor(*chart, 0), ground));

    // The rising line is smoothed: beside its own colour it shows shades between it and the
    // ground.
    const QColor red = shownColor(*chart, 1);
    const QPoint middle = chart->mapToArea(area, 2, kStart + 30 * kSecond, 0);
    bool shaded = false;
    for (const QColor& colour :
         testsupport::coloursIn(image, QRect(middle - QPoint(6, 6), QSize(13, 13)))) {
        const double share = shareOf(colour, red, ground);
        shaded = shaded || (share > 0.15 && share < 0.85);
    }
    EXPECT_TRUE(shaded);

    // A grid line across the plot is one logical pixel: uniform over its device pixels, with
    // the ground above and below it.
    int gridRow = -1;
    for (int y = plot.top() + 2; y < plot.bottom() - 2 && gridRow < 0; ++y)
        if (image.pixelColor(plot.left() + 3, y) != ground)
            gridRow = y;
    ASSERT_GE(gridRow, 0);
    const QColor grid = image.pixelColor(plot.left() + 3, gridRow);
    EXPECT_TRUE(testsupport::filledWith(image, QRect(plot.left() + 3, gridRow, 5, 1), grid));
    EXPECT_EQ(image.pixelColor(plot.left() + 3, gridRow + 1), ground);
}

TEST_F(TrendTest, OnScreenItTakesTheUsersColoursAndOnPaperItStaysWhite) {
    record(*chart, 0, 10, 20);
    record(*chart, 0, 50, 80);
    chart->SetXScActualRangeMin(kStart);
    chart->SetXScActualRangeMax(kStart + 60 * kSecond);
    const QRect plot = chart->plotArea(chart->rect());
    const QColor ground = screenGround(*chart);
    const testsupport::LogicalImage screen = testsupport::renderWidget(*chart, "trend-screen");
    EXPECT_EQ(screen.pixelColor(plot.topLeft() + QPoint(2, 2)), ground);
    // The time axis's labels read on the ground; every curve stands out from it.
    const QRect timeLabels(plot.left(), plot.bottom() + 6, plot.width(), 12);
    EXPECT_GE(testsupport::contrastWithin(screen, timeLabels, ground), 4.5);
    for (int curve = 0; curve < Trend::kCurves; ++curve)
        EXPECT_GE(platform::ui::Contrast::ratio(shownColor(*chart, curve), ground), 3.0) << curve;

    const QImage paper = drawn("trend-paper");
    EXPECT_EQ(paper.pixelColor(plot.topLeft() + QPoint(2, 2)), QColor(255, 255, 255));
    EXPECT_TRUE(colorNear(paper,
                          chart->mapToArea(QRect(0, 0, 640, 480), 1, kStart + 30 * kSecond, 50),
                          curveColor(*chart, 0), QColor(255, 255, 255)))
        << "on paper the curve keeps its own colour";
}

TEST_F(TrendTest, ALargerFontLeavesThePlotHalfTheWidth) {
    const QRect area(0, 0, 640, 480);
    const QRect usual = chart->plotArea(area);
    QFont font = chart->font();
    font.setPointSizeF(font.pointSizeF() * 4 / 3);
    chart->setFont(font);
    const QRect larger = chart->plotArea(area);
    EXPECT_LE(larger.left(), 1 + 638 / 2) << "the six scale columns take half the width at most";
    EXPECT_GE(larger.width(), usual.width() * 9 / 10);
    EXPECT_GT(larger.top(), usual.top()) << "the strip of buttons grows with the font";
    const testsupport::LogicalImage image = testsupport::renderWidget(*chart, "trend-large-font");
    const QRect timeLabels(larger.left(), larger.bottom() + 6, larger.width(), 14);
    EXPECT_GE(testsupport::contrastWithin(image, timeLabels, screenGround(*chart)), 4.5);
}

} // namespace
