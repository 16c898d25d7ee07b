#include "platform/ui/Contrast.h"

#include <QPalette>

#include <gtest/gtest.h>

namespace {

using platform::ui::Contrast;

TEST(Contrast, RatioRunsFromOneForEqualLuminanceToTwentyOneForBlackOnWhite) {
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21},
        {Qt::white, Qt::black, 21},
        {QColor(224, 224, 224), QColor(224, 224, 224), 1},
        {Qt::white, QColor(118, 118, 118), 4.54}, // the darkest grey that reads on white
        {Qt::black, Qt::blue, 2.44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.name().toStdString() + " on " + c.b.name().toStdString());
        EXPECT_NEAR(Contrast::ratio(c.a, c.b), c.ratio, 0.01);
    }
}

TEST(Contrast, ReadableOnAFixedGroundTakesAPaletteColourThatReads) {
    const QColor lightGrey(224, 224, 224);
    QPalette light;
    light.setColor(QPalette::WindowText, QColor(20, 20, 20));
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    EXPECT_EQ(Contrast::readableOn(lightGrey, light), QColor(20, 20, 20));

    // A dark palette's text is light: on a light ground its dark window colour reads instead.
    QPalette dark;
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    EXPECT_EQ(Contrast::readableOn(lightGrey, dark), QColor(45, 45, 48));
    EXPECT_EQ(Contrast::readableOn(QColor(20, 20, 20), dark), QColor(230, 230, 230));

    // Nothing in the palette reads on a mid grey: black or white, whichever reads better.
    QPalette grey;
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::Window, QPalette::Base})
        grey.setColor(role, QColor(128, 128, 128));
    EXPECT_EQ(Contrast::readableOn(QColor(140, 140, 140), grey), QColor(0, 0, 0));
    EXPECT_EQ(Contrast::readableOn(QColor(90, 90, 90), grey), QColor(255, 255, 255));
}

TEST(Contrast, DistinctOnMovesAColourJustFarEnoughFromItsGround) {
    const QColor darkButton(58, 58, 62);
    const QColor lightButton(240, 240, 240);
    const QColor blue(0, 0, 192);
    EXPECT_EQ(Contrast::distinctOn(blue, lightButton), blue) << "it stands out already";
    const QColor lighter = Contrast::distinctOn(blue, darkButton);
    EXPECT_GE(Contrast::ratio(lighter, darkButton), Contrast::kDistinct);
    EXPECT_GT(lighter.blue(), lighter.red()) << "still blue";
    EXPECT_LT(Contrast::ratio(lighter, darkButton), 4.5) << "no further than it takes";
    const QColor darker = Contrast::distinctOn(QColor(255, 255, 0), lightButton);
    EXPECT_GE(Contrast::ratio(darker, lightButton), Contrast::kDistinct);
    EXPECT_EQ(Contrast::distinctOn(darkButton, darkButton, 21), QColor(255, 255, 255));
}

} // namespace
