#include "Ctrl/monitor/widgets/ctrlSliderButton.h"

#include "Ctrl/monitor/widgets/ctrlSliderButtonEvents.h"
#include "platform/ui/Controls.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ctrl::ctrlSliderButton;

/// Records the button's events; accepts the texts that are numbers from 0 to 20.
class RecordingButtonSink : public ctrl::ctrlSliderButtonEvents {
public:
    void ValueChange(const std::string& text) override { commits.push_back(text); }
    void MouseDown(std::int16_t Button, std::int16_t, float x, float) override {
        mouse.push_back("down " + std::to_string(Button) + " " + std::to_string(int(x)));
    }
    void MouseMove(std::int16_t Button, std::int16_t, float x, float) override {
        mouse.push_back("move " + std::to_string(Button) + " " + std::to_string(int(x)));
    }
    void MouseUp(std::int16_t Button, std::int16_t, float x, float) override {
        mouse.push_back("up " + std::to_string(Button) + " " + std::to_string(int(x)));
    }
    void ValidateValue(const std::string& text, bool& bCorrect) override {
        validated.push_back(text);
        EXPECT_FALSE(bCorrect);
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        bCorrect = !text.empty() && *end == '\0' && number >= 0 && number <= 20;
    }

    std::vector<std::string> commits;
    std::vector<std::string> mouse;
    std::vector<std::string> validated;
};

class ctrlSliderButtonTest : public testsupport::QtVirtualTimeTest {
protected:
    ctrlSliderButtonTest() {
        extender.Move(0, 0);
        extender.SetVisible(true);
        button->setSink(sink);
        button->SetValue("5");
        button->SetEnabled(true);
        settle();
    }

    QLineEdit& box() { return *extender.window()->findChild<QLineEdit*>("txtValue"); }
    QLabel& countdown() { return *extender.window()->findChild<QLabel*>("lblTimer"); }
    std::pair<QColor, QColor> colors() {
        return {box().palette().color(QPalette::Text), box().palette().color(QPalette::Base)};
    }
    void type(const char* text) { box().setText(QString::fromLatin1(text)); }

    platform::ui::Controls controls{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender& extender = controls.Add(ctrlSliderButton::ProgID, "ctrlSliderButton");
    std::shared_ptr<ctrlSliderButton> button =
        std::dynamic_pointer_cast<ctrlSliderButton>(extender.Object());
    std::shared_ptr<RecordingButtonSink> sink = std::make_shared<RecordingButtonSink>();
};

const QColor kBlack(0, 0, 0), kYellow(255, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255),
    kRed(255, 0, 0);

TEST_F(ctrlSliderButtonTest, CommitsATypedValueAfterThreeSecondsOfTheClock) {
    EXPECT_EQ(colors(), std::make_pair(kBlack, kYellow));
    type("12");
    EXPECT_EQ(sink->validated, std::vector<std::string>{"12"});
    EXPECT_EQ(colors(), std::make_pair(kBlue, kWhite));
    const testsupport::LogicalImage waiting =
        testsupport::renderWidget(*extender.window(), "slider-button-waiting");
    const QRect inBox = box().geometry().adjusted(3, 3, -3, -3);
    EXPECT_EQ(waiting.pixelColor(inBox.topLeft()), kWhite);
    const auto shown = testsupport::coloursIn(waiting, inBox);
    EXPECT_NE(std::find(shown.begin(), shown.end(), kBlue), shown.end());
    std::vector<QString> counted;
    for (int tick = 0; tick < 14; ++tick) {
        runFor(200ms);
        if (countdown().isVisible() && (counted.empty() || counted.back() != countdown().text()))
            counted.push_back(countdown().text());
    }
    EXPECT_TRUE(sink->commits.empty()) << "2.8 s after the change";
    runFor(200ms);
    EXPECT_EQ(sink->commits, std::vector<std::string>{"12"});
    counted.push_back(countdown().text());
    EXPECT_EQ(counted, (std::vector<QString>{"3", "2", "1", "0"}));
    EXPECT_EQ(colors(), std::make_pair(kBlack, kYellow));
    runFor(5s);
    EXPECT_EQ(sink->commits.size(), 1u);
    EXPECT_FALSE(countdown().isVisible());

    // Each change starts the countdown again.
    type("13");
    runFor(2s);
    type("14");
    runFor(2s);
    EXPECT_EQ(sink->commits.size(), 1u);
    runFor(1200ms);
    EXPECT_EQ(sink->commits.back(), "14");
}

TEST_F(ctrlSliderButtonTest, RefusedTextsAndCancelledCountdownsCommitNothing) {
    type("99");
    EXPECT_EQ(colors(), std::make_pair(kRed, kWhite));
    type("5"); // the committed text again
    EXPECT_EQ(colors(), std::make_pair(kBlack, kYellow));

    type("7");
    runFor(1s);
    button->SetValue("8");
    EXPECT_EQ(box().text(), "8");
    runFor(5s);

    type("9");
    EXPECT_TRUE(button->Enabled()); // reading it cancels the waiting commit
    runFor(5s);
    EXPECT_TRUE(sink->commits.empty());

    button->SetEnabled(false);
    EXPECT_EQ(colors().second, extender.window()->palette().color(QPalette::Button));
    const auto validated = sink->validated.size();
    type("10");
    EXPECT_EQ(sink->validated.size(), validated) << "a disabled button validates nothing";
    button->SetValue("11");
    EXPECT_EQ(colors(), std::make_pair(kBlack, kYellow));
    button->SetEnabled(false);
    EXPECT_EQ(colors().second, extender.window()->palette().color(QPalette::Button));
    // The kept text colour reads on the button face, or gives way to one that does.
    const testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "slider-button-disabled");
    const QRect text = box().geometry().adjusted(3, 3, -3, -3);
    EXPECT_GE(testsupport::contrastWithin(image, text, colors().second), 4.5);
}

TEST_F(ctrlSliderButtonTest, PassesMouseEventsOnItsFaceWhileEnabled) {
    auto send = [&](QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButton which,
                    Qt::MouseButtons held) {
        QMouseEvent event(type, at, target.mapToGlobal(at), which, held, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    };
    QWidget& face = *extender.window();
    send(face, QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
    send(face, QEvent::MouseMove, {35, 40}, Qt::NoButton, Qt::LeftButton);
    send(face, QEvent::MouseButtonRelease, {35, 40}, Qt::LeftButton, Qt::NoButton);
    // On the countdown, positions count from the face.
    countdown().show();
    send(countdown(), QEvent::MouseButtonPress, {2, 2}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(sink->mouse,
              (std::vector<std::string>{"down 1 30", "move 1 35", "up 1 35",
                                        "down 2 " + std::to_string(countdown().x() + 2)}));
    button->SetEnabled(false);
    send(face, QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(sink->mouse.size(), 4u);
    // The notch that points at the value stands out from the face below the text box.
    countdown().hide();
    const testsupport::LogicalImage image = testsupport::renderWidget(face, "slider-button");
    const QRect notch(25, 40, 11, 7);
    EXPECT_GE(testsupport::contrastWithin(image, notch, image.pixelColor(notch.topLeft())), 3.0);
}

} // namespace
