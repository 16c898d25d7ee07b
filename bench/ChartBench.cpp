#include "Ctrl/chart/Trend.h"
#include "bench/OffscreenApplication.h"

#include <QImage>
#include <QPainter>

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

/// What the trend view does for each refresh: one new point on each of its six curves, which
/// already hold `kSamples` points, then a redraw of the 640 x 480 chart that follows them,
/// showing the last minute (`state.range(0)` 0) or every point (1).
void AppendAPointToSixCurvesAndRedraw(benchmark::State& state) {
    constexpr int kViewCurves = 6;
    ctrl::Trend chart;
    const double start = ctrl::Trend::chartTime(2024, 3, 1, 0, 0, 0, 0);
    for (int curve = 0; curve < kViewCurves; ++curve) {
        chart.setCurveScale(curve, curve + 1);
        for (int sample = 0; sample < kSamples; ++sample) {
            chart.setCurveValue(curve, 50 + 40 * std::sin(sample / (200.0 + curve * 37)));
            chart.setCurveTime(curve, start + sample * kSecond);
        }
    }
    if (state.range(0) == 1)
        chart.SetXScActualRangeMin(chart.pointTime(0, 0));
    QImage image(640, 480, QImage::Format_RGB32);
    int sample = kSamples;
    for (auto _ : state) {
        for (int curve = 0; curve < kViewCurves; ++curve) {
            chart.setCurveValue(curve, 50 + 40 * std::sin(sample / (200.0 + curve * 37)));
            chart.setCurveTime(curve, start + sample * kSecond);
        }
        ++sample;
        QPainter painter(&image);
        chart.draw(painter, 0, 0, 640, 480);
    }
}
BENCHMARK(AppendAPointToSixCurvesAndRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksInAnApplication(argc, argv);
}
