#include "Ctrl/monitor/widgets/ctrlSlider.h"

#include "Ctrl/chart/Scale.h"
#include "Ctrl/monitor/widgets/ctrlSliderEvents.h"
#include "platform/ui/Controls.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ctrl::ctrlSlider;

class RecordingSliderSink : public ctrl::ctrlSliderEvents {
public:
    void ValueChanged(double Value) override { values.push_back(Value); }
    std::vector<double> values;
};

/// A slider 300 pixels wide showing 0 to 22, enabled.
class ctrlSliderTest : public testsupport::QtVirtualTimeTest {
protected:
    ctrlSliderTest() {
        host->resize(400, 120);
        extender.Move(0, 0, 300, 10);
        extender.SetVisible(true);
        slider->setSink(sink);
        slider->SetActualRange(0, 22);
        slider->SetRange(-1e5, 1e5, 0.001);
        slider->SetSliderEnabled(true);
        settle();
    }

    QWidget& button() { return *extender.window()->findChild<QWidget*>("ctrlSliderButton"); }
    QLineEdit& box() { return *button().findChild<QLineEdit*>("txtValue"); }

    void mouse(QEvent::Type type, double x, Qt::MouseButtons held) {
        const QPointF at(x, 40); // on the face, below the text box
        QMouseEvent event(type, at, button().mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&button(), &event);
    }
    void drag(double by) {
        mouse(QEvent::MouseButtonPress, 30, Qt::LeftButton);
        mouse(QEvent::MouseMove, 30 + by, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, 30 + by, Qt::NoButton);
    }

    platform::ui::Controls controls{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender& extender = controls.Add(ctrlSlider::ProgID, "ctrlSlider");
    std::shared_ptr<ctrlSlider> slider = std::dynamic_pointer_cast<ctrlSlider>(extender.Object());
    std::shared_ptr<RecordingSliderSink> sink = std::make_shared<RecordingSliderSink>();
};

TEST_F(ctrlSliderTest, StartsDisabledAtZeroAndTakesTheHeightOfItsScale) {
    const auto fresh =
        std::dynamic_pointer_cast<ctrlSlider>(controls.Add(ctrlSlider::ProgID, "fresh").Object());
    EXPECT_FALSE(fresh->SliderEnabled());
    EXPECT_EQ(fresh->Value(), 0);
    EXPECT_EQ(fresh->DisplayFormat(), "0.0#");
    EXPECT_EQ(fresh->GetMargin(), 30);
    auto* scale = extender.window()->findChild<ctrl::Scale*>("DScale");
    EXPECT_EQ(extender.Height(), scale->y() + scale->height());
    EXPECT_EQ(scale->width(), 300);

    // The line runs from 28 to 28 pixels before the end, right of the button at the left end;
    // the scale's axis spans the margins below; the value reads on its box.
    const testsupport::LogicalImage image = testsupport::renderWidget(*extender.window(), "slider");
    const QColor ground = image.pixelColor(150, 2);
    const int lineRow = ctrlSlider::kButtonHeight / 2 - 1;
    EXPECT_NE(image.pixelColor(150, lineRow), ground);
    EXPECT_NE(image.pixelColor(271, lineRow), image.pixelColor(272, lineRow));
    EXPECT_EQ(image.pixelColor(273, lineRow), ground);
    const int axisRow = scale->y();
    EXPECT_NE(image.pixelColor(30, axisRow), image.pixelColor(29, axisRow));
    EXPECT_EQ(image.pixelColor(30, axisRow), image.pixelColor(270, axisRow));
    const QRect text = box().geometry().adjusted(2, 2, -2, -2);
    EXPECT_GE(testsupport::contrastWithin(image, text, image.pixelColor(text.topLeft())), 4.5);
}

TEST_F(ctrlSliderTest, PlacesTheButtonByTheValueWithinTheShownRange) {
    const struct {
        double value;
        int left;
    } cases[] = {{-5, 0}, {0, 0}, {11, 120}, {22, 239}, {40, 239}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        slider->LetValue(c.value);
        EXPECT_EQ(button().x(), c.left);
        EXPECT_EQ(slider->Value(), c.value);
    }
    // SetValue shows the value but leaves the button until the next range change.
    slider->SetValue(0);
    EXPECT_EQ(box().text(), "0.0");
    EXPECT_EQ(button().x(), 239);
    slider->SetActualRange(0, 22);
    EXPECT_EQ(button().x(), 0);
    // A shown range without width keeps the button at the left and ignores drags.
    slider->LetValue(5);
    slider->SetActualRange(5, 5);
    EXPECT_EQ(button().x(), 0);
    drag(50);
    EXPECT_EQ(slider->Value(), 5);
    EXPECT_TRUE(sink->values.empty()) << "nothing the program sets is reported";
}

TEST_F(ctrlSliderTest, DragSnapsToTheDisplayFormatAndCommitsAfterTheCountdown) {
    drag(37); // 37 of 240 pixels of travel: 3.391666... shows as 3.39
    EXPECT_EQ(box().text(), "3.39");
    EXPECT_DOUBLE_EQ(slider->Value(), 3.39);
    EXPECT_EQ(button().x(), 37);
    EXPECT_TRUE(sink->values.empty());
    runFor(3200ms);
    EXPECT_EQ(sink->values, std::vector<double>{3.39});

    drag(1000); // beyond the end: the shown maximum
    EXPECT_EQ(slider->Value(), 22);
    EXPECT_EQ(box().text(), "22.0");
    runFor(3200ms);
    EXPECT_EQ(sink->values.back(), 22);
}

TEST_F(ctrlSliderTest, TypedValuesOutsideTheShownRangeAreRefused) {
    box().setText("30");
    EXPECT_EQ(box().palette().color(QPalette::Text), QColor(255, 0, 0));
    box().setText("abc");
    EXPECT_EQ(box().palette().color(QPalette::Text), QColor(255, 0, 0));
    runFor(5s);
    EXPECT_TRUE(sink->values.empty());
    box().setText("7.5");
    runFor(3200ms);
    EXPECT_EQ(sink->values, std::vector<double>{7.5});
    EXPECT_EQ(button().x(), std::floor(7.5 * 239 / 22 + 0.5));
}

} // namespace
