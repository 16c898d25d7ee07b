#include "Ctrl/monitor/widgets/ctrlIndicator.h"

#include "Ctrl/monitor/widgets/MarkerPictures.h"
#include "platform/com/PropertyBag.h"
#include "platform/ui/Controls.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/TestImages.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ctrl::ctrlIndicator;

const QColor kBelow(0, 128, 0);

/// An indicator at (10, 10) over a green panel.
class ctrlIndicatorTest : public testsupport::QtVirtualTimeTest {
protected:
    ctrlIndicatorTest() {
        host->resize(100, 60);
        panel = new QWidget(host.get());
        panel->setGeometry(0, 0, 100, 60);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, kBelow);
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
        panel->show();
        extender.Move(10, 10);
        extender.SetVisible(true);
        extender.ZOrder(0);
        settle();
    }

    QWidget* panel;
    platform::ui::Controls controls{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender& extender = controls.Add(ctrlIndicator::ProgID, "ImgFullMax");
    std::shared_ptr<ctrlIndicator> indicator =
        std::dynamic_pointer_cast<ctrlIndicator>(extender.Object());
};

TEST_F(ctrlIndicatorTest, ShowsOnlyThePicturesOtherColoursAndLetsTheMouseThroughElsewhere) {
    EXPECT_EQ(extender.Width(), 39);
    EXPECT_EQ(extender.Height(), 35);
    const testsupport::LogicalImage image = testsupport::renderWidget(*host, "indicator");
    const QPoint inside(10 + 3, 10 + 2);  // the yellow triangle
    const QPoint ground(10 + 0, 10 + 12); // the red ground beside its tip
    const QPoint beyond(10 + 30, 10 + 30);
    EXPECT_EQ(image.pixelColor(inside), ctrl::MarkerPictures::kYellow);
    EXPECT_EQ(image.pixelColor(ground), kBelow);
    EXPECT_EQ(image.pixelColor(beyond), kBelow);
    EXPECT_EQ(host->childAt(inside), extender.window());
    EXPECT_EQ(host->childAt(ground), panel);
    EXPECT_EQ(host->childAt(beyond), panel);

    // A new mask colour takes effect without the picture being set again.
    indicator->SetMaskColor(0x00FFFF);
    const testsupport::LogicalImage masked =
        testsupport::renderWidget(*host, "indicator-yellow-masked");
    EXPECT_EQ(masked.pixelColor(inside), kBelow);
    EXPECT_EQ(masked.pixelColor(ground), ctrl::MarkerPictures::kGround);
    EXPECT_EQ(host->childAt(inside), panel);
}

TEST_F(ctrlIndicatorTest, WritesBothEntriesAndReadsThemBack) {
    platform::com::PropertyBag bag;
    indicator->WriteProperties(bag);
    EXPECT_EQ(bag.names(), (std::vector<std::string>{"Picture", "MaskColor"}));

    platform::ui::Extender& otherHost = controls.Add(ctrlIndicator::ProgID, "other");
    const auto other = std::dynamic_pointer_cast<ctrlIndicator>(otherHost.Object());
    other->SetPicture(ctrl::MarkerPictures::marker(ctrl::MarkerPictures::kCyan, false));
    other->SetMaskColor(0x00FFFF);
    other->ReadProperties(platform::com::PropertyBag::fromText(bag.toText()));
    EXPECT_EQ(other->MaskColor(), ctrl::MarkerPictures::kMaskColor);
    EXPECT_EQ(other->Picture().convertToFormat(QImage::Format_RGB32),
              indicator->Picture().convertToFormat(QImage::Format_RGB32));
    // A picture drawn for a high-resolution screen comes back at its ratio.
    EXPECT_EQ(indicator->Picture().devicePixelRatio(), extender.window()->devicePixelRatioF());
    EXPECT_EQ(other->Picture().devicePixelRatio(), indicator->Picture().devicePixelRatio());
}

} // namespace
