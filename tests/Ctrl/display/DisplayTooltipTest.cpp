#include "Ctrl/display/DisplayTooltip.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/display/DisplayColors.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Twips.h"
#include "tests/Ctrl/display/DisplayStackTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/qt/TestImages.h"

#include <QPalette>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ctrl;
using platform::ui::Contrast;
using platform::ui::Twips;
using testsupport::throwsComError;

class DisplayTooltipTest : public ctrltest::DisplayStackTest {
protected:
    DisplayTooltipTest() {
        page.Items().AddParameterItem("PV^I0001", 4).ValueItem().SetLabelCaption("Pressure");
        page.Layout(true, 1, true, 0);
        settle();
    }

    /// The paragraphs of the tooltip.
    std::vector<QTextBlock> blocks(const DisplayTooltip& tooltip) const {
        std::vector<QTextBlock> all;
        for (QTextBlock block = tooltip.browser().document()->begin(); block.isValid();
             block = block.next())
            all.push_back(block);
        return all;
    }

    /// The character format of the piece of `block` that holds `text`.
    static QTextCharFormat formatOf(const QTextBlock& block, const QString& text) {
        for (auto piece = block.begin(); !piece.atEnd(); ++piece)
            if (piece.fragment().text().contains(text))
                return piece.fragment().charFormat();
        ADD_FAILURE() << "no piece " << text.toStdString();
        return {};
    }

    DisplayContainer& page = *stack->AddPage("Main", "Device", 0);
};

TEST_F(DisplayTooltipTest, PiecesTakeTheFormattingSetBeforeThem) {
    DisplayTooltip& tip = page.DisplayToolTip(1, 9);
    EXPECT_TRUE(tip.isVisible());
    tip.SetStart(0);
    tip.SetFontName("Arial");
    tip.SetFontSize(10);
    tip.SetBold(true);
    tip.AddText("Parameter 'Pressure'");
    tip.SetBold(false);
    tip.AddText("\r\n");
    tip.SetListMarks(true);
    tip.SetIndent(240);
    tip.AddText("Value: 12.35");
    tip.AddText("\r\nStatus: ");
    tip.SetItalic(true);
    tip.SetColor(OleColor::kRed);
    tip.AddText("range check failed");
    tip.SetItalic(false);
    tip.SetColor(DisplayColors::kWindowText);
    tip.AddText("\r\nDescription:\r\n");
    tip.SetFontSize(8);
    tip.SetListMarks(false);
    tip.AddText("<b>not bold</b>\r\n");
    tip.SetFirstLineIndent(240);
    tip.SetIndent(480);
    tip.AddText("7\tbar");

    EXPECT_EQ(tip.Text(), "Parameter 'Pressure'\nValue: 12.35\nStatus: range check failed\n"
                          "Description:\n<b>not bold</b>\n7\tbar");
    const auto all = blocks(tip);
    ASSERT_EQ(all.size(), 6u);
    const QTextCharFormat heading = formatOf(all[0], "Parameter");
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(heading.fontPointSize(), 10);
    EXPECT_EQ(heading.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(formatOf(all[1], "Value").fontWeight(), QFont::Normal);
    const QTextCharFormat state = formatOf(all[2], "range check failed");
    EXPECT_TRUE(state.fontItalic());
    // Red as the host gave it, or where the user's ground is dark, a lighter red.
    const QColor ground = tip.palette().color(QPalette::ToolTipBase);
    const QColor red(255, 0, 0);
    const QColor shownRed = state.foreground().color();
    EXPECT_EQ(shownRed.hue(), red.hue());
    EXPECT_GE(Contrast::ratio(shownRed, ground), Contrast::kDistinct);
    if (Contrast::ratio(red, ground) >= Contrast::kDistinct) {
        EXPECT_EQ(shownRed, red);
    }
    EXPECT_FALSE(formatOf(all[2], "Status").fontItalic());

    // The list runs from the value to the description; the help text stands outside it.
    EXPECT_EQ(all[0].textList(), nullptr);
    ASSERT_NE(all[1].textList(), nullptr);
    EXPECT_EQ(all[2].textList(), all[1].textList());
    EXPECT_EQ(all[4].textList(), nullptr);
    EXPECT_EQ(all[1].blockFormat().leftMargin(), Twips::toPixelsX(240));
    EXPECT_EQ(formatOf(all[4], "not bold").fontPointSize(), 8);
    EXPECT_EQ(formatOf(all[4], "not bold").fontWeight(), QFont::Normal); // markup stays text
    EXPECT_EQ(all[5].blockFormat().leftMargin(), Twips::toPixelsX(480));
    EXPECT_EQ(all[5].blockFormat().textIndent(), Twips::toPixelsX(240) - Twips::toPixelsX(480));

    // The text reads on the tooltip's ground, in the user's palette.
    const testsupport::LogicalImage image = testsupport::renderWidget(tip, "display-tooltip");
    const QRect firstLine(4, 4, image.width() - 8, 12);
    EXPECT_GE(testsupport::contrastWithin(image, firstLine, ground), 4.5);
    // The red words as drawn: from the start of the piece to its end, on its line.
    QTextBrowser& browser = tip.browser();
    const QTextCursor found = browser.document()->find("range check failed");
    ASSERT_FALSE(found.isNull());
    QTextCursor start(found);
    start.setPosition(found.selectionStart());
    QTextCursor end(found);
    end.setPosition(found.selectionEnd());
    const QRect from = browser.cursorRect(start);
    const QRect words(browser.viewport()->mapTo(&tip, from.topLeft()),
                      QSize(browser.cursorRect(end).left() - from.left(), from.height()));
    EXPECT_GE(testsupport::contrastWithin(image, words, ground), Contrast::kDistinct);
}

TEST_F(DisplayTooltipTest, StartingAgainDropsTheTextFromThatPosition) {
    DisplayTooltip& tip = page.DisplayToolTip(0, 8);
    tip.AddText("Hello world");
    tip.SetStart(5);
    tip.AddText("!");
    EXPECT_EQ(tip.Text(), "Hello!");
    // A new request starts an empty tooltip.
    EXPECT_EQ(page.DisplayToolTip(1, 8).Text(), "");
    EXPECT_THAT([&] { page.DisplayToolTip(2, 8); }, throwsComError(kSubscriptOutOfRange));
}

TEST_F(DisplayTooltipTest, StyleOneClosesAtTheNextKey) {
    QWidget& editor = *static_cast<DisplayItemPart&>(page.Items().Item(1)).ValueItem().editor();
    DisplayTooltip& staying = page.DisplayToolTip(1, 8);
    settle();
    press(editor, Qt::Key_A);
    EXPECT_TRUE(staying.isVisible());

    DisplayTooltip& closing = page.DisplayToolTip(1, 9);
    press(editor, Qt::Key_F1); // the key that asked for it does not close it
    settle();
    EXPECT_TRUE(closing.isVisible());
    press(editor, Qt::Key_A);
    EXPECT_FALSE(closing.isVisible());
}

} // namespace
