#include "Ctrl/monitor/widgets/ctrlBar.h"

#include "Ctrl/OleColor.h"
#include "platform/com/PropertyBag.h"
#include "platform/ui/Controls.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using ctrl::ctrlBar;
using platform::com::PropertyBag;

constexpr double kInf = std::numeric_limits<double>::infinity();

class ctrlBarTest : public testsupport::QtVirtualTimeTest {
protected:
    ctrlBarTest() {
        host->resize(300, 100);
        extender.Move(0, 0, 200, 20);
        extender.SetVisible(true);
        settle();
    }

    QWidget& fill() { return *extender.window()->findChild<QWidget*>("picBar"); }
    QString text() { return extender.window()->findChild<QLabel*>("lblValue")->text(); }
    QColor textColor(const char* label) {
        return extender.window()->findChild<QLabel*>(label)->palette().color(QPalette::WindowText);
    }

    platform::ui::Controls controls{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender& extender = controls.Add(ctrlBar::ProgID, "ctrlBar");
    std::shared_ptr<ctrlBar> bar = std::dynamic_pointer_cast<ctrlBar>(extender.Object());
};

TEST_F(ctrlBarTest, FillsInProportionRoundingHalvesToEven) {
    bar->SetLabelStyle(0);
    bar->SetBarColor(0x00FF00); // green
    const struct {
        double min, max, value;
        int left, width; // width 0: no fill
    } cases[] =
        {
            {0, 100, 50, 0, 100},  {0, 100, 12.5, 0, 25}, {0, 100, 0.25, 0, 0},
            {0, 100, 0.75, 0, 2},  {0, 100, 150, 0, 200}, {0, 100, -1, 0, 0},
            {100, 0, 25, 50, 200}, // reversed: filled from the right, the rest clipped
            {0, 100, kInf, 0, 0},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " " << c.value);
        bar->SetMinValue(c.min);
        bar->SetMaxValue(c.max);
        bar->SetValue(c.value);
        EXPECT_EQ(fill().isVisible(), c.width > 0);
        if (c.width == 0)
            continue;
        EXPECT_EQ(fill().x(), c.left);
        EXPECT_EQ(fill().width(), c.width);
        const testsupport::LogicalImage image =
            testsupport::renderWidget(*extender.window(), "bar_" + std::to_string(&c - cases));
        const int shown = std::min(c.left + c.width, 200) - c.left;
        EXPECT_EQ(testsupport::runOf(image, c.left, 10, QColor(0, 255, 0)), shown);
        EXPECT_TRUE(testsupport::filledWith(image, QRect(c.left, 0, shown, 20), QColor(0, 255, 0)));
        if (c.left > 0) {
            EXPECT_EQ(image.pixelColor(c.left - 1, 10), QColor(0, 0, 0));
        }
    }
    // A bar squeezed to 6 pixels keeps its last layout.
    extender.SetHeight(6);
    EXPECT_EQ(fill().parentWidget()->height(), 20);
}

TEST_F(ctrlBarTest, TextsTakeTheContrastOfTheirBoxes) {
    EXPECT_EQ(text(), "") << "no value yet: no number";
    EXPECT_TRUE(fill().isHidden());
    bar->SetValue(0);
    EXPECT_EQ(text(), "0.0");
    bar->SetValue(0);
    EXPECT_EQ(text(), "0.0") << "the same value again changes nothing";
    EXPECT_EQ(textColor("lblValue"), QColor(255, 255, 255));
    EXPECT_EQ(textColor("lblValue2"), QColor(0, 0, 0));
    bar->SetBackColor(0x00FFFF); // yellow
    bar->SetBarColor(0xFF0000);  // blue
    EXPECT_EQ(textColor("lblValue"), QColor(0, 0, 255));
    EXPECT_EQ(textColor("lblValue2"), QColor(255, 255, 0));
    // The text stands across the end of the fill: magenta over the green fill, white over the
    // black background beyond it.
    bar->SetBackColor(0x000000);
    bar->SetBarColor(0x00FF00);
    bar->SetValue(50);
    const testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "bar-text");
    const auto over = testsupport::coloursIn(image, QRect(70, 0, 30, 20));
    const auto beyond = testsupport::coloursIn(image, QRect(100, 0, 30, 20));
    const auto has = [](const std::vector<QColor>& colours, const QColor& colour) {
        return std::find(colours.begin(), colours.end(), colour) != colours.end();
    };
    const QColor magenta(255, 0, 255);
    const QColor white(255, 255, 255);
    EXPECT_TRUE(has(over, magenta));
    EXPECT_FALSE(has(over, white));
    EXPECT_TRUE(has(beyond, white));
    EXPECT_FALSE(has(beyond, magenta));
    EXPECT_EQ(image.pixelColor(99, 0), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(100, 0), QColor(0, 0, 0));
}

TEST_F(ctrlBarTest, ChoosesTheNumberFormatFromTheMagnitude) {
    const struct {
        double value;
        const char* text;
        const char* format;
    } cases[] = {
        {1234.5678, "1234.57", "0.0#"},
        {0.0123456, "0.01235", "0.0####"},
        {123456, "1.2E+05", "0.0E+00"},
        {5, "5.0", "0.0##"},
        {-3.14159, "-3.142", "0.0##"},
        {0, "0.0", "0.0"},
        {kInf, "IEEE#: +INFINITE", ""},
        {-kInf, "IEEE#: -INFINITE", ""},
        {std::nan(""), "IEEE#: NOT A NUMBER", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        bar->SetValue(c.value);
        EXPECT_EQ(text().toStdString(), c.text);
        EXPECT_EQ(bar->CurrentFormat(), c.format);
    }
    bar->SetAutoCalcFormat(false);
    bar->SetCurrentFormat("0.000");
    bar->SetValue(2);
    EXPECT_EQ(text(), "2.000");
    bar->SetMaxValue(50);
    bar->SetCaption("Flow");
    EXPECT_EQ(text(), "2.000") << "neither the range nor a hidden caption rebuild the text";
    bar->SetLabelStyle(2);
    EXPECT_EQ(text(), "Flow");
    bar->SetLabelStyle(3);
    EXPECT_EQ(text(), "");
}

TEST_F(ctrlBarTest, RoundTripsItsPropertyBag) {
    bar->SetCaption("Flow");
    bar->SetLabelStyle(2);
    bar->SetAlignment(0);
    bar->SetBorderStyle(1);
    bar->SetBackColor(0x123456);
    bar->SetBarColor(0xFF0000); // the write default: left out, read back all the same
    bar->SetValue(12.5);
    bar->SetMaxValue(40);
    bar->SetMinValue(-10);
    bar->SetFontBold(true);
    bar->SetAutoCalcFormat(false);
    bar->SetCurrentFormat("0.00");
    PropertyBag bag;
    bar->WriteProperties(bag);
    EXPECT_EQ(bag.names(),
              (std::vector<std::string>{"Caption", "LabelStyle", "Alignment", "BarBackColor",
                                        "Border", "Value", "MaxValue", "MinValue", "FontBold",
                                        "CurrentFormat", "AutoCalcFormat"}));
    EXPECT_EQ(bag.Read("Alignment").vt(), platform::com::VT_I2);

    platform::ui::Extender& copyHost = controls.Add(ctrlBar::ProgID, "copy");
    const auto copy = std::dynamic_pointer_cast<ctrlBar>(copyHost.Object());
    copy->ReadProperties(PropertyBag::fromText(bag.toText()));
    EXPECT_EQ(copy->Caption(), "Flow");
    EXPECT_EQ(copy->LabelStyle(), 2);
    EXPECT_EQ(copy->Alignment(), 0);
    EXPECT_EQ(copy->BorderStyle(), 1);
    EXPECT_EQ(copy->BackColor(), 0x123456);
    EXPECT_EQ(copy->BarColor(), 0xFF0000);
    EXPECT_EQ(copy->Value(), 12.5);
    EXPECT_EQ(copy->MaxValue(), 40);
    EXPECT_EQ(copy->MinValue(), -10);
    EXPECT_TRUE(copy->FontBold());
    EXPECT_FALSE(copy->AutoCalcFormat());
    EXPECT_EQ(copy->CurrentFormat(), "0.00");

    // A new bar differs from the saved defaults in its bar colour and value only.
    const auto fresh =
        std::dynamic_pointer_cast<ctrlBar>(controls.Add(ctrlBar::ProgID, "new").Object());
    PropertyBag written;
    fresh->WriteProperties(written);
    EXPECT_EQ(written.names(), (std::vector<std::string>{"BarColor", "Border", "Value"}));
}

} // namespace
