#include "Ctrl/paramview/ItemValue.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/fdtxml/clsXmlConverter.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDVariable.h"
#include "tests/Ctrl/display/DisplayStackTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/UserLocale.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace ctrl;
using namespace ctrl::ToolsModule;
using namespace ctrl::ValueInput;
using namespace platform::hart;
using testsupport::throwsComError;

constexpr std::int32_t kParameter = 4;
constexpr const char* kInfoTip = "click the icon or press <F1>";
constexpr const char* kDateRule = "1900-01-01..2155-12-31";
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

/// A view that is offline or online as a test sets it.
class FixedView : public lib::IGuiCtrl {
public:
    void SetStartMenu(const std::string&) override {}
    std::string Title() override { return {}; }
    void SetTitle(const std::string&) override {}
    bool Enabled() override { return true; }
    void SetEnabled(bool) override {}
    void CollectRefreshData(DDObjectList&) override {}
    bool QueryClose() override { return false; }
    bool IsOnline() override { return online; }
    void SetIsOnline(bool value) override { online = value; }
    lib::enumGuiActions ActionType() override { return lib::gatUpload; }
    void SetActionType(lib::enumGuiActions) override {}
    void RefreshAllData() override {}
    bool SynchronousMode() override { return false; }
    void SetSynchronousMode(bool) override {}

    bool online = false;
};

/// A checked, readable and writable variable "Var" of `code` holding `value`, label
/// "Value|de|Wert" and help "Help|de|Hilfe", no longer at its initial value; `tweak` changes
/// what a case needs.
DDVariable variable(DDVariableTypeCode code, Variant value,
                    const std::function<void(DDVariable&)>& tweak = {}) {
    DDVariable made = testsupport::DDVariableBuilder("Var", code).value(std::move(value)).build();
    made.SetLabel("Value|de|Wert");
    made.SetHelp("Help|de|Hilfe");
    made.SetChecked(true);
    made.SetInitialValue(false);
    if (tweak)
        tweak(made);
    return made;
}

std::int32_t hartDate(int day, int month, int yearByte) {
    return (day << 16) | (month << 8) | yearByte;
}

/// What GetControlValue gives for the shown value entered again: the value (within
/// `tolerance` for numbers), or Null, with the check result the entry is refused with and the
/// status tooltip then.
struct Back {
    Variant value = Variant::null();
    double tolerance = 0;
    std::int32_t refusal = kNoError;
    std::string tip;
};

Back taken(Variant value, double tolerance = 0) {
    return {std::move(value), tolerance, kNoError, {}};
}

Back refused(std::int32_t error, std::string tip) {
    return {Variant::null(), 0, error, std::move(tip)};
}

struct Row {
    std::string name{};
    DDVariable variable{};
    std::int32_t initialState = 0;
    std::int32_t kind = kNumber;
    std::string shown{};
    std::string unit{};
    std::string label = "Value";
    std::string help = "Help";
    std::string hint{};
    std::string format{};
    std::int32_t state = 0;
    std::string tip = kInfoTip;
    bool visible = true;
    Back back{};
};

std::vector<Row> rows() {
    const auto scaling = [](double factor) {
        return [factor](DDVariable& v) { v.TypeInfo().SetScalingFactor(Variant(factor)); };
    };
    const auto timeScale = [](std::int32_t qualifier) {
        return [qualifier](DDVariable& v) { v.TypeInfo().SetTimeScale(qualifier); };
    };
    return {
        {.name = "FloatScaled",
         .variable = variable(ddvTFloat, Variant(12.5f),
                              [](DDVariable& v) {
                                  v.TypeInfo().SetScalingFactor(Variant(100.0));
                                  v.TypeInfo().AddRange(Variant(0), Variant(100));
                                  v.SetConstantUnit("bar|de|Bar");
                              }),
         .shown = "1250",
         .unit = "bar",
         .hint = "0..10000",
         .back = taken(Variant(12.5), 1e-12)},
        {.name = "DoubleFormattedNegative",
         .variable = variable(ddvTDouble, Variant(-0.25),
                              [](DDVariable& v) {
                                  v.TypeInfo().SetDisplayFormat("8.3f");
                                  v.TypeInfo().AddRange(Variant(-1.0), Variant(1.0));
                              }),
         .shown = "-0.250",
         .hint = "  -1.000..   1.000",
         .format = "###0.000",
         .back = taken(Variant(-0.25), 5e-4)},
        {.name = "SingleKeepsItsDigits",
         .variable = variable(ddvTFloat, Variant(0.1f)),
         .shown = "0.1",
         .back = taken(Variant(0.1), 1e-12)},
        {.name = "NotANumber",
         .variable = variable(ddvTFloat, Variant(static_cast<float>(kNaN))),
         .shown = "IEEE#: NOT A NUMBER",
         .back = refused(kTypeError, "data type error")},
        {.name = "PlusInfinite",
         .variable = variable(ddvTDouble, Variant(kInfinity)),
         .shown = "IEEE#: +INFINITE",
         .back = refused(kTypeError, "data type error")},
        {.name = "MinusInfinite",
         .variable = variable(ddvTDouble, Variant(-kInfinity)),
         .shown = "IEEE#: -INFINITE",
         .back = refused(kTypeError, "data type error")},
        {.name = "IntegerPrefersTheDynamicUnit",
         .variable = variable(ddvTInteger, Variant(std::int16_t{-7}),
                              [](DDVariable& v) {
                                  v.SetConstantUnit("A");
                                  v.SetUnitText(" mA ");
                              }),
         .kind = kInteger,
         .shown = "-7",
         .unit = "mA",
         .back = taken(Variant(-7))},
        {.name = "IntegerScaled",
         .variable = variable(ddvTInteger, Variant(std::int16_t{25}), scaling(0.1)),
         .shown = "2.5",
         .back = taken(Variant(25))},
        {.name = "UnsignedByte",
         .variable = variable(ddvTUnsigned, Variant(std::uint8_t{3})),
         .kind = kInteger,
         .shown = "3",
         .hint = "0..",
         .back = taken(Variant(3))},
        {.name = "UnsignedWithAMaximumOnly",
         .variable =
             variable(ddvTUnsigned, Variant(std::uint8_t{200}),
                      [](DDVariable& v) { v.TypeInfo().AddRange(Variant::null(), Variant(255)); }),
         .kind = kInteger,
         .shown = "200",
         .hint = "0..255",
         .back = taken(Variant(200))},
        {.name = "Unsigned32AtItsTop",
         .variable = variable(ddvTUnsigned, Variant(4294967295LL),
                              [](DDVariable& v) { v.TypeInfo().SetSize(4); }),
         .shown = "4294967295",
         .hint = "0..",
         .back = taken(Variant(4294967295LL))},
        // The signed form fails the variable's own check; the user's correction still counts.
        {.name = "Unsigned32HeldSignedAndScaled",
         .variable = variable(ddvTUnsigned, Variant(-1),
                              [](DDVariable& v) {
                                  v.TypeInfo().SetSize(4);
                                  v.TypeInfo().SetScalingFactor(Variant(0.5));
                              }),
         .shown = "2147483647.5",
         .hint = "0..",
         .state = 0x20,
         .tip = "range check failed (0..)",
         .back = taken(Variant(4294967295LL))},
        {.name = "Unsigned32Scaled",
         .variable = variable(ddvTUnsigned, Variant(100),
                              [](DDVariable& v) {
                                  v.TypeInfo().SetSize(4);
                                  v.TypeInfo().SetScalingFactor(Variant(10.0));
                              }),
         .shown = "1000",
         .hint = "0..",
         .back = taken(Variant(100))},
        {.name = "Enumeration",
         .variable = variable(ddvTEnumerated, Variant(1)),
         .kind = kList,
         .shown = "On",
         .back = taken(Variant(1))},
        {.name = "EnumerationWithoutTheValue",
         .variable = variable(ddvTEnumerated, Variant(7)),
         .kind = kList,
         .shown = "7 (not in its list)",
         .state = 0x20,
         .tip = "range check failed ()",
         .back = {}},
        // Bit 0x80 has no entry: it is not shown, and not lost.
        {.name = "BitEnumeration",
         .variable = variable(ddvTBitEnumerated, Variant(0x85),
                              [](DDVariable& v) {
                                  DDBitEnumList bits;
                                  bits.Add(0x1, "Low|de|Tief");
                                  bits.Add(0x2, "High");
                                  bits.Add(0x4, "Fault\tnow");
                                  v.TypeInfo().SetBitEnumList(bits);
                              }),
         .kind = kBitList,
         .shown = "Low, Fault now",
         .back = taken(Variant(0x85))},
        {.name = "Index",
         .variable = variable(ddvTIndex, Variant(std::int16_t{2})),
         .kind = kList,
         .shown = "Second",
         .back = taken(Variant(std::int16_t{2}))},
        {.name = "Ascii",
         .variable = variable(ddvTAscii, Variant("TEXT")),
         .kind = kText,
         .shown = "TEXT",
         // Kept filled to its field, as the device holds it.
         .back = taken(Variant("TEXT" + std::string(28, ' ')))},
        {.name = "PackedAscii",
         .variable = variable(ddvTPackedAscii, Variant("TAG1")),
         .kind = kText,
         .shown = "TAG1",
         .back = taken(Variant("TAG1    "))},
        {.name = "Password",
         .variable = variable(ddvTPassword, Variant("secret")),
         .kind = kText,
         .shown = "******",
         .back = taken(Variant("secret"))},
        {.name = "BitString",
         .variable = variable(ddvTBitString, Variant("0101"),
                              [](DDVariable& v) { v.TypeInfo().SetSize(8); }),
         .kind = kText,
         .shown = "0101",
         .back = taken(Variant("0101"))},
        {.name = "Date",
         .variable = variable(ddvTDate, Variant(hartDate(24, 12, 105))),
         .kind = kDate,
         .shown = "2005-12-24",
         .hint = "2..93503",
         .back = taken(Variant(1576041))},
        // From 2^31 counts on a time of day is held in signed form.
        {.name = "TimeOfDay",
         .variable = variable(ddvTTimeValue, Variant(static_cast<std::int32_t>(-1990967296)),
                              [](DDVariable& v) {
                                  v.TypeInfo().SetTimeScale(0);
                                  v.TypeInfo().SetTimeFormat("%H:%M:%S");
                                  v.SetConstantUnit("ignored");
                              }),
         .kind = kTimeText,
         .shown = "20:00:00",
         .format = "%H:%M:%S",
         .back = taken(Variant(2304000000LL))},
        {.name = "TimeInSeconds",
         .variable = variable(ddvTTimeValue, Variant(48000), timeScale(1)),
         .shown = "1.5",
         .unit = "s",
         .back = taken(Variant(48000))},
        {.name = "TimeInMinutes",
         .variable = variable(ddvTTimeValue, Variant(4800000), timeScale(2)),
         .shown = "2.5",
         .unit = "min",
         .back = taken(Variant(4800000))},
        {.name = "TimeInHours",
         .variable = variable(ddvTTimeValue, Variant(1152000000), timeScale(3)),
         .shown = "10",
         .unit = "h",
         .back = taken(Variant(1152000000))},
        {.name = "ReadOnly",
         .variable = variable(ddvTInteger, Variant(std::int16_t{5}),
                              [](DDVariable& v) { v.SetHandling(true, false); }),
         .kind = kInteger,
         .shown = "5",
         .state = 0x1,
         .tip = "value is read only",
         .back = {}},
        {.name = "ReadOnlyMarkerAndControlBits",
         .variable = variable(ddvTInteger, Variant(std::int16_t{5})),
         .initialState = static_cast<std::int32_t>(0xFFFF8000u) | 0x400 | 0xFF,
         .kind = kInteger,
         .shown = "5",
         .state = static_cast<std::int32_t>(0xFFFF8000u) | 0x400 | 0x1,
         .tip = "value is read only",
         .back = {}},
        {.name = "Invalid",
         .variable = variable(ddvTInteger, Variant(std::int16_t{5}),
                              [](DDVariable& v) { v.SetValid(false); }),
         .kind = kInteger,
         .shown = "5",
         .visible = false,
         .back = {}},
        {.name = "NotRead",
         .variable = variable(ddvTFloat, Variant(),
                              [](DDVariable& v) {
                                  v.SetAvailable(false);
                                  v.SetChecked(false);
                              }),
         .shown = "",
         .state = 0x8,
         .tip = "has to be edited",
         .back = {}},
        {.name = "ToBeWrittenDespiteAnError",
         .variable = variable(ddvTDouble, Variant(2.25),
                              [](DDVariable& v) {
                                  v.SetToBeWritten(true);
                                  v.SetErrorCode(5);
                              }),
         .shown = "2.25",
         .state = 0x84,
         .tip = "value changed by user",
         .back = taken(Variant(2.25))},
        {.name = "Error",
         .variable = variable(ddvTDouble, Variant(2.25), [](DDVariable& v) { v.SetErrorCode(5); }),
         .shown = "2.25",
         .state = 0x40,
         .tip = "specific error",
         .back = taken(Variant(2.25))},
        {.name = "DynamicInAnOfflineView",
         .variable = variable(ddvTDouble, Variant(2.25),
                              [](DDVariable& v) {
                                  v.SetClass(DDVariableClass::Dynamic);
                                  v.SetAvailable(false);
                              }),
         .shown = "2.25",
         .state = 0x202,
         .tip = "dynamic value",
         .back = taken(Variant(2.25))},
        {.name = "InitialValue",
         .variable =
             variable(ddvTDouble, Variant(2.25), [](DDVariable& v) { v.SetInitialValue(true); }),
         .shown = "2.25",
         .state = 0x100,
         .tip = "initial value",
         .back = taken(Variant(2.25))},
        {.name = "LongHelpAndAnAmpersand",
         .variable = variable(ddvTAscii, Variant("R&D"),
                              [](DDVariable& v) {
                                  v.SetLabel("R&D|de|F&E");
                                  v.SetHelp(std::string(47, 'h') + "\xC3\xA4xyz"); // 51 characters
                              }),
         .kind = kText,
         .shown = "R&D",
         .label = "R&&D",
         .help = std::string(47, 'h') + "\xC3\xA4xy ...",
         .back = taken(Variant("R&D" + std::string(29, ' ')))},
        {.name = "UnknownTypeCode",
         .variable = variable(ddvTAscii, Variant(3),
                              [](DDVariable& v) {
                                  v.TypeInfo().SetTypeCode(static_cast<DDVariableTypeCode>(16));
                                  v.SetConstantUnit("u");
                              }),
         .kind = kText,
         .shown = "",
         .unit = "u",
         .back = {}},
    };
}

class ItemValueTest : public ctrltest::DisplayStackTest {
protected:
    ItemValueTest() { PlinthCtlCompat::SetDefaultLanguage("|en"); }

    DisplayItemPart& addItem(const std::string& key) {
        return page.Items().AddParameterItem(key, kParameter);
    }

    /// The user enters again what the item shows: the same text, the same list entry, a bit
    /// switched off and on. Nothing is entered in a hidden item, a read-only one or an empty
    /// list choice.
    void reenter(DisplayItemPart& item) {
        if (!item.Visible())
            return;
        QWidget* editor = item.ValueItem().editor();
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QString text = line->text();
            line->selectAll();
            type(*line, text);
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentIndex() >= 0)
                emit combo->activated(combo->currentIndex());
        } else if (auto* bits = qobject_cast<QListWidget*>(editor)) {
            QListWidgetItem* first = bits->item(0);
            const Qt::CheckState state = first->checkState();
            first->setCheckState(state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            first->setCheckState(state);
        }
    }

    /// `text` typed over the item's value.
    void enter(DisplayItemPart& item, const QString& text) {
        auto* line = qobject_cast<QLineEdit*>(item.ValueItem().editor());
        ASSERT_NE(line, nullptr);
        line->selectAll();
        type(*line, text);
    }

    testsupport::ScopedUserLocale locale{testsupport::pointUserLocale()};
    FixedView view;
    DisplayContainer& page = *stack->AddPage("Main", "Device", 0);
};

TEST_F(ItemValueTest, EveryTypeIsShownAndTakenBackAsTheVariablesValue) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        DisplayItemPart& item = addItem(row.name + "^I0001");
        item.SetParamState(row.initialState);
        const WorkerDBEntry entry = row.variable.Entry();
        UpdateControl(item, entry, &view, /*force=*/false);

        const DisplayValueItem& control = item.ValueItem();
        EXPECT_EQ(control.ValueKind(), row.kind);
        EXPECT_EQ(item.ValueText(), row.shown);
        EXPECT_EQ(control.UnitText(), row.unit);
        EXPECT_EQ(control.UnitVisible(), !row.unit.empty());
        EXPECT_EQ(control.LabelCaption(), row.label);
        EXPECT_EQ(control.HelpText(), row.help);
        EXPECT_EQ(control.RangeHint(), row.hint);
        EXPECT_EQ(control.DisplayFormat(), row.format);
        EXPECT_EQ(item.ParamState(), row.state);
        EXPECT_EQ(item.Icon2ToolTip(), row.tip);
        EXPECT_EQ(item.Visible(), row.visible);
        const auto tag = EntryTag::copyOf(item.Tag());
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->ObjectDefinition(), entry.ObjectDefinition());

        reenter(item);
        const Variant back = GetControlValue(&item, entry);
        if (row.back.refusal != kNoError) {
            EXPECT_TRUE(back.isNull());
            SetStatusIconToolTips(item); // as the view does when an entry changes
            EXPECT_EQ(item.InputCheckError(), row.back.refusal);
            EXPECT_EQ(item.Icon2ToolTip(), row.back.tip);
        } else if (row.back.tolerance > 0) {
            EXPECT_NEAR(back.toDouble(), row.back.value.toDouble(), row.back.tolerance);
        } else {
            EXPECT_EQ(back, row.back.value) << back.vt();
        }
    }
}

/// The text of the number or the string a document's typed value holds.
std::string documentText(const std::string& variant) {
    for (const std::string attribute : {"number=\"", "string=\""}) {
        const auto at = variant.find(attribute);
        if (at != std::string::npos) {
            const auto start = at + attribute.size();
            return variant.substr(start, variant.find('"', start) - start);
        }
    }
    return "no value in " + variant;
}

/// A time value reads alike wherever it is shown, for every time of day from midnight to the
/// last millisecond and in every scale: the display text, the parameter view and the documents
/// give one text, also for a count stored in the signed form of earlier versions, and what the
/// view shows, entered again, is the count it came from.
TEST_F(ItemValueTest, ATimeValueReadsAlikeEverywhereAndEditsBackToItsCount) {
    const std::uint32_t counts[] = {0, 1382400000, 2147456000, 2147488000, 2764799968};
    const struct {
        std::int32_t scale;
        std::vector<std::string> texts; // one per count
    } scales[] = {
        {0, {"00:00:00.000", "12:00:00.000", "18:38:28.000", "18:38:29.000", "23:59:59.999"}},
        {1, {"0", "43200", "67108", "67109", "86399.999"}},
        {2, {"0", "720", "1118.46666666667", "1118.48333333333", "1439.99998333333"}},
        {3, {"0", "12", "18.6411111111111", "18.6413888888889", "23.9999997222222"}},
    };
    const lib::clsXmlConverter converter;
    int items = 0;
    for (const auto& scale : scales) {
        for (std::size_t i = 0; i < std::size(counts); ++i) {
            const std::uint32_t count = counts[i];
            const Variant stored = lib::StoredTimeValue(count);
            const Variant oldForm(static_cast<std::int32_t>(count));
            for (const Variant& value : {stored, oldForm}) {
                SCOPED_TRACE("scale " + std::to_string(scale.scale) + ", " + scale.texts[i] +
                             ", stored as vt " + std::to_string(value.vt()));
                const DDVariable time = variable(ddvTTimeValue, value, [&](DDVariable& v) {
                    v.TypeInfo().SetTimeScale(scale.scale);
                    v.TypeInfo().SetTimeFormat("%H:%M:%S.%f");
                });
                EXPECT_EQ(lib::VariableDisplayText(time), scale.texts[i]);
                EXPECT_EQ(documentText(converter.xmlConvertVariant(time)), scale.texts[i]);

                DisplayItemPart& item = addItem("Time" + std::to_string(++items) + "^I0001");
                const WorkerDBEntry entry = time.Entry();
                UpdateControl(item, entry, &view, /*force=*/true);
                EXPECT_EQ(item.ValueText(), scale.texts[i]);
                reenter(item);
                const Variant back = GetControlValue(&item, entry);
                EXPECT_TRUE(back == stored) << back.toString();
                EXPECT_EQ(back.vt(), stored.vt());
            }
        }
    }
}

TEST_F(ItemValueTest, ValuesThatCannotBeTakenBackAreRefusedOnTheItem) {
    const auto unsigned32 =
        variable(ddvTUnsigned, Variant(7), [](DDVariable& v) { v.TypeInfo().SetSize(4); });
    const auto hours =
        variable(ddvTTimeValue, Variant(0), [](DDVariable& v) { v.TypeInfo().SetTimeScale(3); });
    const auto scaledByte = variable(ddvTUnsigned, Variant(7), [](DDVariable& v) {
        v.TypeInfo().SetScalingFactor(Variant(0.1));
    });
    const auto seconds =
        variable(ddvTTimeValue, Variant(0), [](DDVariable& v) { v.TypeInfo().SetTimeScale(1); });
    const struct {
        const char* typed;
        DDVariable variable;
        std::int32_t refusal;
        const char* tip;
    } cases[] = {
        {"4294967296", unsigned32, kRangeError, "range check failed (0..)"},
        {"1.5", unsigned32, kTypeError, "data type error"},
        {"40", hours, kRangeError, "range check failed ()"},
        {"25.6", scaledByte, kRangeError, "range check failed (0..)"},
        {"0.35", scaledByte, kTypeError, "data type error"},
        {"0.0000001", seconds, kTypeError, "data type error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DisplayItemPart& item = addItem(std::string("Var") + c.typed + "^I0001");
        const WorkerDBEntry entry = c.variable.Entry();
        UpdateControl(item, entry, &view, false);
        enter(item, c.typed);
        ASSERT_EQ(item.InputCheckError(), kNoError);

        EXPECT_TRUE(GetControlValue(&item, entry).isNull());
        EXPECT_EQ(item.InputCheckError(), c.refusal);
        EXPECT_EQ(item.ParamState() & DisplayItemPart::kInputFailed, DisplayItemPart::kInputFailed);
        EXPECT_EQ(item.Icon2ToolTip(), c.tip);
        EXPECT_TRUE(GetControlValue(&item, entry).isNull());
    }
}

/// A value equal to the lower limit of an item's range lies in the range: every unsigned
/// variable has the lower limit 0 (a polling address of 0, a damping of 0 s), and an entry of
/// that limit is taken, by the item's input check and by the conversion back alike.
TEST_F(ItemValueTest, ValueInputTakesAValueEqualToItsLowerLimit) {
    const auto sized = [](std::int32_t bytes) {
        return [bytes](DDVariable& v) { v.TypeInfo().SetSize(bytes); };
    };
    const struct {
        const char* name;
        DDVariable variable;
        const char* typed;
        Variant taken;
    } cases[] = {
        {"unsigned byte", variable(ddvTUnsigned, Variant(5), sized(1)), "0", Variant(0)},
        {"unsigned 4 bytes", variable(ddvTUnsigned, Variant(5), sized(4)), "0", Variant(0)},
        {"scaled unsigned",
         variable(ddvTUnsigned, Variant(5),
                  [](DDVariable& v) { v.TypeInfo().SetScalingFactor(Variant(0.1)); }),
         "0", Variant(0)},
        {"float from 0 s",
         variable(ddvTFloat, Variant(2.0f),
                  [](DDVariable& v) { v.TypeInfo().AddRange(Variant(0.0f), Variant(60.0f)); }),
         "0", Variant(0.0)},
        {"integer from -5",
         variable(ddvTInteger, Variant(std::int16_t{1}),
                  [](DDVariable& v) {
                      v.TypeInfo().AddRange(Variant(std::int16_t{-5}), Variant(std::int16_t{5}));
                  }),
         "-5", Variant(-5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayItemPart& item = addItem(std::string(c.name) + "^I0001");
        const WorkerDBEntry entry = c.variable.Entry();
        UpdateControl(item, entry, &view, /*force=*/false);
        EXPECT_FALSE(item.ValueItem().RangeHint().empty()) << "the item knows its lower limit";
        enter(item, c.typed);
        EXPECT_EQ(item.InputCheckError(), kNoError);
        const Variant back = GetControlValue(&item, entry);
        EXPECT_TRUE(back == c.taken) << back.toString();
        EXPECT_EQ(item.InputCheckError(), kNoError);
    }
}

TEST_F(ItemValueTest, ConversionsBackFollowTheirTypes) {
    const auto bits = [](DDVariable& v) {
        DDBitEnumList list;
        list.Add(0x1, "A");
        list.Add(0x2, "B");
        list.Add(0x4, "C");
        v.TypeInfo().SetBitEnumList(list);
    };
    const struct {
        const char* name;
        DDVariable variable;
        const char* typed; // nullptr: bits switched instead
        Variant result;
    } cases[] = {
        {"float by 100",
         variable(ddvTFloat, Variant(0.0),
                  [](DDVariable& v) { v.TypeInfo().SetScalingFactor(Variant(100.0)); }),
         "12.5", Variant(0.125)},
        {"unsigned 32 by 1",
         variable(ddvTUnsigned, Variant(0), [](DDVariable& v) { v.TypeInfo().SetSize(4); }),
         "3000000000", Variant(3000000000LL)},
        {"unsigned 32 by 10",
         variable(ddvTUnsigned, Variant(0),
                  [](DDVariable& v) {
                      v.TypeInfo().SetSize(4);
                      v.TypeInfo().SetScalingFactor(Variant(10.0));
                  }),
         "100", Variant(10)},
        {"unsigned by a tenth",
         variable(ddvTUnsigned, Variant(0),
                  [](DDVariable& v) { v.TypeInfo().SetScalingFactor(Variant(0.1)); }),
         "0.3", Variant(3)},
        {"hours",
         variable(ddvTTimeValue, Variant(0), [](DDVariable& v) { v.TypeInfo().SetTimeScale(3); }),
         "20", Variant(2304000000LL)},
        // A factor of 0 scales nothing: the integer is taken as typed.
        {"integer by zero",
         variable(ddvTInteger, Variant(std::int16_t{0}),
                  [](DDVariable& v) { v.TypeInfo().SetScalingFactor(Variant(0.0)); }),
         "5", Variant(5)},
        {"bits", variable(ddvTBitEnumerated, Variant(0x2), bits), nullptr, Variant(0x5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayItemPart& item = addItem(std::string(c.name) + "^I0001");
        const WorkerDBEntry entry = c.variable.Entry();
        UpdateControl(item, entry, &view, false);
        if (c.typed) {
            enter(item, c.typed);
        } else {
            auto* list = qobject_cast<QListWidget*>(item.ValueItem().editor());
            ASSERT_NE(list, nullptr);
            list->item(0)->setCheckState(Qt::Checked); // "011" to "111" to "101"
            list->item(1)->setCheckState(Qt::Unchecked);
            list->item(2)->setCheckState(Qt::Checked);
        }
        EXPECT_EQ(GetControlValue(&item, entry), c.result);
    }
}

TEST_F(ItemValueTest, NoValueForAnotherObjectAFailedCheckOrNoChange) {
    const DDVariable shown = variable(ddvTDouble, Variant(1.0));
    const WorkerDBEntry entry = shown.Entry();
    DisplayItemPart& item = addItem("Var^I0001");
    UpdateControl(item, entry, &view, false);
    EXPECT_TRUE(GetControlValue(&item, entry).isNull()) << "not changed";
    enter(item, "2");
    EXPECT_EQ(GetControlValue(&item, entry), Variant(2.0));

    DDVariable other = shown;
    other.SetDefinition(DDObjectRef("Other", DDObjectKind::Variable));
    EXPECT_TRUE(GetControlValue(&item, other.Entry()).isNull());
    for (const std::int32_t bit : {0x20, 0x10}) {
        SCOPED_TRACE(bit);
        item.SetParamState(bit);
        if (bit == DisplayItemPart::kInputFailed)
            enter(item, "2x");
        EXPECT_TRUE(GetControlValue(&item, entry).isNull());
    }

    DisplayTextItem& action = page.Items().AddActionItem("Menu^I0002", 0);
    action.SetTag(EntryTag::wrap(entry));
    EXPECT_TRUE(GetControlValue(&action, entry).isNull());
    DisplayItemPart& untagged = addItem("Loose^I0003");
    EXPECT_TRUE(GetControlValue(&untagged, entry).isNull());
}

TEST_F(ItemValueTest, WithoutAnItemTheEndingEditItemIsAsked) {
    const WorkerDBEntry entry = variable(ddvTDouble, Variant(1.0)).Entry();
    EXPECT_TRUE(GetControlValue(nullptr, entry).isNull());

    DisplayItemPart& item = addItem("Var^I0001");
    UpdateControl(item, entry, &view, false);
    enter(item, "3");
    SetEndingEditItem(&item);
    EXPECT_EQ(GetControlValue(nullptr, entry), Variant(3.0));

    page.Items().Remove(1);
    settleAndDelete();
    EXPECT_EQ(EndingEditItem(), nullptr);
    EXPECT_TRUE(GetControlValue(nullptr, entry).isNull());
}

TEST_F(ItemValueTest, AnEntryBeingEditedOrAnUnavailableCopyStaysUnlessForced) {
    DisplayItemPart& item = addItem("Var^I0001");
    DDVariable shown = variable(ddvTDouble, Variant(1.0));
    shown.SetAvailable(false);
    UpdateControl(item, shown.Entry(), &view, false);
    item.SetParamValue(Variant(9.0));
    UpdateControl(item, shown.Entry(), &view, false);
    EXPECT_EQ(item.ParamValue(), Variant(9.0)) << "an equal copy of a value not available";
    UpdateControl(item, shown.Entry(), &view, /*force=*/true);
    EXPECT_EQ(item.ParamValue(), Variant(1.0));

    // The user's change of a changed variable, in the page's active item.
    shown.SetAvailable(true);
    shown.SetToBeWritten(true);
    UpdateControl(item, shown.Entry(), &view, false);
    page.Layout(true, 1, true, 0);
    settle();
    item.SetFocus();
    enter(item, "4");
    ASSERT_EQ(page.ActiveItem(), 1);
    DDVariable refreshed = shown;
    refreshed.SetValue(Variant(6.0));
    refreshed.SetToBeWritten(false);
    UpdateControl(item, refreshed.Entry(), &view, false);
    EXPECT_EQ(item.ParamValue(), Variant(4.0));
    EXPECT_EQ(EntryTag::copyOf(item.Tag()), refreshed.Entry()) << "the Tag takes the copy";
    // Once the kernel marks it to be written, the update shows it.
    refreshed.SetToBeWritten(true);
    UpdateControl(item, refreshed.Entry(), &view, false);
    EXPECT_EQ(item.ParamValue(), Variant(6.0));
}

TEST_F(ItemValueTest, AnUnchangedEnumerationListIsKept) {
    DisplayItemPart& item = addItem("Var^I0001");
    DDVariable shown = variable(ddvTEnumerated, Variant(1));
    UpdateControl(item, shown.Entry(), &view, false);
    item.ValueItem().SetListText(1, "kept"); // shows whether the list is built again
    shown.SetValue(Variant(0));
    UpdateControl(item, shown.Entry(), &view, false);
    EXPECT_EQ(item.ParamValue(), Variant(0));
    EXPECT_EQ(item.ValueItem().ListText(1), "kept");

    shown.SetValue(Variant(9)); // not in the list: built again, nothing chosen
    UpdateControl(item, shown.Entry(), &view, false);
    EXPECT_EQ(item.ParamValue(), Variant(-1));
    EXPECT_EQ(item.ValueItem().ListText(1), "On");
}

TEST_F(ItemValueTest, AValueTheListLacksShowsAsHeldButIsNoEntryToChoose) {
    DisplayItemPart& item = addItem("Var^I0001");
    DDVariable shown = variable(ddvTEnumerated, Variant(9));
    UpdateControl(item, shown.Entry(), &view, false);
    DisplayValueItem& control = item.ValueItem();
    auto* list = dynamic_cast<QComboBox*>(control.editor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->placeholderText().toStdString(), "9 (not in its list)");
    EXPECT_EQ(item.ValueText(), "9 (not in its list)");
    control.SetReadOnly(true);
    auto* field = dynamic_cast<QLineEdit*>(control.editor());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text().toStdString(), "9 (not in its list)");

    // A value of the list shows as its entry, and nothing else.
    control.SetReadOnly(false);
    shown.SetValue(Variant(0));
    UpdateControl(item, shown.Entry(), &view, false);
    EXPECT_EQ(item.ValueText(), "Off");
    EXPECT_EQ(control.UnlistedText(), "");
}

TEST_F(ItemValueTest, PagesOfReviewMenusAndEditDisplaysChangeTheState) {
    DDMenu review(DDObjectRef("Review", DDObjectKind::Menu));
    review.SetReview(true);
    page.SetExtraData(Variant(std::make_shared<DDMenu>(review)));
    DisplayItemPart& item = addItem("Var^I0001");
    DDVariable notRead = variable(ddvTDouble, Variant());
    notRead.SetAvailable(false);
    UpdateControl(item, notRead.Entry(), &view, false);
    EXPECT_EQ(item.ParamState(), 0x9);

    page.SetExtraData(Variant(std::make_shared<DDEditDisplay>(
        DDEditDisplay(DDObjectRef("Edit", DDObjectKind::EditDisplay)))));
    UpdateControl(item, notRead.Entry(), &view, /*force=*/true);
    EXPECT_EQ(item.ParamState(), 0);

    // An online view shows dynamic values as online.
    notRead.SetClass(DDVariableClass::Dynamic);
    view.online = true;
    UpdateControl(item, notRead.Entry(), &view, true);
    EXPECT_EQ(item.ParamState(), 0x2);
    UpdateControl(item, notRead.Entry(), nullptr, true);
    EXPECT_EQ(item.ParamState(), 0x2);
}

TEST_F(ItemValueTest, MenusEditDisplaysAndMethodsGetCaptionVisibilityAndEnabling) {
    DisplayTextItem& menuItem = page.Items().AddActionItem("Setup^I0001", 0);
    DDMenu menu(DDObjectRef("Setup", DDObjectKind::Menu));
    menu.SetLabel("Setup\tmenu|de|Einstellungen");
    menuItem.SetVisible(false);
    UpdateControl(menuItem, menu.Entry(), &view, false);
    EXPECT_EQ(menuItem.Caption(), "Setup menu");
    EXPECT_TRUE(menuItem.Visible());

    DisplayTextItem& editItem = page.Items().AddActionItem("Edit^I0002", 2);
    DDEditDisplay edit(DDObjectRef("Edit", DDObjectKind::EditDisplay));
    edit.SetLabel("Range");
    editItem.SetActionState(DisplayItem::kActionRunning);
    UpdateControl(editItem, edit.Entry(), &view, false);
    EXPECT_EQ(editItem.Caption(), "Range");
    EXPECT_FALSE(editItem.Enabled());

    DisplayTextItem& methodItem = page.Items().AddActionItem("Run^I0003", 1);
    DDMethod method(DDObjectRef("Run", DDObjectKind::Method));
    method.SetLabel("Loop test");
    method.SetValid(false);
    UpdateControl(methodItem, method.Entry(), &view, false);
    EXPECT_FALSE(methodItem.Visible());
    EXPECT_TRUE(methodItem.Enabled());
    EXPECT_EQ(EntryTag::copyOf(methodItem.Tag()), method.Entry());

    // A variable needs a parameter item.
    EXPECT_THAT(
        [&] {
            UpdateControl(methodItem, variable(ddvTFloat, Variant(1.0f)).Entry(), &view, false);
        },
        throwsComError(kTypeMismatch));
}

TEST_F(ItemValueTest, ATimeScaleOutsideTheFourStopsTheUpdate) {
    DisplayItemPart& item = addItem("Var^I0001");
    const DDVariable wrong =
        variable(ddvTTimeValue, Variant(1), [](DDVariable& v) { v.TypeInfo().SetTimeScale(4); });
    EXPECT_THAT([&] { UpdateControl(item, wrong.Entry(), &view, false); }, throwsComError(-2));
    const DDVariable tooWide = variable(ddvTUnsigned, Variant(4294967296LL),
                                        [](DDVariable& v) { v.TypeInfo().SetSize(4); });
    EXPECT_THAT([&] { UpdateControl(item, tooWide.Entry(), &view, false); },
                throwsComError(platform::com::kOverflow));
}

/// A value that holds no calendar day shows no date, never a neighbouring one, and fails the
/// range check.
TEST_F(ItemValueTest, ADateThatCannotBeShownShowsNoneAndFailsTheRangeCheck) {
    const struct {
        const char* name;
        DDVariableTypeCode code;
        std::int32_t value;
    } cases[] = {
        {"31 February", ddvTDate, hartDate(31, 2, 101)},
        {"month 13", ddvTDateAndTime, hartDate(1, 13, 105)},
        {"zero", ddvTDate, 0},
        {"beyond three bytes", ddvTTime, 0x1000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayItemPart& item = addItem(std::string(c.name) + "^I0001");
        UpdateControl(item, variable(c.code, Variant(c.value)).Entry(), &view, false);
        EXPECT_EQ(item.ValueText(), "");
        EXPECT_EQ(item.ParamState(), 0x20);
        EXPECT_EQ(item.Icon2ToolTip(), std::string("range check failed (") + kDateRule + ")");
    }
}

/// A time, a date with time or a duration of 0 is none set, the default a DD gives them: an
/// empty date field that passes the range check. Another value is shown as a date still.
TEST_F(ItemValueTest, ATimeOrDurationOfZeroShowsAnEmptyFieldWithoutFault) {
    int items = 0;
    for (const DDVariableTypeCode code : {ddvTTime, ddvTDateAndTime, ddvTDuration}) {
        SCOPED_TRACE(static_cast<int>(code));
        for (const Variant& zero : {Variant(0), Variant(std::int16_t{0}), Variant(0.0)}) {
            DisplayItemPart& item = addItem("Zero" + std::to_string(++items) + "^I0001");
            UpdateControl(item, variable(code, zero).Entry(), &view, false);
            EXPECT_EQ(item.ValueItem().ValueKind(), kDate);
            EXPECT_EQ(item.ValueText(), "");
            EXPECT_EQ(item.ParamState(), 0);
        }
        DisplayItemPart& item = addItem("Day" + std::to_string(++items) + "^I0001");
        UpdateControl(item, variable(code, Variant(hartDate(24, 12, 105))).Entry(), &view, false);
        EXPECT_EQ(item.ValueText(), "2005-12-24");
        EXPECT_EQ(item.ParamState(), 0);
    }
}

TEST_F(ItemValueTest, RangeHintsShowEachRangeAsTheTypeShowsItsValues) {
    const struct {
        DDVariableTypeCode code;
        std::vector<std::pair<Variant, Variant>> ranges;
        const char* hint;
    } cases[] = {
        {ddvTInteger,
         {{Variant(0), Variant(100)}, {Variant(200), Variant(300)}},
         "0..100;200..300"},
        {ddvTUnsigned, {{Variant::null(), Variant(255)}}, "0..255"},
        {ddvTUnsigned, {}, "0.."},
        {ddvTInteger, {}, ""},
        {ddvTInteger, {{Variant::null(), Variant::null()}, {Variant(5), Variant::null()}}, "5.."},
        {ddvTFloat, {{Variant(-0.25), Variant(0.5)}}, "-0.25..0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        const DDVariable shown = variable(c.code, Variant(0), [&](DDVariable& v) {
            for (const auto& [min, max] : c.ranges)
                v.TypeInfo().AddRange(min, max);
        });
        DisplayItemPart& item = addItem(std::string("Var") + c.hint + "^I0001");
        SetRangeHint(item.ValueItem(), shown);
        EXPECT_EQ(item.ValueItem().RangeHint(), c.hint);
    }
    EXPECT_EQ(FixLeadingZero(" .5"), " 0.5");
    EXPECT_EQ(FixLeadingZero("-.25"), "-0.25");
    EXPECT_EQ(FixLeadingZero(".5"), ".5");
    EXPECT_EQ(FixLeadingZero("1.5"), "1.5");
}

TEST_F(ItemValueTest, StatusTooltipsTellTheCheckErrorFirstThenTheFirstStateBit) {
    DisplayItemPart& item = addItem("Var^I0001");
    const WorkerDBEntry entry = variable(ddvTInteger, Variant(std::int16_t{5}), [](DDVariable& v) {
                                    v.TypeInfo().AddRange(Variant(0), Variant(9));
                                }).Entry();
    UpdateControl(item, entry, &view, false);
    const struct {
        std::int32_t state;
        const char* tip;
        std::int32_t stateAfter;
    } cases[] = {
        {0x20 | 0x40 | 0x8, "range check failed (0..9)", 0x68},
        {0x40 | 0x8, "specific error", 0x48},
        {0x8 | 0x4, "has to be edited", 0xC},
        {0x4 | 0x2, "value changed by user", 0x6},
        {0x2 | 0x1, "dynamic value", 0x3},
        {0x100 | 0x1, "initial value", 0x101},
        {0x1, "value is read only", 0x1},
        {0x200, kInfoTip, 0x200},
        {0x80 | 0x40, "specific error", 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        item.SetParamState(c.state);
        SetStatusIconToolTips(item);
        EXPECT_EQ(item.Icon2ToolTip(), c.tip);
        EXPECT_EQ(item.ParamState(), c.stateAfter);
    }

    // The user's failed entry comes before every bit.
    item.SetParamState(0x40);
    enter(item, "12");
    SetStatusIconToolTips(item);
    EXPECT_EQ(item.Icon2ToolTip(), "range check failed (0..9)");
    enter(item, "1x");
    SetStatusIconToolTips(item);
    EXPECT_EQ(item.Icon2ToolTip(), "data type error");

    DisplayTextItem& action = page.Items().AddActionItem("Menu^I0002", 0);
    SetStatusIconToolTips(action); // no status icon: nothing to do
}

} // namespace
