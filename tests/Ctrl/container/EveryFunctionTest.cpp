// Every function the DTM offers a user interface for, opened in the DTM's own control as the
// frame's `open` opens it, in the look the suite runs in (a light palette at a device pixel ratio
// of 1, a dark one at 2), and looked at as a user looks at it: texts whole, no light patches in a
// dark palette, a picture of the window's size at the screen's pixels.
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/UnattendedDialogs.h"
#include "frame/UserInterfaceWindow.h"
#include "platform/async/Asynchronizer.h"
#include "platform/fdt/IDtm.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/QtEventPump.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/FrameDtmTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/TestImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// A square of this many logical pixels, all of it light grey or white, is a light patch.
constexpr int kPatch = 24;

class EveryFunctionTest : public testsupport::FrameDtmTest {
protected:
    /// Opens function `id` in a window, lets it read what it shows, checks it and closes it.
    void openAndLookAt(std::int32_t id, const std::shared_ptr<platform::fdt::IDtm>& dtm);

    platform::ui::QtEventPump pump{dispatcher};
};

/// Texts that a label or button cuts: their widest line is wider than the widget.
std::vector<std::string> cutTexts(const QWidget& window) {
    std::vector<std::string> cut;
    const auto check = [&](const QWidget& widget, const QString& text, int room) {
        // A widget whose parent leaves it no room (a bar collapsed with its hidden variable)
        // shows nothing to cut.
        if (widget.visibleRegion().isEmpty())
            return;
        const QFontMetrics metrics = widget.fontMetrics();
        for (const QString& line : text.split('\n'))
            if (metrics.horizontalAdvance(line) > room)
                cut.push_back(widget.objectName().toStdString() + ": " + line.toStdString());
    };
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap() ||
            label->textFormat() == Qt::RichText)
            continue;
        check(*label, label->text(), label->contentsRect().width());
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty())
            check(*button, QString(button->text()).remove('&'), button->width());
    return cut;
}

/// Whether every pixel of the logical square at `at` is light and without colour.
bool lightPatch(const testsupport::LogicalImage& image, QPoint at) {
    for (int y = at.y(); y < at.y() + kPatch; y += 2)
        for (int x = at.x(); x < at.x() + kPatch; x += 2) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.lightness() < 200 || colour.hslSaturation() > 40)
                return false;
        }
    return true;
}

void EveryFunctionTest::openAndLookAt(std::int32_t id,
                                      const std::shared_ptr<platform::fdt::IDtm>& dtm) {
    SCOPED_TRACE("function " + std::to_string(id));
    frame::UnattendedDialogs dialogs(err, "open: ");
    dialogs.start("nobody answers in this test");
    frame::UserInterfaceWindow window(frameSide, dtm);
    std::string problem;
    ASSERT_TRUE(window.open(id, problem)) << problem;
    ASSERT_TRUE(window.waitForFirstRefresh(30s));
    runFor(3s);

    QWidget& shown = window.window();
    EXPECT_EQ(cutTexts(shown), std::vector<std::string>());
    const QImage picture = window.picture();
    const qreal ratio = shown.devicePixelRatioF();
    EXPECT_EQ(picture.size(), (QSizeF(shown.size()) * ratio).toSize())
        << "the window's size at the screen's pixels";
    testsupport::keepImage(picture, "every-function-" + std::to_string(id));
    if (platform::ui::Contrast::isDark(shown.palette())) {
        const testsupport::LogicalImage image(picture);
        std::vector<std::string> patches;
        for (int y = 0; y + kPatch <= image.height(); y += kPatch / 2)
            for (int x = 0; x + kPatch <= image.width(); x += kPatch / 2)
                if (lightPatch(image, QPoint(x, y)))
                    patches.push_back(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(patches, std::vector<std::string>()) << "light patches in a dark palette";
    }
    EXPECT_EQ(dialogs.cancelled(), 0) << err.str();
    EXPECT_TRUE(window.close());
}

/// The functions the DTM offers offline open first; the others once it is connected, as a
/// frame opens a function that works on the device.
TEST_F(EveryFunctionTest, EachOpensWholeAndReadableInTheSuitesLook) {
    frame::DtmInstance dtm(frameSide, err, "open: ");
    ASSERT_TRUE(dtm.open()) << err.str();
    const auto functions = frame::listedFunctions(
        dtm.dtm()->GetFunctions(frame::operationStateDocument("engineering")));
    ASSERT_GT(functions.size(), 10u);
    for (const bool online : {false, true}) {
        if (online) {
            ASSERT_TRUE(dtm.setCommunication(line.communication()));
            ASSERT_TRUE(dtm.connect()) << err.str();
        }
        for (const auto& function : functions)
            if (function.hasGui && function.enabled != online)
                openAndLookAt(function.id, dtm.dtm());
    }
    EXPECT_TRUE(dtm.close());
}

/// A dialog that waits for an answer is in the window's picture, centred over the window, both
/// at the screen's pixels: at a device pixel ratio of 2 neither shrinks to a quarter.
TEST_F(EveryFunctionTest, ADialogWaitingIsInThePictureAtTheScreensPixels) {
    frame::DtmInstance dtm(frameSide, err, "open: ");
    ASSERT_TRUE(dtm.open()) << err.str();
    frame::UserInterfaceWindow window(frameSide, dtm.dtm());
    std::string problem;
    ASSERT_TRUE(window.open(4096, problem)) << problem;
    ASSERT_TRUE(window.waitForFirstRefresh(30s));
    const QColor magenta(255, 0, 255);
    QDialog dialog(&window.window());
    dialog.setWindowTitle("Waiting");
    dialog.resize(200, 100);
    QPalette ground = dialog.palette();
    ground.setColor(QPalette::Window, magenta);
    dialog.setPalette(ground);
    dialog.setAutoFillBackground(true);
    QImage picture;
    platform::async::Asynchronizer look;
    look.setHandlers(
        [&] {
            look.Stop();
            picture = window.picture();
            dialog.reject();
        },
        nullptr);
    look.Start(100);
    platform::ui::runModal(dialog);
    ASSERT_FALSE(picture.isNull());
    testsupport::keepImage(picture, "open-with-a-dialog");

    const QWidget& shown = window.window();
    EXPECT_EQ(picture.size(), (QSizeF(shown.size()) * shown.devicePixelRatioF()).toSize());
    const testsupport::LogicalImage image(picture);
    const QPoint centre(image.width() / 2, image.height() / 2 + 10);
    for (const int dx : {-90, 0, 90}) {
        SCOPED_TRACE(dx);
        EXPECT_EQ(image.pixelColor(centre + QPoint(dx, 0)), magenta) << "the dialog, whole";
    }
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3),
              shown.palette().color(QPalette::Window))
        << "the window fills the picture";
    EXPECT_TRUE(window.close());
}

/// The frame connects for every function the DTM offers only while connected, its own ones
/// too, and sets a language before it connects, which the DTM takes while it is not connected.
TEST(OpenCommandTest, OnlineFunctionsConnectAndTakeTheLanguageSetBefore) {
    const std::filesystem::path folder = testsupport::makeTempDir("fdtframe-open-online");
    const struct {
        std::vector<std::string> arguments;
        const char* picture;
    } runs[] = {
        {{"--events", "open", "2304"}, "fdtframe-open-2304"},
        {{"--events", "open", "2305"}, "fdtframe-open-2305"},
        {{"--events", "open", "64", "--language", "1031"}, "fdtframe-open-64-de"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.picture);
        const std::string image = (folder / (std::string(run.picture) + ".png")).string();
        auto arguments = run.arguments;
        arguments.insert(arguments.end(), {"--screenshot", image});
        const auto result = testsupport::runFdtframe(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find("IFdtCommunication.ConnectRequest("), std::string::npos);
        const QImage rendered(QString::fromStdString(image));
        ASSERT_FALSE(rendered.isNull());
        testsupport::keepImage(rendered, run.picture);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
