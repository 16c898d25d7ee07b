#include "Ctrl/display/TSYDisplay.h"

#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/display/TSYDisplayEvents.h"
#include "platform/ui/Controls.h"
#include "tests/Ctrl/display/DisplayStackTest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using namespace ctrl;
using testing::ElementsAre;

class RecordingDisplaySink : public TSYDisplayEvents {
public:
    std::vector<std::string> events;
    void ActionClick(std::int32_t item) override {
        events.push_back("ActionClick(" + std::to_string(item) + ")");
    }
    void ButtonClick(std::int32_t button) override {
        events.push_back("ButtonClick(" + std::to_string(button) + ")");
    }
    void KeyDown(std::int16_t& key, std::int16_t& shift) override {
        events.push_back("KeyDown(" + std::to_string(key) + "," + std::to_string(shift) + ")");
        if (key == 13)
            key = 0;
    }
    void ParameterChange(std::int32_t item) override {
        events.push_back("ParameterChange(" + std::to_string(item) + ")");
    }
    void ParameterStatusChange(std::int32_t item) override {
        events.push_back("ParameterStatusChange(" + std::to_string(item) + ")");
    }
};

/// A message display as the message box builds it: a message, an input item and two buttons.
class TSYDisplayTest : public ctrltest::DisplayStackTest {
protected:
    TSYDisplayTest() {
        host.Move(0, 0, 400, 200);
        host.SetVisible(true);
        display->setSink(displaySink);
        DisplayContainer& page = display->Page();
        page.SetCaption("Loop test");
        page.Items().AddActionItem("tsyMsg", 2).SetCaption("Enter the current");
        DisplayItemPart& input = page.Items().AddParameterItem("LoopCurrent", 2);
        input.ValueItem().SetValueKind(ValueInput::kNumber);
        input.ValueItem().SetRangeHint("4..20");
        input.SetParamValue(Variant(4.0));
        page.Buttons().Add("", "OK").SetVisible(true);
        page.Buttons().Add("", "Cancel Method").SetVisible(true);
        page.Layout(true, 1, true, 0);
        settle();
    }

    platform::ui::Extender& host = controls.Add(TSYDisplay::ProgID, "YYYUserMessageYYY");
    std::shared_ptr<TSYDisplay> display = std::dynamic_pointer_cast<TSYDisplay>(host.Object());
    std::shared_ptr<RecordingDisplaySink> displaySink = std::make_shared<RecordingDisplaySink>();
};

TEST_F(TSYDisplayTest, ShowsItsCaptionAsTitleAndRaisesItsEvents) {
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(host.window()->findChild<QLabel*>("title")->text(), "Loop test");
    DisplayContainer& page = display->Page();
    auto& input = static_cast<DisplayItemPart&>(page.Items().Item(2));
    auto& field = static_cast<QLineEdit&>(*input.ValueItem().editor());

    field.selectAll();
    type(field, "3"); // below 4: the check fails
    type(field, "0"); // 30: still outside
    field.selectAll();
    type(field, "12"); // inside again
    press(field, Qt::Key_Return);
    page.Buttons().Item(2).click();
    page.Items().Item(1).findChild<QAbstractButton*>("caption")->click();

    std::vector<std::string> events;
    int edits = 0;
    for (const std::string& event : displaySink->events)
        if (event == "ParameterChange(2)")
            ++edits;
        else if (event.rfind("KeyDown(4", 0) != 0 && event.rfind("KeyDown(5", 0) != 0) // 48-57
            events.push_back(event);
    EXPECT_EQ(edits, 4) << "each character typed changes the value";
    EXPECT_THAT(events, ElementsAre("ParameterStatusChange(2)", "ParameterStatusChange(2)",
                                    "KeyDown(13,0)", "ButtonClick(2)", "ActionClick(1)"));
    EXPECT_EQ(input.ParamValue(), Variant(12.0));

    // Writing a value ends a failed entry, which the display tells too.
    field.selectAll();
    type(field, "x");
    displaySink->events.clear();
    input.SetParamValue(Variant(5.0));
    EXPECT_THAT(displaySink->events, ElementsAre("ParameterStatusChange(2)"));
}

} // namespace
