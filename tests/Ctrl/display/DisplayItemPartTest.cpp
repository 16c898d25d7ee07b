#include "Ctrl/display/DisplayItemPart.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/display/DisplayColors.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "platform/ui/Contrast.h"
#include "tests/Ctrl/display/DisplayStackTest.h"
#include "tests/support/qt/TestImages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace ctrl;
using namespace ctrl::ValueInput;
using platform::com::dateSerial;
using testing::ElementsAre;

constexpr std::int32_t kParameter = 4;

/// A page with one parameter item of every value kind, some states and the three action kinds.
class DisplayItemPartTest : public ctrltest::DisplayStackTest {
protected:
    DisplayItemPartTest() {
        auto text = add("Tag^I0001", kText, "Tag", Variant("PT-100"));
        text->SetMaxLength(8);
        add("Secret^I0002", kText, "Password", Variant("hunter2"))->SetPassword(true);
        auto packed = add("Packed^I0003", kText, "Packed tag", Variant("TAG"));
        packed->SetAllowedCharacters("@-_ !-?");
        packed->SetUpperCase(true);
        auto count = add("Count^I0004", kInteger, "Counter", Variant(7));
        count->SetDisplayFormat("0000");
        count->SetRangeHint("0..9999");
        auto pv = add("PV^I0005", kNumber, "Pressure && more", Variant(12.3456));
        pv->SetDisplayFormat("0.00");
        pv->SetRangeHint("-1..100");
        pv->SetUnitText("bar");
        add("Date^I0006", kDate, "Calibration date", Variant::date(dateSerial(2005, 12, 24)))
            ->SetRangeHint("2..93503");
        auto unit = add("Unit^I0007", kList, "Unit", Variant(1));
        setList(*unit, {{"bar", 7}, {"psi", 6}, {"kPa", 12}});
        auto bits = add("Status^I0008", kBitList, "Status", Variant("101"));
        setList(*bits, {{"Fault", 1}, {"Warning", 2}, {"Simulated", 4}});
        add("Time^I0009", kTimeText, "Time", Variant("12:30:00"))->SetDisplayFormat("%H:%M:%S");
        auto locked = add("Locked^I0010", kList, "Sensor type", Variant(0));
        setList(*locked, {{"Piezo", 1}, {"Strain gauge", 2}});
        part("Locked^I0010").SetParamState(0x1);
        add("Broken^I0011", kNumber, "Loop current", Variant(3.2))->SetUnitText("mA");
        part("Broken^I0011").SetParamState(0x40);
        page.Items().AddActionItem("Setup^I0012", 0).SetCaption("Device setup");
        page.Items().AddActionItem("Trim^I0013", 1).SetCaption("Loop test");
        page.Items().AddActionItem("Range^I0014", 2).SetCaption("Range values");
        page.Layout(true, 1, true, 0);
        settle();
    }

    DisplayValueItem* add(const char* key, std::int32_t kind, const char* label,
                          const Variant& value) {
        DisplayItemPart& item = page.Items().AddParameterItem(key, kParameter);
        DisplayValueItem& control = item.ValueItem();
        control.SetValueKind(kind);
        control.SetLabelCaption(label);
        item.SetParamValue(value);
        return &control;
    }

    static void setList(DisplayValueItem& control,
                        std::initializer_list<std::pair<const char*, int>> entries) {
        control.SetListCount(static_cast<std::int32_t>(entries.size()));
        std::int32_t i = 0;
        for (const auto& [text, value] : entries) {
            control.SetListText(i, text);
            control.SetListValue(i++, Variant(value));
        }
        control.SetValue(control.Value()); // shown again with the entries
    }

    DisplayItemPart& part(const char* key) {
        return static_cast<DisplayItemPart&>(page.Items().Item(key));
    }
    template <class Editor> Editor& editor(const char* key) {
        auto* widget = qobject_cast<Editor*>(part(key).ValueItem().editor());
        if (!widget)
            throw std::logic_error(std::string("another editor for ") + key);
        return *widget;
    }

    DisplayContainer& page = *stack->AddPage("Main", "Device", 0);
};

TEST_F(DisplayItemPartTest, ShowsEveryValueKindAndRendersThePage) {
    EXPECT_EQ(editor<QLineEdit>("Tag^I0001").text(), "PT-100");
    EXPECT_EQ(editor<QLineEdit>("Secret^I0002").echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor<QLineEdit>("Count^I0004").text(), "0007");
    EXPECT_EQ(editor<QLineEdit>("PV^I0005").text(), "12.35");
    EXPECT_EQ(editor<QLineEdit>("Date^I0006").text(), "2005-12-24");
    EXPECT_EQ(editor<QComboBox>("Unit^I0007").currentText(), "psi");
    QListWidget& bits = editor<QListWidget>("Status^I0008");
    ASSERT_EQ(bits.count(), 3);
    EXPECT_EQ(bits.item(0)->checkState(), Qt::Checked); // the last digit is the first entry
    EXPECT_EQ(bits.item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(bits.item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(part("Status^I0008").ValueText(), "Fault, Simulated");
    EXPECT_GE(part("Status^I0008").height(), bits.height()) << "the row takes the list's height";
    EXPECT_EQ(editor<QLineEdit>("Time^I0009").text(), "12:30:00");
    EXPECT_EQ(editor<QLineEdit>("Locked^I0010").text(), "Piezo"); // a read-only list
    EXPECT_EQ(part("PV^I0005").Caption(), "Pressure && more");
    EXPECT_EQ(part("PV^I0005").findChild<QLabel*>("label")->buddy(),
              part("PV^I0005").ValueItem().editor()); // so "&&" shows one "&"

    // Labels and units line up in columns of their own.
    const int labelWidth = part("Tag^I0001").findChild<QLabel*>("label")->width();
    EXPECT_EQ(part("Broken^I0011").findChild<QLabel*>("label")->width(), labelWidth);
    EXPECT_EQ(part("Broken^I0011").findChild<QLabel*>("unit")->width(),
              part("PV^I0005").findChild<QLabel*>("unit")->width());

    const testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "display-page-all-kinds");
    ASSERT_FALSE(image.isNull());
    QToolButton& errorIcon = *part("Broken^I0011").findChild<QToolButton*>("icon2");
    const QRect iconArea(errorIcon.mapTo(extender.window(), QPoint(0, 0)), errorIcon.size());
    const auto colours = testsupport::coloursIn(image, iconArea);
    EXPECT_NE(std::find(colours.begin(), colours.end(), QColor(210, 0, 0)), colours.end());
}

TEST_F(DisplayItemPartTest, StateColoursKeepTheirHueAndStandOutFromTheUsersGround) {
    const struct {
        const char* key;
        std::int32_t state;
        QColor colour;
        bool list;
    } cases[] = {
        {"Broken^I0011", 0x40, QColor(255, 0, 0), false}, // an error: red
        {"PV^I0005", 0x4, QColor(0, 0, 255), false},      // changed: blue
        {"Unit^I0007", 0x40, QColor(255, 0, 0), true},    // a closed list draws on its face
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        part(c.key).SetParamState(c.state);
        settle();
        QWidget& shown = *part(c.key).ValueItem().editor();
        const QPalette colours = shown.palette();
        const QColor ground = colours.color(c.list ? QPalette::Button : QPalette::Base);
        const QColor text = colours.color(c.list ? QPalette::ButtonText : QPalette::Text);
        EXPECT_EQ(text.hue(), c.colour.hue());
        EXPECT_GE(platform::ui::Contrast::ratio(text, ground), platform::ui::Contrast::kDistinct);
        if (platform::ui::Contrast::ratio(c.colour, ground) >= platform::ui::Contrast::kDistinct) {
            EXPECT_EQ(text, c.colour) << "where it stands out already, the colour is kept";
        }
    }
    // The red value as drawn reads on the field's ground.
    const testsupport::LogicalImage image =
        testsupport::renderWidget(*extender.window(), "display-page-states");
    QWidget& broken = *part("Broken^I0011").ValueItem().editor();
    const QRect field(broken.mapTo(extender.window(), QPoint(0, 0)), broken.size());
    EXPECT_GE(testsupport::contrastWithin(image, field.adjusted(3, 3, -3, -3),
                                          broken.palette().color(QPalette::Base)),
              platform::ui::Contrast::kDistinct);
}

TEST_F(DisplayItemPartTest, UserEntriesAreReadCheckedAndMarkedUntilTheHostWritesAValue) {
    DisplayItemPart& count = part("Count^I0004");
    QLineEdit& field = editor<QLineEdit>("Count^I0004");
    count.SetParamState(0x400); // bits from 0x400 up are kept as written
    field.selectAll();
    type(field, "12a");
    EXPECT_TRUE(count.ValueChanged());
    EXPECT_EQ(count.InputCheckError(), kTypeError);
    EXPECT_EQ(count.ParamState(), 0x410);
    EXPECT_EQ(count.ValueForeColor(), OleColor::kRed);
    count.SetParamState(0x4); // the host cannot clear the failed entry's mark
    EXPECT_EQ(count.ParamState(), 0x14);

    field.selectAll();
    type(field, "12");
    EXPECT_EQ(count.ParamValue(), Variant(12));
    EXPECT_EQ(count.InputCheckError(), kNoError);
    EXPECT_EQ(count.ParamState(), 0x4);
    EXPECT_EQ(count.ValueForeColor(), OleColor::kBlue);

    field.selectAll();
    type(field, "10000");
    EXPECT_EQ(count.InputCheckError(), kRangeError);
    EXPECT_EQ(count.ValueItem().ValueRule(), "0..9999");

    count.SetParamValue(Variant(3));
    EXPECT_FALSE(count.ValueChanged());
    EXPECT_EQ(count.InputCheckError(), kNoError);
    EXPECT_EQ(count.ParamState() & DisplayItemPart::kInputFailed, 0);
    EXPECT_EQ(field.text(), "0003");
}

TEST_F(DisplayItemPartTest, AChangeReplacesTheHostsRangeVerdictAndTheHostMayRefuseIt) {
    DisplayItemPart& count = part("Count^I0004");
    QLineEdit& field = editor<QLineEdit>("Count^I0004");
    count.SetParamState(0x420);
    count.RefuseEntry(kRangeError); // no entry of the user's yet: nothing to refuse
    EXPECT_EQ(count.ParamState(), 0x420);
    EXPECT_EQ(count.InputCheckError(), kNoError);

    count.SetParamState(0x20);
    field.selectAll();
    type(field, "12");
    EXPECT_EQ(count.ParamState(), 0);
    EXPECT_EQ(count.ValueForeColor(), DisplayColors::kWindowText);

    count.RefuseEntry(kTypeError);
    EXPECT_EQ(count.InputCheckError(), kTypeError);
    EXPECT_EQ(count.ParamState(), DisplayItemPart::kInputFailed);
    EXPECT_EQ(count.ValueForeColor(), OleColor::kRed);
    EXPECT_EQ(count.ParamValue(), Variant(12)); // the entry stays for the user to correct

    field.selectAll();
    type(field, "13");
    EXPECT_EQ(count.InputCheckError(), kNoError);
    EXPECT_EQ(count.ParamState(), 0);
}

TEST_F(DisplayItemPartTest, ListsAndBitsTakeTheUsersChoice) {
    DisplayItemPart& unit = part("Unit^I0007");
    QComboBox& combo = editor<QComboBox>("Unit^I0007");
    combo.setFocus();
    press(combo, Qt::Key_Down);
    EXPECT_TRUE(unit.ValueChanged());
    EXPECT_EQ(unit.ParamValue(), Variant(2));
    EXPECT_EQ(unit.ValueItem().ListValue(2), Variant(12));
    EXPECT_EQ(unit.ValueText(), "kPa");

    DisplayItemPart& status = part("Status^I0008");
    editor<QListWidget>("Status^I0008").item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(status.ParamValue(), Variant("111"));
    EXPECT_TRUE(status.ValueChanged());

    EXPECT_FALSE(unit.ValueItem().CommitBlocked());
    combo.showPopup();
    EXPECT_TRUE(unit.ValueItem().CommitBlocked()); // Enter belongs to the open list
    combo.hidePopup();
    EXPECT_FALSE(unit.ValueItem().CommitBlocked());
}

TEST_F(DisplayItemPartTest, ReadOnlyValuesTakeTheFocusButNoChange) {
    DisplayItemPart& locked = part("Locked^I0010");
    locked.SetFocus();
    EXPECT_EQ(page.GetActiveItem(true), page.Items().IndexOf(locked));
    QLineEdit& field = editor<QLineEdit>("Locked^I0010");
    EXPECT_TRUE(field.isReadOnly());
    type(field, "x");
    EXPECT_FALSE(locked.ValueChanged());
    EXPECT_EQ(locked.ValueForeColor(), OleColor::kGrey);

    locked.SetParamState(0); // editable again: a list to choose from
    EXPECT_NE(qobject_cast<QComboBox*>(locked.ValueItem().editor()), nullptr);
    EXPECT_EQ(locked.ValueForeColor(), DisplayColors::kWindowText);
}

TEST_F(DisplayItemPartTest, TextsFollowTheirRulesAndKeepSecrets) {
    QLineEdit& packed = editor<QLineEdit>("Packed^I0003");
    packed.selectAll();
    type(packed, "tag 7");
    EXPECT_EQ(packed.text(), "TAG 7");
    EXPECT_EQ(part("Packed^I0003").InputCheckError(), kNoError);
    EXPECT_EQ(part("Secret^I0002").ValueText(), "*******");

    QLineEdit& tag = editor<QLineEdit>("Tag^I0001");
    tag.end(false);
    type(tag, "123");
    EXPECT_EQ(part("Tag^I0001").InputCheckError(), kLengthError);

    // DD texts are shown as written, whatever markup they hold.
    DisplayValueItem& pv = part("PV^I0005").ValueItem();
    pv.SetLabelCaption("<b>PV</b>");
    pv.SetHelpText("<img src=x>");
    const QLabel& label = *part("PV^I0005").findChild<QLabel*>("label");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), "<b>PV</b>");
    EXPECT_TRUE(label.toolTip().contains("&lt;img src=x&gt;"));
}

TEST_F(DisplayItemPartTest, ALongPageMakesItsRowsAsTheyComeIntoView) {
    DisplayContainer& list = *stack->AddPage("Long", "Many values", 0);
    constexpr int kRows = 300;
    for (int i = 1; i <= kRows; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "V%d^I%04d", i, i);
        DisplayItemPart& item = list.Items().AddParameterItem(key, kParameter);
        item.ValueItem().SetValueKind(kNumber);
        item.ValueItem().SetDisplayFormat("0.0");
        item.ValueItem().SetLabelCaption("Value " + std::to_string(i));
        item.ValueItem().SetUnitText("bar");
        item.SetParamValue(Variant(static_cast<double>(i)));
    }
    list.Layout(true, 1, true, 0);
    settle();
    const auto row = [&](int i) -> DisplayItemPart& {
        return static_cast<DisplayItemPart&>(list.Items().Item(i));
    };
    ASSERT_TRUE(row(1).built());
    int firstUnbuilt = 1;
    while (firstUnbuilt <= kRows && row(firstUnbuilt).built())
        ++firstUnbuilt;
    ASSERT_LT(firstUnbuilt, kRows / 2) << "only the rows in and near the view are made";

    // A row answers what it shows before it is made, and its widgets show the same.
    DisplayItemPart& last = row(kRows);
    EXPECT_EQ(last.Caption(), "Value 300");
    EXPECT_EQ(last.ValueText(), "300.0");
    EXPECT_EQ(last.ValueItem().UnitText(), "bar");
    EXPECT_FALSE(last.built());
    QScrollBar& scroll = *list.findChild<QScrollArea*>("items")->verticalScrollBar();
    scroll.setValue(scroll.maximum());
    settle();
    ASSERT_TRUE(last.built());
    EXPECT_EQ(last.findChild<QLabel*>("label")->text(), "Value 300");
    EXPECT_EQ(qobject_cast<QLineEdit*>(last.ValueItem().editor())->text(), "300.0");
    EXPECT_TRUE(last.findChild<QLabel*>("label")->isVisibleTo(&list));
    EXPECT_EQ(last.height(), row(1).height());
    testsupport::renderWidget(*extender.window(), "display-long-page-end");

    // Tab goes from row to row in the page's order, whenever each was made: from a row made
    // last onto one made first, and onto a row not made yet.
    row(kRows - 1).SetFocus();
    press(*QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(list.GetActiveItem(true), kRows);
    scroll.setValue(0);
    settle();
    ASSERT_FALSE(row(firstUnbuilt).built());
    row(firstUnbuilt - 1).SetFocus();
    press(*QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(list.GetActiveItem(true), firstUnbuilt);
    EXPECT_TRUE(row(firstUnbuilt).built());
    EXPECT_EQ(QApplication::focusWidget(), row(firstUnbuilt).ValueItem().editor());
    press(*QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(list.GetActiveItem(true), firstUnbuilt - 1);
}

} // namespace
