/*
 * Stores the variables of a data set as pairs of persist items, one for the value and one for the
 * attributes, and restores them from such items. Tests either store first and read the result
 * back, or build the items by hand to reach forms that storing does not produce. Failures of
 * single variables do not stop either direction; they show up as level -1 texts in the trace log,
 * and restored variables show up in shownObjects. Both lists keep growing, so a test that needs a
 * fresh start clears them.
 */
#include "Lib/common/FDT12Utils.h"

#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/com/PropertyBag.h"
#include "platform/fdt/ProtocolIds.h"
#include "platform/hart/DDObjectList.h"
#include "tests/support/SampleDDKernelTest.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using lib::PersistItems;
using platform::com::ComError;
using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectList;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::ValueGiver;

namespace U = lib::FDT12Utils;

const std::string kPrefix = "TSY\u2020";
const std::string kAttrs = "\u2020Attrs\u2020";

DDObjectRef var(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

/// The attribute text of the given fields, each closed by NUL, after the opening NUL.
std::string attributes(std::initializer_list<std::string> fields) {
    // Built by count, since a NUL in a plain C string literal would end the text at once.
    // attributes({"Unit†bar"}) gives NUL, the field, NUL.
    std::string text(1, '\0');
    for (const auto& field : fields)
        text += field + '\0';
    return text;
}

/// The variables of the sample DD's data set, stored into persist items and restored into a
/// fresh data set of the same DD.
class FDT12UtilsTest : public testsupport::EmulatingKernelTest {
protected:
    void change(const std::string& name, const std::function<void(DDVariable&)>& edit) {
        // The edit goes into the entry just read, and WriteObject then hands that entry to the
        // data set. A failed ASSERT leaves just this helper; the calling test runs on.
        auto entry = db->ReadObject(var(name));
        ASSERT_TRUE(entry) << name;
        edit(entry->MakeVariable());
        db->WriteObject(*entry);
    }
    DDVariable variable(const std::string& name) {
        const auto entry = db->ReadObject(var(name));
        // ASSERT needs a function returning void, so a missing variable is reported here and a
        // default one returned instead of reading through an empty entry.
        EXPECT_TRUE(entry) << name;
        return entry ? entry->MakeVariable() : DDVariable();
    }
    /// A new, untouched data set of the sample DD in place of the current one.
    void freshDataSet() {
        restart();
        // What the restart traced is dropped, so errorTraces afterwards tells only of later calls.
        gui->traceLog->clear();
    }
    std::vector<std::string> errorTraces() const {
        std::vector<std::string> texts;
        for (const auto& call : *gui->traceLog)
            if (call.member == "TraceText" && call.level == -1)
                texts.push_back(call.text);
        return texts;
    }
    static DDObjectList list(std::initializer_list<const char*> names) {
        DDObjectList result;
        for (const char* name : names)
            result.Add(var(name));
        return result;
    }
    static std::vector<std::string> keys(const PersistItems& items) {
        std::vector<std::string> result;
        for (const auto& item : items)
            result.push_back(item->Name);
        return result;
    }

    // The order matters: the dispatcher refers to the clock and the installation to the
    // dispatcher, and members are destroyed from the last to the first.
    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher{clock};
    platform::async::ScopedDispatcher installed{dispatcher};
};

TEST_F(FDT12UtilsTest, VariablesRoundTripWithExactKeysAndAttributeTextsAlsoThroughAPropertyBag) {
    // Seven bytes: A, three for the dagger in UTF-8, B, NUL, C. Without the length the text would
    // end at the NUL. It holds both separators of the attribute text, and a value has to pass
    // through untouched by them.
    const std::string odd("A\u2020B\0C", 7);
    change("lower_range_value", [](DDVariable& v) {
        v.SetValue(1.5f);
        v.SetAvailable(true);
        v.SetToBeWritten(true);
        v.SetUnitText("bar");
        v.SetErrorCode(-3);
        v.SetErrorText("out of \u2020 range");
        v.SetGiver(ValueGiver::User);
    });
    change("longTag", [&](DDVariable& v) {
        v.SetValue(odd);
        v.SetGiver(ValueGiver::Device);
    });
    // An empty value, the text Empty, a Null and an empty text are four different things and have
    // to stay so after restoring; 70000 does not fit into 16 bits.
    change("descriptor", [](DDVariable& v) { v.SetValue(Variant()); });
    change("message", [](DDVariable& v) { v.SetValue("Empty"); });
    change("country_code", [](DDVariable& v) { v.SetValue(Variant::null()); });
    change("date", [](DDVariable& v) { v.SetValue(70000); });
    change("tag", [](DDVariable& v) { v.SetValue(""); });
    const auto names = list(
        {"lower_range_value", "longTag", "descriptor", "message", "country_code", "date", "tag"});
    std::vector<DDVariable> before;
    for (const auto& ref : names)
        before.push_back(variable(ref.Name()));

    PersistItems items;
    // Without time stamps the attribute text has no DATE field and can be compared whole.
    U::StoreVariables(items, *db, names, /*withTimeStamp=*/false);
    EXPECT_TRUE(errorTraces().empty());
    std::vector<std::string> expectedKeys;
    for (const auto& ref : names) {
        expectedKeys.push_back(kPrefix + ref.Name());
        expectedKeys.push_back(kPrefix + ref.Name() + kAttrs);
    }
    EXPECT_EQ(keys(items), expectedKeys);
    EXPECT_EQ(items.item(kPrefix + "lower_range_value")->data, Variant(1.5f));
    // The order of the fields counts. The error text holds the dagger that also parts name and
    // value, unescaped, so a reader has to divide a field at its first dagger.
    EXPECT_EQ(items.item(kPrefix + "lower_range_value" + kAttrs)->data,
              Variant(attributes({"Avai\u20201", "TBWr\u20201", "Unit\u2020bar", "ErrC\u2020-3",
                                  "ErrT\u2020out of \u2020 range", "Givr\u2020U"})));
    EXPECT_EQ(items.item(kPrefix + "longTag")->data, Variant(odd));
    // The leading NUL is what sets an empty value apart from the stored text Empty in the next
    // line: six bytes, NUL and five letters. Null is marked the same way with five.
    EXPECT_EQ(items.item(kPrefix + "descriptor")->data, Variant(std::string("\0Empty", 6)));
    EXPECT_EQ(items.item(kPrefix + "message")->data, Variant("Empty"));
    EXPECT_EQ(items.item(kPrefix + "country_code")->data, Variant(std::string("\0Null", 5)));
    EXPECT_EQ(items.item(kPrefix + "date")->data, Variant(70000));
    EXPECT_EQ(items.item(kPrefix + "tag")->data, Variant(""));

    // The items travel as nested objects of a property bag, through its text form.
    platform::com::PropertyBag bag;
    for (std::int32_t i = 1; i <= items.count(); ++i)
        bag.Write("FDTDATA" + std::to_string(i), items.item(i));
    // Going through text forces the nested objects to be written out and built anew, so nothing
    // can be shared with the stored items.
    const auto reread = platform::com::PropertyBag::fromText(bag.toText());
    PersistItems restored;
    for (std::int32_t i = 1; i <= items.count(); ++i) {
        auto item =
            reread.Read("FDTDATA" + std::to_string(i)).toInterface<lib::clsFDT12PersistData>();
        ASSERT_TRUE(item);
        restored.add(item, item->Name);
    }

    // In the old data set the values would still be there, and the comparison would pass without
    // any restoring.
    freshDataSet();
    gui->shownObjects.clear();
    U::RestoreVariables(restored, *db);
    EXPECT_TRUE(errorTraces().empty());
    for (const auto& expected : before) {
        const std::string& name = expected.Definition().Name();
        SCOPED_TRACE(name);
        const DDVariable actual = variable(name);
        // The type is checked beside the value, so a value that compares equal but came back in
        // another type fails.
        EXPECT_EQ(actual.Value().vt(), expected.Value().vt());
        EXPECT_TRUE(actual.Value() == expected.Value());
        EXPECT_EQ(actual.Available(), expected.Available());
        EXPECT_EQ(actual.ToBeWritten(), expected.ToBeWritten());
        EXPECT_EQ(actual.UnitText(), expected.UnitText());
        EXPECT_EQ(actual.ErrorCode(), expected.ErrorCode());
        EXPECT_EQ(actual.ErrorText(), expected.ErrorText());
        EXPECT_EQ(actual.Giver(), expected.Giver());
    }
    std::vector<std::string> shown;
    for (const auto& ref : names)
        shown.push_back(ref.Name());
    EXPECT_EQ(gui->shownObjects, shown);
}

TEST_F(FDT12UtilsTest, TimeStampsAreWrittenWithAPointAndReadInEitherForm) {
    // The user's decimal sign is a comma here, which would get into the stored date if it were
    // written by the user's locale.
    const testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
    const double now = clock.localNow();
    change("pressure_value", [&](DDVariable& v) {
        v.SetAvailable(true);
        v.SetTimeStamp(now - 10.0 / 86400); // ten seconds old: still available
    });
    change("loop_current", [&](DDVariable& v) {
        v.SetAvailable(true);
        v.SetDynAvailTime(5);
        v.SetTimeStamp(now - 10.0 / 86400); // older than its availability time
    });
    PersistItems items;
    U::StoreVariables(items, *db, list({"pressure_value", "loop_current"}),
                      /*withTimeStamp=*/true);
    const auto text = [&](const std::string& name) {
        return items.item(kPrefix + name + kAttrs)->data.toString();
    };
    EXPECT_NE(text("pressure_value").find(std::string("Avai\u20201\0", 7)), std::string::npos);
    EXPECT_NE(text("loop_current").find(std::string("Avai\u20200\0", 7)), std::string::npos);
    // Without a DATE field find gives npos and substr throws, so a missing time stamp fails the
    // test too.
    const std::string date = text("pressure_value").substr(text("pressure_value").find("DATE"));
    EXPECT_EQ(date.find(','), std::string::npos) << date;

    const struct {
        const char* stored;
        double serial;
    } cases[] = {{"45292.75", 45292.75}, {"45292,75", 45292.75}, {"45292", 45292}};
    // 45292.75 is exact in binary, so the doubles may be compared with EXPECT_EQ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PersistItems one;
        // There is no value item here. RestoreVariable applies the attributes even so, whereas
        // RestoreVariables passes over such a variable.
        U::StorePersistItem(one, kPrefix + "pressure_value" + kAttrs,
                            attributes({std::string("DATE\u2020") + c.stored}));
        DDVariable target = variable("pressure_value");
        U::RestoreVariable(one, target);
        EXPECT_EQ(target.TimeStamp(), c.serial);
    }
    // What is written reads back to the same time stamp.
    DDVariable target = variable("pressure_value");
    // Cleared first, so the stamp compared below can only come from the items. Equality means the
    // text carries enough digits for the exact double.
    target.SetTimeStamp(0);
    U::RestoreVariable(items, target);
    EXPECT_EQ(target.TimeStamp(), variable("pressure_value").TimeStamp());
}

TEST_F(FDT12UtilsTest, AnUnsuitableOrMalformedItemIsRefusedAndTracedAndNothingElseIsLost) {
    struct Thing : platform::com::IUnknown {};
    // An empty entry adds no item. The last three rows have a value that suits and fail only in
    // their attributes; the others fail in the value.
    const struct {
        const char* variable;
        Variant value; ///< Empty: no value item
        Variant attributes;
        const char* expected; ///< part of the traced description
    } cases[] = {
        {"pressure_unit", Variant(std::make_shared<Thing>()), Variant(), "is an object"},
        {"loop_current_mode", Variant(nullptr), Variant(), "is an object"},
        {"write_protect", Variant::array(platform::com::VT_I2, {1, 2}), Variant(), "an array"},
        {"transfer_function", Variant::missing(), Variant(), "an error value"},
        {"upper_range_value", Variant("twelve"), Variant(), "'twelve' does not suit"},
        {"tag", Variant(1.5), Variant(), "'1.5' does not suit the type of the variable 'tag'"},
        {"pv_damping", Variant(2.0f), Variant(17), "are no text"},
        {"fixed_current_value", Variant(4.0f),
         Variant(attributes({"Unit\u2020mA", "ErrC\u2020x1", "TBWr\u20201"})),
         "'ErrC\u2020x1' of the stored variable 'fixed_current_value' cannot be read"},
        {"sv_damping", Variant(1.0f), Variant(attributes({"Unit\u2020s", "DATE\u2020yesterday"})),
         "'yesterday' is no date number"},
    };
    PersistItems items;
    // Good items stand before and after the bad ones: the later one would be lost if a failure
    // ended the run.
    U::StorePersistItem(items, kPrefix + "message", "kept");
    for (const auto& c : cases) {
        if (!c.value.isEmpty())
            U::StorePersistItem(items, kPrefix + c.variable, c.value);
        if (!c.attributes.isEmpty())
            U::StorePersistItem(items, kPrefix + c.variable + kAttrs, c.attributes);
    }
    U::StorePersistItem(items, kPrefix + "descriptor", "also kept");
    gui->shownObjects.clear();
    U::RestoreVariables(items, *db);

    const auto traces = errorTraces();
    // One trace for each case, in the same order. ASSERT, because the loop indexes traces by case.
    ASSERT_EQ(traces.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.variable);
        EXPECT_EQ(traces[k].rfind(
                      std::string("Error reading persistent variable:") + c.variable + "\r\n", 0),
                  0u)
            << traces[k];
        EXPECT_NE(traces[k].find(c.expected), std::string::npos) << traces[k];
    }
    EXPECT_EQ(variable("message").Value(), Variant("kept"));
    EXPECT_EQ(variable("descriptor").Value(), Variant("also kept"));
    // A refused value leaves the variable's value alone; fields before a bad one stay applied.
    EXPECT_FALSE(variable("upper_range_value").Value().isText());
    EXPECT_EQ(variable("fixed_current_value").UnitText(), "mA");
    // TBWr was stored as 1 but stands after the unreadable ErrC, where reading of the fields
    // ended.
    EXPECT_FALSE(variable("fixed_current_value").ToBeWritten());
    EXPECT_EQ(variable("sv_damping").UnitText(), "s");
    // Every variable with a value item is written back and shown, the failed ones too.
    EXPECT_EQ(gui->shownObjects.size(), std::size(cases) + 2);
}

TEST_F(FDT12UtilsTest, AStoredGiverIsTakenAndOnlyItemsWithoutOneAreInferred) {
    // Nobody in the first row is a stored answer, not a missing one, so the inference is not asked
    // for it.
    const struct {
        const char* variable;
        std::string attributes; ///< empty: no attribute item
        ValueGiver expected;
    } cases[] = {
        {"country_code", attributes({"Avai\u20201", "Givr\u2020N"}), ValueGiver::Nobody},
        {"descriptor", attributes({"Givr\u2020D"}), ValueGiver::Device},
        {"message", attributes({"TBWr\u20201", "Givr\u2020U"}), ValueGiver::User},
        // Written before givers were stored: the inference decides.
        {"tag", attributes({"Avai\u20201", "TBWr\u20201"}), ValueGiver::User},
        {"longTag", "", ValueGiver::User},
    };
    PersistItems items;
    for (const auto& c : cases) {
        U::StorePersistItem(items, kPrefix + c.variable, "x");
        if (!c.attributes.empty())
            U::StorePersistItem(items, kPrefix + c.variable + kAttrs, c.attributes);
    }
    // Gives country_code another giver beforehand; otherwise Nobody after the restore could be
    // just the state it started in.
    change("country_code", [](DDVariable& v) { v.SetGiver(ValueGiver::User); });
    std::vector<std::string> asked;
    U::RestoreVariables(items, *db, [&](const DDVariable& v) {
        asked.push_back(v.Definition().Name());
        // The inference sees the variable as its items left it.
        EXPECT_EQ(v.Value(), Variant("x"));
        return ValueGiver::User;
    });
    EXPECT_TRUE(errorTraces().empty());
    EXPECT_EQ(asked, (std::vector<std::string>{"tag", "longTag"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        EXPECT_EQ(variable(c.variable).Giver(), c.expected);
        // StoredGiver looks into the items alone, takes the name without the prefix, and answers
        // nothing when the attribute item or its Givr field is absent.
        EXPECT_EQ(U::StoredGiver(items, c.variable), c.attributes.find("Givr") != std::string::npos
                                                         ? std::optional(c.expected)
                                                         : std::nullopt);
    }

    // Without an inference a variable whose items name no giver keeps the one it had; a code
    // of no giver is refused like any unreadable field.
    change("tag", [](DDVariable& v) { v.SetGiver(ValueGiver::Device); });
    PersistItems older;
    U::StorePersistItem(older, kPrefix + "tag", "PT-7");
    U::StorePersistItem(older, kPrefix + "message", "m");
    U::StorePersistItem(older, kPrefix + "message" + kAttrs, attributes({"Givr\u2020Q"}));
    U::RestoreVariables(older, *db);
    EXPECT_EQ(variable("tag").Giver(), ValueGiver::Device);
    // User dates from the first restore above: the refused code Q changes nothing.
    EXPECT_EQ(variable("message").Giver(), ValueGiver::User);
    ASSERT_EQ(errorTraces().size(), 1u);
    EXPECT_NE(errorTraces()[0].find("'Q' names no giver"), std::string::npos) << errorTraces()[0];
}

/// Earlier versions stored the times of day from 18:38:28.48 on in signed form: such a value
/// loads as the time it stood for, in the form the device's reply gives it.
TEST_F(FDT12UtilsTest, ATimeOfDayStoredInSignedFormLoadsAsTheSameTime) {
    PersistItems items;
    // -2147479296 is 2147488000 less 4294967296, the same 32 bits read as signed. The loaded value
    // lies above 2147483647, so as a signed number it needs 64 bits.
    U::StorePersistItem(items, kPrefix + "rtc_time_of_day", Variant(-2147479296));
    U::StorePersistItem(items, kPrefix + "rtc_time_last_set", Variant(1382400000));
    U::RestoreVariables(items, *db);
    EXPECT_TRUE(errorTraces().empty());
    const Variant lateEvening = variable("rtc_time_of_day").Value();
    EXPECT_EQ(lateEvening.vt(), platform::com::VT_I8);
    EXPECT_EQ(lateEvening.toInt64(), 2147488000);
    // With noon at 1382400000 a second has 32000 counts; 2147488000 / 32000 = 67109 seconds, which
    // is 18:38:29.
    EXPECT_EQ(lib::VariableDisplayText(variable("rtc_time_of_day")), "18:38:29");
    EXPECT_EQ(variable("rtc_time_last_set").Value().toInt64(), 1382400000) << "noon stays as it is";

    // Storing again writes the converted value, so one load and save changes an item over to the
    // positive form.
    PersistItems again;
    U::StoreVariables(again, *db, list({"rtc_time_of_day"}), /*withTimeStamp=*/false);
    EXPECT_EQ(again.item(kPrefix + "rtc_time_of_day")->data.toInt64(), 2147488000)
        << "saved in the form the device gives";
}

TEST_F(FDT12UtilsTest, ItemsOfOtherKindsAndOfVariablesTheDDLacksAreSkippedQuietly) {
    PersistItems items;
    U::StorePersistItem(items, "POLLADDRESS", 3);
    U::StorePersistItem(items, std::string(U::kSynchronizedFlagItem), "1");
    U::StorePersistItem(items, kPrefix + "no_such_variable", 1);
    U::StorePersistItem(items, kPrefix + "upload_variables", 1); // a menu of the DD
    // Attributes without a value item do not count: the unit x must not arrive, and nothing is
    // shown or traced.
    U::StorePersistItem(items, kPrefix + "message" + kAttrs, attributes({"Unit\u2020x"}));
    U::StorePersistItem(items, "tsy\u2020message", "wrong case of the prefix");
    gui->shownObjects.clear();
    U::RestoreVariables(items, *db);
    EXPECT_TRUE(errorTraces().empty());
    EXPECT_TRUE(gui->shownObjects.empty());
    EXPECT_EQ(variable("message").UnitText(), "");
}

TEST_F(FDT12UtilsTest, StoringGoesOnPastVariablesThatCannotBeStored) {
    struct Thing : platform::com::IUnknown {};
    change("message", [](DDVariable& v) { v.SetValue(std::make_shared<Thing>()); });
    PersistItems items;
    // The second tag fails because its key is in the collection by then; the first pair stays. The
    // object in message fails before either of its items is added, so no half pair is left behind.
    U::StoreVariables(
        items, *db,
        list({"tag", "no_such_variable", "tag", "message", "upload_variables", "descriptor"}),
        /*withTimeStamp=*/false);
    EXPECT_EQ(keys(items),
              (std::vector<std::string>{kPrefix + "tag", kPrefix + "tag" + kAttrs,
                                        kPrefix + "descriptor", kPrefix + "descriptor" + kAttrs}));
    const auto traces = errorTraces();
    ASSERT_EQ(traces.size(), 4u);
    // Storing uses the same heading as restoring, and the four failures come in the order of the
    // list.
    const char* expected[] = {"no_such_variable\r\n", "tag\r\n", "message\r\n",
                              "upload_variables\r\n"};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NE(traces[k].find(std::string("Error reading persistent variable:") + expected[k]),
                  std::string::npos)
            << traces[k];
}

TEST_F(FDT12UtilsTest, TheSynchronisedFlagIsStoredAndTheDataSetMarkedSaved) {
    for (const bool synchronized : {true, false}) {
        db->SetIsSynchronized(synchronized);
        db->SetIsDirty(true);
        PersistItems items;
        U::StoreDBState(items, *db);
        EXPECT_EQ(items.item(std::string(U::kSynchronizedFlagItem))->data,
                  Variant(synchronized ? "1" : "0"));
        EXPECT_FALSE(db->IsDirty());
    }
    // A flag already stored does not keep the data set from being marked saved.
    PersistItems items;
    U::StorePersistItem(items, std::string(U::kSynchronizedFlagItem), "1");
    db->SetIsDirty(true);
    U::StoreDBState(items, *db);
    EXPECT_FALSE(db->IsDirty());
    EXPECT_EQ(items.count(), 1);
}

TEST_F(FDT12UtilsTest, TheBusCategoryIsTheProtocolIdOfTheHostVariable) {
    EXPECT_EQ(U::GetBusCategory(*set), platform::fdt::kProtocolIdHart);
    // The same data set is asked again, so the changed answer shows that the first one is not
    // kept.
    kernel->WriteVariable(var("__TSY__BUSCATEGORY"), 3);
    EXPECT_EQ(U::GetBusCategory(*set), platform::fdt::kProtocolIdIpc);
}

TEST(FDT12Utils, OnlineStatesHaveTheirTraceNamesAndOtherCodesNone) {
    // The codes have gaps: 5 lies inside the range and -1 below it, and both give an empty text
    // rather than an error.
    const struct {
        std::int32_t state;
        const char* name;
    } cases[] = {{0, "DTMOnlineStateNoConnection"},
                 {1, "DTMOnlineStateNotConnected"},
                 {2, "DTMOnlineStateNoDevice"},
                 {3, "DTMOnlineStateWrongDevice"},
                 {10, "DTMOnlineStatePrepareDisonnect"},
                 {11, "DTMOnlineStateDisconnecting"},
                 {20, "DTMOnlineStateConnecting"},
                 {21, "DTMOnlineStateCheckConnection"},
                 {100, "DTMOnlineStateConnected"},
                 {5, ""},
                 {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(U::OnlineStateName(c.state), c.name);
    }
}

TEST(clsFDT12PersistData, SavesItselfUnderNameTypeAndDataAndRefusesAMismatchedType) {
    lib::clsFDT12PersistData item;
    item.Name = "TSY\u2020x";
    // A short is VT_I2, whose number 2 is what TYPE holds below.
    item.data = Variant(short(5));
    platform::com::PropertyBag bag;
    item.Class_WriteProperties(bag);
    EXPECT_EQ(bag.names(), (std::vector<std::string>{"NAME", "TYPE", "DATA"}));
    EXPECT_EQ(bag.Read("TYPE"), Variant(2));
    lib::clsFDT12PersistData loaded;
    loaded.Class_ReadProperties(bag);
    EXPECT_EQ(loaded.Name, item.Name);
    EXPECT_EQ(loaded.data, item.data);

    platform::com::PropertyBag empty;
    // loaded still holds the first item here, so reading an empty bag has to reset both fields,
    // not leave them.
    loaded.Class_ReadProperties(empty);
    EXPECT_EQ(loaded.Name, "");
    EXPECT_TRUE(loaded.data.isMissing());

    platform::com::PropertyBag lying;
    lying.Write("NAME", "x");
    // 9 is VT_DISPATCH, an object, while DATA is a plain number: the two contradict each other,
    // and loading has to fail with the item's name in the message.
    lying.Write("TYPE", 9);
    lying.Write("DATA", 1);
    try {
        loaded.Class_ReadProperties(lying);
        ADD_FAILURE() << "an object type without object was taken";
    } catch (const ComError& error) {
        EXPECT_EQ(error.number(), platform::com::kTypeMismatch);
        EXPECT_NE(error.description().find("'x'"), std::string::npos);
    }
}

} // namespace
