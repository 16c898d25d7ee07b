// The main of the widget suites: the application runs on the offscreen platform unless the
// environment chose another, so the suites need no display and draw the same pixels everywhere.
// TSY_TEST_PALETTE=dark gives the application a dark palette, so that the same suites show
// whether the widgets stay readable in the user's colours. The arguments --palette=NAME and
// --scale-factor=N set TSY_TEST_PALETTE and QT_SCALE_FACTOR for the run: CTest runs every
// widget suite once more so, in a dark palette at a device pixel ratio of 2.

#include <QApplication>
#include <QPalette>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

QPalette darkPalette() {
    const QColor text(230, 230, 230);
    const QColor greyed(128, 128, 128);
    QPalette dark;
    const struct {
        QPalette::ColorRole role;
        QColor colour;
    } roles[] = {
        {QPalette::Window, QColor(45, 45, 48)},
        {QPalette::WindowText, text},
        {QPalette::Base, QColor(30, 30, 32)},
        {QPalette::AlternateBase, QColor(40, 40, 44)},
        {QPalette::Text, text},
        {QPalette::Button, QColor(58, 58, 62)},
        {QPalette::ButtonText, text},
        {QPalette::BrightText, QColor(255, 255, 255)},
        {QPalette::Light, QColor(90, 90, 96)},
        {QPalette::Midlight, QColor(74, 74, 78)},
        {QPalette::Mid, QColor(40, 40, 42)},
        {QPalette::Dark, QColor(28, 28, 30)},
        {QPalette::Shadow, QColor(0, 0, 0)},
        {QPalette::Highlight, QColor(42, 120, 210)},
        {QPalette::HighlightedText, QColor(255, 255, 255)},
        {QPalette::ToolTipBase, QColor(58, 58, 62)},
        {QPalette::ToolTipText, text},
        {QPalette::PlaceholderText, greyed},
        {QPalette::Link, QColor(100, 170, 255)},
        {QPalette::LinkVisited, QColor(180, 140, 255)},
    };
    for (const auto& [role, colour] : roles)
        dark.setColor(role, colour);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, greyed);
    return dark;
}

/// Takes the look arguments out of the command line and sets the variables they name.
void takeLookArguments(int& argc, char** argv) {
    const struct {
        const char* prefix;
        const char* variable;
    } looks[] = {{"--palette=", "TSY_TEST_PALETTE"}, {"--scale-factor=", "QT_SCALE_FACTOR"}};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        bool taken = false;
        for (const auto& look : looks)
            if (std::strncmp(argv[i], look.prefix, std::strlen(look.prefix)) == 0) {
                qputenv(look.variable, argv[i] + std::strlen(look.prefix));
                taken = true;
            }
        if (!taken)
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    takeLookArguments(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (const QByteArray palette = qgetenv("TSY_TEST_PALETTE"); palette == "dark") {
        QApplication::setPalette(darkPalette());
    } else if (!palette.isEmpty()) {
        std::fprintf(stderr, "TSY_TEST_PALETTE: no palette named '%s'\n", palette.constData());
        return 2;
    }
    return RUN_ALL_TESTS();
}
