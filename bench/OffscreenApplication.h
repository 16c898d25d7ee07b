#pragma once

#include <QApplication>
#include <QtGlobal>

#include <memory>

/// Widgets need an application: the benchmarks that measure them make one on first use, on the
/// offscreen platform unless one is chosen, and keep it for the rest of the program.
inline void ensureOffscreenApplication() {
    static std::unique_ptr<QApplication> application;
    if (application)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
}
