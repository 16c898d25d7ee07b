#pragma once

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

/// The main of a benchmark of widgets. Widgets need an application, which must end before the
/// program does: Qt cannot tear it down from the exit handlers, after its own state is gone. It
/// runs on the offscreen platform unless one is chosen.
inline int runBenchmarksInAnApplication(int argc, char** argv) {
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
