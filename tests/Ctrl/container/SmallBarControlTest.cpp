/*
 * Creates a button bar by its ProgID in a test host and checks its layout, drawing, tooltips,
 * events and argument checks. The extender sets the outer size and gives access to the window,
 * whose child widgets are found by object name, while the bar object takes the commands. Layout
 * tests first set visibility and width, then call Resize and compare positions in twips, 15 to a
 * pixel. Clicks and keys are sent to the real widgets and come back through the sink, which can
 * also cancel a key. Drawing is judged from rendered images.
 */
#include "Ctrl/container/SmallBarControl.h"

#include "Ctrl/container/CtrlPictures.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/SmallBarControlEvents.h"
#include "Ctrl/container/ctrlDTMStatus.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/com/ComError.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Twips.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/qt/TestImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ctrl;
using platform::ui::placementInTwips;
using testsupport::throwsComError;

// Ties each button type to the object name of its widget. The lookup in the fixture and the loops
// over the buttons rely on this table, so a new type needs an entry here.
const std::pair<enumBarButtons, const char*> kButtonNames[] = {
    {buttonDownload, "cmdDownloadS"},   {buttonUpload, "cmdUploadS"},
    {buttonWrite, "cmdWriteS"},         {buttonSetDefault, "cmdSetDefaultS"},
    {buttonReconnect, "cmdReconnectS"}, {buttonRefresh, "cmdRefreshS"},
    {buttonHelp, "cmdHelpS"},           {buttonPrint, "cmdPrintS"}};

/// Records the bar's events; a key listed in `swallow` is set to 0.
class RecordingBarSink : public SmallBarControlEvents {
public:
    void OnBarButtonClick(enumBarButtons& ButtonType) override { clicks.push_back(ButtonType); }
    // The key is recorded before it may be zeroed, so a swallowed key still shows up in the list.
    // KeyAscii is a reference, and the 0 written to it is what the bar sees afterwards.
    void OnBarButtonKeyPress(enumBarButtons& ButtonType, std::int16_t& KeyAscii) override {
        keys.emplace_back(ButtonType, KeyAscii);
        if (KeyAscii == swallow)
            KeyAscii = 0;
    }

    std::vector<enumBarButtons> clicks;
    std::vector<std::pair<enumBarButtons, std::int16_t>> keys;
    // No character has the code -1, so by default every key passes.
    std::int16_t swallow = -1;
};

/// A bar created by its ProgID in a host that measures in twips, 9000 twips (600 pixels) wide.
class SmallBarControlTest : public ctrltest::CtrlTest {
protected:
    // The members are complete when this body runs, so the bar already exists. The height of 330
    // twips is 22 pixels.
    SmallBarControlTest() {
        extender.Move(0, 0, 9000, 330);
        extender.SetVisible(true);
        bar->setSink(sink);
    }

    // Searches below the extender's window, so it finds the buttons of the fixture's bar and not
    // those of another bar in the same host.
    QAbstractButton& button(enumBarButtons type) {
        for (const auto& [each, name] : kButtonNames)
            if (each == type)
                return *extender.window()->findChild<QAbstractButton*>(name);
        throw std::logic_error("no such button");
    }
    // The indicator is the frame that gets placed in the layout; the label imgIndicatorS carries
    // its picture and its tooltip.
    QWidget& indicator() { return *extender.window()->findChild<QWidget*>("IndicatorS"); }
    QLabel& strip() { return *extender.window()->findChild<QLabel*>("imgIndicatorS"); }

    // Sends the release as well as the press, because a Qt button clicks on the release of the
    // space bar. Without text the event stands for a key that types no character.
    void press(QWidget& target, int key, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(&target, &up);
    }

    void rightClick(QWidget& target, Qt::MouseButton mouseButton = Qt::RightButton) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), mouseButton,
                          mouseButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }

    // The order matters: the controls need the host, the extender comes from the controls, and the
    // bar is the object inside the extender. A failed cast leaves bar null.
    platform::ui::Controls controls{*host};
    platform::ui::Extender& extender = controls.Add(SmallBarControl::ProgID, "ctrlSmallBarControl");
    std::shared_ptr<SmallBarControl> bar =
        std::dynamic_pointer_cast<SmallBarControl>(extender.Object());
    std::shared_ptr<RecordingBarSink> sink = std::make_shared<RecordingBarSink>();
};

TEST_F(SmallBarControlTest, StartsWithHelpAndPrintShownAllEnabledAndTheCellEmbedded) {
    ASSERT_NE(bar, nullptr);
    for (const auto& [type, name] : kButtonNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bar->ButtonVisible(type), type == buttonHelp || type == buttonPrint);
        EXPECT_TRUE(button(type).isEnabled());
    }
    ASSERT_NE(bar->StatusCell(), nullptr);
    EXPECT_EQ(bar->StatusCellHost().Name(), "ctrlDTMStatus");
    // The cell is a control of its own, placed straight into the bar's window, so its position is
    // measured from the bar's left edge.
    EXPECT_EQ(bar->StatusCellHost().Container(), extender.window());
    EXPECT_TRUE(bar->StatusCellHost().Visible());
    EXPECT_EQ(extender.Height(), 330);
    EXPECT_EQ(indicator().size(), QSize(16, 16));
}

TEST_F(SmallBarControlTest, LaysTheButtonsOutInTwoGroupsAroundTheStatusCell) {
    // In order from left to right, which is not the order of the name table.
    const std::vector<enumBarButtons> allLeft = {buttonRefresh, buttonReconnect, buttonSetDefault,
                                                 buttonUpload,  buttonDownload,  buttonWrite};
    // The left group is packed from 0 with one twip between buttons: refresh is 690 wide, so
    // reconnect starts at 691. The right group hangs on the right edge: help at 9000 - 331 = 8669,
    // print at 8669 - 331 = 8338, the indicator at 8338 - 241 = 8097. The cell fills the rest:
    // with all buttons it starts at 3575 + 690 = 4265 and is 8097 - 4265 = 3832 wide. With refresh
    // hidden, reconnect starts at 1 and not at 0.
    const struct {
        const char* name;
        double width;
        std::vector<enumBarButtons> left; // shown of the left group
        bool helpAndPrint;
        std::map<enumBarButtons, double> lefts;
        double indicatorLeft;
        double cellLeft, cellWidth;
    } cases[] = {
        {"default", 9000, {}, true, {{buttonHelp, 8669}, {buttonPrint, 8338}}, 8097, 0, 8097},
        {"all",
         9000,
         allLeft,
         true,
         {{buttonRefresh, 0},
          {buttonReconnect, 691},
          {buttonSetDefault, 1502},
          {buttonUpload, 2193},
          {buttonDownload, 2884},
          {buttonWrite, 3575},
          {buttonHelp, 8669},
          {buttonPrint, 8338}},
         8097,
         4265,
         3832},
        {"no-refresh",
         9000,
         {buttonReconnect},
         true,
         {{buttonReconnect, 1}, {buttonHelp, 8669}, {buttonPrint, 8338}},
         8097,
         811,
         7286},
        {"indicator-alone", 9000, {buttonRefresh}, false, {{buttonRefresh, 0}}, 8759, 690, 8069},
        // Wider than 32767 twips: the positions do not overflow.
        {"wide",
         36000,
         allLeft,
         true,
         {{buttonRefresh, 0}, {buttonWrite, 3575}, {buttonHelp, 35669}, {buttonPrint, 35338}},
         35097,
         4265,
         30832},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One bar serves all cases, so every left button is set explicitly, hidden ones too;
        // otherwise buttons from the case before would stay.
        for (const auto type : allLeft)
            bar->SetButtonVisible(type,
                                  std::find(c.left.begin(), c.left.end(), type) != c.left.end());
        bar->SetButtonVisible(buttonHelp, c.helpAndPrint);
        bar->SetButtonVisible(buttonPrint, c.helpAndPrint);
        extender.SetWidth(c.width);
        // Runs after visibility and width are both set, so the positions checked below belong to
        // the finished state.
        bar->Resize();

        const testsupport::LogicalImage image =
            testsupport::renderWidget(*extender.window(), std::string("SmallBarControl_") + c.name);
        for (const auto& [type, left] : c.lefts) {
            SCOPED_TRACE(type);
            EXPECT_EQ(placementInTwips(button(type)).left, left);
            EXPECT_EQ(placementInTwips(button(type)).top, 0);
            // Twips seldom divide evenly by 15, so the pixel position is the rounded one: print at
            // 8338 / 15 = 555.87 lands on pixel 556.
            EXPECT_EQ(button(type).geometry().left(), std::lround(left / 15));
        }
        EXPECT_EQ(placementInTwips(indicator()).left, c.indicatorLeft);
        // 45 twips are 3 pixels, which centres the 16 pixel indicator in the 22 pixel bar.
        EXPECT_EQ(placementInTwips(indicator()).top, 45);
        const auto& cell = bar->StatusCellHost();
        EXPECT_EQ(cell.Left(), c.cellLeft);
        EXPECT_EQ(cell.Width(), c.cellWidth);
        EXPECT_FALSE(bar->StatusCell()->DoubleHeight());
        // The cell's icon box begins one pixel into the cell.
        EXPECT_EQ(
            image.pixelColor(std::lround(c.cellLeft / 15) + 1, 1),
            platform::ui::Contrast::designGround(QColor(224, 224, 224), QApplication::palette()));
    }
}

TEST_F(SmallBarControlTest, TheEmbeddedCellShowsFillAndSweepBetweenTheButtons) {
    // Default layout: the cell from 0 to 8097 twips, 540 pixels, so its bar's inner area is
    // 540 - 38 - 4 = 498 pixels wide and 16 high, from (40, 3) on.
    const auto& cell = bar->StatusCell();
    // The pixel coordinates below depend on this size, so a different one ends the test here: 8097
    // twips round to 540 pixels and 330 are 22.
    ASSERT_EQ(bar->StatusCellHost().window()->geometry(), QRect(0, 0, 540, 22));
    cell->SetStatusIcon(csiConnected);
    cell->SetValue(50);
    testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "SmallBarControl_fill");
    // A value of 50 fills half of the 498 inner pixels, 249, counted along one row; the next check
    // covers the full height.
    EXPECT_EQ(testsupport::runOf(image, 40, 17, QColor(0, 255, 255)), 249);
    EXPECT_TRUE(testsupport::filledWith(image, QRect(40, 3, 249, 16), QColor(0, 255, 255)));
    EXPECT_EQ(image.pixelColor(2 + CtrlPictures::kIconScreenX, 1 + CtrlPictures::kIconScreenY),
              CtrlPictures::kIconScreens[csiConnected]);

    // The value -1 switches from the fill to the sweep, which AutoProgress moves on step by step;
    // 50 steps bring it half way.
    cell->SetValue(-1);
    for (int step = 0; step < 50; ++step)
        cell->AutoProgress();
    image = testsupport::renderWidget(*extender.window(), "SmallBarControl_sweep");
    // Half way: the block's strong end at inner column 248 - 25 + 31, over the whole height.
    EXPECT_TRUE(
        testsupport::filledWith(image, QRect(40 + 254, 3, 1, 16), CtrlPictures::kSweepStrong));
    // The column right after the strong end already has the ground colour, which pins the end of
    // the block to one pixel.
    EXPECT_TRUE(testsupport::filledWith(
        image, QRect(40 + 255, 3, 1, 16),
        platform::ui::Contrast::designGround(QColor(224, 224, 224), QApplication::palette())));
}

TEST_F(SmallBarControlTest, PicturesStandOutFromTheButtonFaceInAnyPalette) {
    for (const auto type : {buttonRefresh, buttonReconnect, buttonSetDefault, buttonUpload,
                            buttonDownload, buttonWrite})
        bar->SetButtonVisible(type, true);
    bar->Resize();
    // One image serves all the checks below, so each button has to be visible and placed before it
    // is drawn.
    const testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "SmallBarControl_pictures");
    // Points of each picture, in the picture's own pixels: the computer's case, and what tells
    // the buttons apart (arrows, the question mark, the printer and its paper).
    const struct {
        enumBarButtons type;
        QSize size;
        std::vector<QPoint> strokes;
    } cases[] = {
        {buttonDownload, {40, 16}, {{2, 5}, {18, 8}}},
        {buttonUpload, {40, 16}, {{2, 5}, {18, 8}}},
        {buttonWrite, {40, 16}, {{2, 5}, {18, 8}}},
        {buttonSetDefault, {40, 16}, {{2, 5}, {18, 8}}},
        {buttonReconnect, {40, 16}, {{2, 5}, {18, 5}}},
        {buttonRefresh, {40, 16}, {{2, 5}, {18, 11}}},
        {buttonHelp, {16, 16}, {{7, 12}}},
        // The printer's body, the outlines of the sheets above and below it, a line of print.
        {buttonPrint, {16, 16}, {{2, 7}, {4, 3}, {4, 12}, {7, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The picture in the middle of the face; the face's colour beside it.
        const QRect face = button(c.type).geometry();
        // Integer division matches whole pixels: a 40 pixel picture on a 46 pixel face begins 3
        // pixels in.
        const QPoint picture(face.left() + (face.width() - c.size.width()) / 2,
                             face.top() + (face.height() - c.size.height()) / 2);
        // The colour is sampled one pixel left of the picture and not written down, so the
        // comparison holds for whatever face colour the palette gives.
        const QColor ground = image.pixelColor(picture + QPoint(-1, c.size.height() / 2));
        // Asks for a minimum contrast and not for exact colours, so a picture may be drawn
        // differently as long as its strokes can be told from the face.
        for (const QPoint& stroke : c.strokes)
            EXPECT_GE(platform::ui::Contrast::ratio(image.pixelColor(picture + stroke), ground),
                      platform::ui::Contrast::kDistinct)
                << stroke.x() << "," << stroke.y();
    }
}

TEST_F(SmallBarControlTest, TheCellKeepsItsPlaceWhenThereIsNoRoomOrItIsHidden) {
    for (const auto type : {buttonRefresh, buttonReconnect, buttonSetDefault, buttonUpload,
                            buttonDownload, buttonWrite})
        bar->SetButtonVisible(type, true);
    bar->Resize();
    // A reference, so later reads give the current placement and not a copy from before the
    // resize.
    auto& cell = bar->StatusCellHost();
    ASSERT_EQ(cell.Left(), 4265);
    // At 3000 twips the indicator would belong at 3000 - 903 = 2097, left of the cell's start at
    // 4265. The width would be negative, so the cell keeps both its old position and its old
    // width.
    extender.SetWidth(3000);
    bar->Resize();
    EXPECT_EQ(cell.Left(), 4265);
    EXPECT_EQ(cell.Width(), 3832);

    extender.SetWidth(9000);
    // A hidden cell is left out of the layout. With the write button gone, a visible cell would
    // move to 2884 + 690 = 3574, but this one stays at 4265 and keeps its double height.
    cell.SetVisible(false);
    bar->StatusCell()->SetDoubleHeight(true);
    bar->SetButtonVisible(buttonWrite, false);
    bar->Resize();
    EXPECT_TRUE(bar->StatusCell()->DoubleHeight());
    EXPECT_EQ(cell.Left(), 4265);
}

TEST_F(SmallBarControlTest, LifeSignalsTurnTheIndicatorThroughItsStrip) {
    // The expected point is the strip's shift behind a 16 pixel window, hence negative. Codes 1, 2
    // and 3 each move it one phase, 16 pixels up, and the eighth step returns to 0; codes 0 and 4
    // leave the phase alone. The last signal picks the column: code 2 gives 16 plus the offset, so
    // with offset 32 after one step the shift is (-48, -16).
    const struct {
        const char* name;
        std::vector<std::int32_t> codes;
        std::int32_t offset;
        QPoint strip;
    } cases[] = {
        {"one", {1}, 0, {0, -16}},
        {"full turn", {1, 1, 1, 1, 1, 1, 1, 1}, 0, {0, 0}},
        {"other codes", {0, 4, 1}, 0, {0, -16}},
        {"finished and waiting", {3, 2}, 0, {-16, -32}},
        {"disturbed waiting", {2}, 32, {-48, -16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bar per case, so each starts at phase 0.
        auto& other = controls.Add(SmallBarControl::ProgID, c.name);
        const auto fresh = std::dynamic_pointer_cast<SmallBarControl>(other.Object());
        for (const std::int32_t code : c.codes)
            fresh->LifeSignal(code, c.offset);
        // The window shows the frame the strip has there, cut from it.
        const QLabel& shown = *other.window()->findChild<QLabel*>("imgIndicatorS");
        // The strip is made for the label's own pixel ratio, otherwise the two images would differ
        // in size on a scaled display. Negating the shift gives the corner to cut from: (-48, -16)
        // becomes (48, 16).
        const QPixmap strip = CtrlPictures::indicatorStrip(shown.devicePixelRatioF());
        EXPECT_EQ(shown.pixmap().toImage(),
                  CtrlPictures::cut(strip, QRect(-c.strip, QSize(16, 16))).toImage());
        // Comes last in the loop, since the label and the extender are used by reference up to
        // here.
        controls.Remove(c.name);
    }

    // The cases above ran on bars of their own, so this one is still at phase 0 and a single
    // signal brings it to phase 1.
    bar->LifeSignal(lib::kLifeSignalWaitingForCommand, 32); // phase 1, yellow sectors on a red disc
    const testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "SmallBarControl_signal");
    const QRect frame = indicator().geometry();
    const QPoint centre = frame.topLeft() + QPoint(8, 8);
    // The two points mirror each other across the vertical axis, and at phase 1 one falls in a
    // sector and the other on the disc. Index 3 is the column: a shift of 48 divided by 16.
    EXPECT_EQ(image.pixelColor(centre + QPoint(3, -3)), CtrlPictures::kIndicatorSectors[3]);
    EXPECT_EQ(image.pixelColor(centre + QPoint(-3, -3)), CtrlPictures::kIndicatorDiscs[3]);
    // No blended edge colours are allowed: each pixel of the frame is sector, disc or window
    // background.
    for (const QColor& colour : testsupport::coloursIn(image, frame))
        EXPECT_TRUE(colour == CtrlPictures::kIndicatorSectors[3] ||
                    colour == CtrlPictures::kIndicatorDiscs[3] ||
                    colour.rgb() == extender.window()->palette().color(QPalette::Window).rgb())
            << colour.name().toStdString();
}

TEST_F(SmallBarControlTest, RightClicksOnTheIndicatorToggleItsTooltip) {
    bar->SetIndicatorToolTip("last 12.5 ms");
    EXPECT_EQ(strip().toolTip(), ""); // stored, not shown while the toggle is off
    // The left button is the counter-check: it must not switch the tooltip on.
    rightClick(strip(), Qt::LeftButton);
    EXPECT_EQ(strip().toolTip(), "");
    rightClick(strip());
    EXPECT_EQ(strip().toolTip(), "last 12.5 ms");
    // While the toggle is on, a new text reaches the label at once, without another click.
    bar->SetIndicatorToolTip("average 10.1 ms");
    EXPECT_EQ(strip().toolTip(), "average 10.1 ms");
    // The second right click clears the label's tooltip, although the bar has been given a text.
    rightClick(strip());
    EXPECT_EQ(strip().toolTip(), "");
}

TEST_F(SmallBarControlTest, TooltipsFollowTheLibrarysLanguage) {
    const struct {
        enumBarButtons type;
        const char* english;
        const char* german;
    } cases[] = {
        {buttonDownload, "save the complete data set to the device",
         "den kompletten Datensatz im Gerät speichern"},
        {buttonUpload, "load the complete data set from the device",
         "den kompletten Datensatz aus dem Gerät laden"},
        {buttonWrite, "write all changes to the device", "alle Änderungen in das Gerät schreiben"},
        {buttonSetDefault, "set all persistent variables to the default value",
         "alle persistenten Variablen auf den Standardwert setzen"},
        {buttonReconnect, "Attemp to reconnect to the device",
         "Versuche erneut, mit dem Gerät zu verbinden"},
        {buttonRefresh, "Refresh Online Data", "Online-Datensatz aktualisieren"},
        {buttonHelp, "Open the DTM Manual", "DTM-Handbuch öffnen"},
        {buttonPrint, "print data associated with the current dialog",
         "die Daten des aktuellen Dialogs drucken"},
    };
    // The language is set outside the bar, so each change needs UpdateLanguageToolTips before the
    // buttons show it. English is set explicitly, which gives the German pass a known starting
    // text.
    PlinthCtlCompat::SetDefaultLanguage("|en");
    bar->UpdateLanguageToolTips();
    for (const auto& c : cases)
        EXPECT_EQ(button(c.type).toolTip().toStdString(), c.english);
    PlinthCtlCompat::SetDefaultLanguage("|de");
    for (const auto& c : cases) // nothing changes until the container asks
        EXPECT_EQ(button(c.type).toolTip().toStdString(), c.english);
    bar->UpdateLanguageToolTips();
    for (const auto& c : cases)
        EXPECT_EQ(button(c.type).toolTip().toStdString(), c.german);
}

TEST_F(SmallBarControlTest, ClicksAndKeysAreRaisedWithTheButtonType) {
    // Refresh is hidden at the start, unlike help and print, so it is shown before it is clicked.
    bar->SetButtonVisible(buttonRefresh, true);
    button(buttonRefresh).click();
    button(buttonPrint).click();
    EXPECT_EQ(sink->clicks, (std::vector<enumBarButtons>{buttonRefresh, buttonPrint}));

    // Tab is sent without text and still arrives as 9, so the code cannot come from the event's
    // text alone; the letter a arrives as 97.
    press(button(buttonHelp), Qt::Key_Tab);
    press(button(buttonHelp), Qt::Key_A, "a");
    press(button(buttonHelp), Qt::Key_Shift); // no character: no event
    EXPECT_EQ(sink->keys, (std::vector<std::pair<enumBarButtons, std::int16_t>>{{buttonHelp, 9},
                                                                                {buttonHelp, 97}}));

    // The space bar clicks a button unless the handler swallows the key.
    press(button(buttonHelp), Qt::Key_Space, " ");
    EXPECT_EQ(sink->clicks.back(), buttonHelp);
    // 32 is the space character. The handler sets it to 0, so no click follows, yet the key itself
    // was reported and recorded.
    sink->swallow = 32;
    sink->clicks.clear();
    press(button(buttonPrint), Qt::Key_Space, " ");
    EXPECT_TRUE(sink->clicks.empty());
    EXPECT_EQ(sink->keys.back(), std::make_pair(buttonPrint, std::int16_t{32}));
}

TEST_F(SmallBarControlTest, ButtonMembersNameAButtonByItsType) {
    bar->SetButtonEnabled(buttonHelp, false);
    EXPECT_FALSE(button(buttonHelp).isEnabled());
    bar->SetTabStop(false);
    // Without a tab stop a button can still take the focus by mouse; with it, by mouse and Tab.
    // The setting applies to the whole bar and not to one button.
    for (const auto& [type, name] : kButtonNames)
        EXPECT_EQ(button(type).focusPolicy(), Qt::ClickFocus) << name;
    bar->SetTabStop(true);
    EXPECT_EQ(button(buttonUpload).focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(bar->SetFocusButton(buttonPrint).isEmpty());

    // Makes values that name no button. 0 and 9 lie just outside the accepted types and -1 is
    // negative; each of the four members must answer with the subscript error.
    const auto outside = [](std::int32_t type) { return static_cast<enumBarButtons>(type); };
    EXPECT_THAT([&] { bar->ButtonVisible(outside(0)); },
                throwsComError(platform::com::kSubscriptOutOfRange));
    EXPECT_THAT([&] { bar->SetButtonVisible(outside(9), true); },
                throwsComError(platform::com::kSubscriptOutOfRange));
    EXPECT_THAT([&] { bar->SetButtonEnabled(outside(-1), true); },
                throwsComError(platform::com::kSubscriptOutOfRange));
    EXPECT_THAT([&] { bar->SetFocusButton(outside(9)); },
                throwsComError(platform::com::kSubscriptOutOfRange));
}

} // namespace
