#include "Ctrl/chart/Trend.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kSamples = 100000;
constexpr double kSecond = 1.0 / 86400;

/// Twelve curves of `kSamples` points a second apart: noisy waves with a gap now and then.
void fill(ctrl::Trend& chart) {
    const double start = ctrl::Trend::chartTime(2024, 3, 1, 0, 0, 0, 0);
    for (int curve = 0; curve < ctrl::Trend::kCurves; ++curve) {
        chart.setCurveScale(curve, curve % ctrl::Trend::kScales + 1);
        for (int sample = 0; sample < kSamples; ++sample) {
            if (sample % 5000 == 4999)
                chart.setCurveState(curve, ctrl::Trend::kNoValue);
            else
                chart.setCurveValue(curve, 50 + 40 * std::sin(sample / (200.0 + curve * 37)) +
                                               5 * std::sin(sample * 1.7 + curve));
            chart.setCurveTime(curve, start + sample * kSecond);
        }
    }
}

void AppendSamplesToTwelveCurves(benchmark::State& state) {
    for (auto _ : state) {
        ctrl::Trend chart;
        fill(chart);
        benchmark::DoNotOptimize(chart.pointCount(11));
    }
    state.SetItemsProcessed(state.iterations() * kSamples * ctrl::Trend::kCurves);
}
BENCHMARK(AppendSamplesToTwelveCurves)->Unit(benchmark::kMillisecond);

/// One redraw into a 640 x 480 picture, with all 1.2 million points in the shown time range
/// (`state.range(0)` 1) or the last minute only, as while the chart follows new points (0).
void RedrawTwelveCurvesOfAHundredThousandPoints(benchmark::State& state) {
    ctrl::Trend chart;
    fill(chart);
    if (state.range(0) == 1)
        chart.SetXScActualRangeMin(chart.pointTime(0, 0));
    QImage image(640, 480, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        chart.draw(painter, 0, 0, 640, 480);
    }
}
BENCHMARK(RedrawTwelveCurvesOfAHundredThousandPoints)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The chart needs an application, which must end before the program does: Qt cannot tear it
// down from the exit handlers, after its own state is gone. It runs on the offscreen platform
// unless one is chosen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
