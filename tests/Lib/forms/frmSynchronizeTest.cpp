// The data-set synchronisation dialog: its answers, the write-changes choice that needs the
// caller's consent, and its texts in the caller's language.
#include "Lib/forms/frmSynchronize.h"

#include "platform/ui/MousePointer.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

namespace {

using lib::frmSynchronize;
using platform::ui::ScreenMousePointer;
using platform::ui::SetScreenMousePointer;

class frmSynchronizeTest : public testsupport::QtVirtualTimeTest {
protected:
    frmSynchronizeTest() { SetScreenMousePointer(platform::ui::vbDefault); }
    ~frmSynchronizeTest() override { SetScreenMousePointer(platform::ui::vbDefault); }

    /// Shows `dialog` as a caller does and lets it become the active window.
    void show(frmSynchronize& dialog) {
        dialog.show();
        dialog.activateWindow();
        settle();
    }
    template <class W> static W& part(frmSynchronize& dialog, const char* name) {
        auto* widget = dialog.findChild<W*>(QString::fromLatin1(name));
        if (!widget)
            throw std::runtime_error(std::string("the dialog has no ") + name);
        return *widget;
    }
    static std::string text(frmSynchronize& dialog, const char* name) {
        return part<QLabel>(dialog, name).text().toStdString();
    }
};

TEST_F(frmSynchronizeTest, EachChoiceAnswersHidesTheDialogAndGivesBackThePointer) {
    enum class Act { Click, Escape, Close };
    const struct {
        const char* what;
        Act act;
        std::int16_t answer;
    } cases[] = {
        {"cmdUpload", Act::Click, 1},       {"cmdDownload", Act::Click, 2},
        {"cmdWriteChanges", Act::Click, 3}, {"cmdCancel", Act::Click, -1},
        {"Escape key", Act::Escape, -1},    {"close button", Act::Close, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frmSynchronize dialog;
        dialog.IncSyncEnabled = true;
        show(dialog);
        EXPECT_EQ(dialog.QuestionResult, 0);
        EXPECT_EQ(ScreenMousePointer(), platform::ui::vbArrow)
            << "the active dialog shows the arrow";

        switch (c.act) {
        case Act::Click:
            part<QAbstractButton>(dialog, c.what).click();
            break;
        case Act::Escape: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &escape);
            break;
        }
        case Act::Close:
            dialog.close();
            break;
        }
        settle();
        EXPECT_EQ(dialog.QuestionResult, c.answer);
        EXPECT_EQ(dialog.result(), c.answer) << "what exec() answers";
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(ScreenMousePointer(), platform::ui::vbDefault);

        show(dialog);
        EXPECT_EQ(dialog.QuestionResult, 0) << "a new showing waits for a new answer";
    }
}

TEST_F(frmSynchronizeTest, WriteChangesCannotBeChosenWithoutTheCallersConsent) {
    frmSynchronize dialog;
    show(dialog);
    auto& writeChanges = part<QToolButton>(dialog, "cmdWriteChanges");
    EXPECT_FALSE(writeChanges.isEnabled());
    writeChanges.click();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&writeChanges, &space);
    settle();
    EXPECT_EQ(dialog.QuestionResult, 0);
    EXPECT_TRUE(dialog.isVisible());

    part<QToolButton>(dialog, "cmdDownload").click();
    EXPECT_EQ(dialog.QuestionResult, 2);

    dialog.IncSyncEnabled = true;
    show(dialog);
    EXPECT_TRUE(writeChanges.isEnabled()) << "each showing follows the field";
}

TEST_F(frmSynchronizeTest, TextsComeFromTheStringTableInTheCallersLanguage) {
    const struct {
        const char* language;
        const char* title;
        const char* upload;
        const char* download;
        const char* writeChanges;
        const char* infoStart;
    } cases[] = {
        {"de", "PT-101 - Synchronisation der Datensätze",
         "Vom Gerät laden\nden kompletten Datensatz aus dem Gerät laden",
         "Zum Gerät speichern\nden kompletten Datensatz im Gerät speichern",
         "Änderungen zum Gerät schreiben\nalle Änderungen in das Gerät schreiben",
         "Der Datensatz des DTM"},
        {"en", "PT-101 - Synchronization of Data Sets",
         "Load from Device\nload the complete data set from the device",
         "Save to Device\nsave the complete data set to the device",
         "Write Changes to Device\nwrite all changes to the device", "The data set of the DTM"},
        // An empty language would pick every translation at once.
        {"", "PT-101 - Synchronization of Data Sets",
         "Load from Device\nload the complete data set from the device",
         "Save to Device\nsave the complete data set to the device",
         "Write Changes to Device\nwrite all changes to the device", "The data set of the DTM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        frmSynchronize dialog;
        dialog.DTMCaption = "PT-101";
        dialog.Language = c.language;
        show(dialog);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
        EXPECT_EQ(text(dialog, "lblUpload"), c.upload);
        EXPECT_EQ(text(dialog, "lblDownload"), c.download);
        EXPECT_EQ(text(dialog, "lblWriteChanges"), c.writeChanges);
        const auto info = text(dialog, "txtInfo");
        EXPECT_EQ(info.rfind(c.infoStart, 0), 0u) << info;
        EXPECT_EQ(info.find('|'), std::string::npos) << "one language only";
        EXPECT_EQ(part<QPushButton>(dialog, "cmdCancel").text().toStdString(), "Cancel");
        const testsupport::LogicalImage image = testsupport::renderWidget(
            dialog, std::string("frmSynchronize-") + (*c.language ? c.language : "default"));
        // The explanation reads on its ground.
        const QLabel& explained = part<QLabel>(dialog, "txtInfo");
        const QRect inside(explained.mapTo(&dialog, QPoint(0, 0)), explained.size());
        EXPECT_GE(testsupport::contrastWithin(
                      image, inside, explained.palette().color(explained.backgroundRole())),
                  4.5);
    }
}

} // namespace
