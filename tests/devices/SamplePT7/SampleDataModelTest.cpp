/*
 * Checks the data model of a sample HART device: which objects it adds to the database and how its
 * commands, menus, relations and variables come out of the kernel. Each test gets its own
 * SampleDDSet, whose database, kernel and model work on the same data. Commands, validity and
 * ranges are computed from the values in the database at the time of the call. A test therefore
 * writes a value through workerDB and fetches the object again, since one fetched earlier keeps
 * its old content. Lists of the model count from 1 with Item(), while the vectors made by names()
 * count from 0.
 */
#include "tests/support/SampleDDSet.h"

#include "platform/com/ComError.h"
#include "platform/hart/DDEnums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using platform::com::Variant;
using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

namespace {

DDObjectRef var(const std::string& name) {
    return {name, DDObjectKind::Variable};
}
DDObjectRef cmd(const std::string& name) {
    return {name, DDObjectKind::Command};
}

std::string itemName(const DDDataItem& item) {
    if (item.Kind() == DDDataItemKind::Constant)
        return "#" + item.ConstantValue().toString();
    return item.Reference() ? item.Reference()->Name() : "<none>";
}

std::vector<std::string> names(const platform::hart::DDDataItemList& items) {
    std::vector<std::string> result;
    for (const auto& item : items)
        result.push_back(itemName(item));
    return result;
}

// googletest builds a new fixture for each test, so values written to the database in one test
// cannot reach another.
class SampleDataModel : public ::testing::Test {
protected:
    testsupport::SampleDDSet dd;

    // Computes the command from the current database values and returns a copy. If a value makes
    // the command impossible to compute, GetCommand() raises a ComError, which passes through
    // here.
    DDCommand command(const std::string& name) { return *dd.kernel->GetCommand(cmd(name)); }
    // For commands with a single transaction. It returns a copy, so callers can pass a temporary
    // command and keep the transaction after the command is gone.
    platform::hart::DDTransaction only(const DDCommand& c) {
        EXPECT_EQ(c.Transactions().Count(), 1);
        return *c.Transactions().First();
    }
};

} // namespace

TEST_F(SampleDataModel, InitAddsEveryObjectWithItsKindAndFillsTheKernelLists) {
    const auto& db = *dd.workerDB;
    // A lower bound, so the sample can gain variables without a change here, whereas the smaller
    // groups below are checked by exact name or count.
    EXPECT_GT(db.namesOf(DDObjectKind::Variable).size(), 100u);
    EXPECT_EQ(db.namesOf(DDObjectKind::EditDisplay),
              (std::vector<std::string>{"range_edit_display", "tag_edit_display",
                                        "scaling_edit_display"}));
    EXPECT_EQ(db.namesOf(DDObjectKind::WriteAsOne),
              (std::vector<std::string>{"wao_range", "wao_scaling"}));
    EXPECT_EQ(db.namesOf(DDObjectKind::Array).size(), 5u);
    EXPECT_EQ(db.namesOf(DDObjectKind::Collection).size(), 8u);
    EXPECT_EQ(db.namesOf(DDObjectKind::RefreshRelation).size(), 6u);
    EXPECT_EQ(db.namesOf(DDObjectKind::UnitRelation).size(), 3u);

    // The command list holds exactly the commands, in the order they were added; the relation
    // list exactly the REFRESH and UNIT relations.
    std::vector<std::string> listed;
    for (const auto& ref : dd.commands) {
        EXPECT_EQ(ref.Kind(), DDObjectKind::Command);
        listed.push_back(ref.Name());
    }
    // Comparing ordered lists also catches a command that is listed twice or was added to the
    // database but not to the kernel's list.
    EXPECT_EQ(listed, db.namesOf(DDObjectKind::Command));
    // The 6 refresh relations and 3 unit relations counted above make up the 9.
    EXPECT_EQ(dd.relations.Count(), 9);
    for (const auto& ref : dd.relations)
        EXPECT_TRUE(ref.Kind() == DDObjectKind::RefreshRelation ||
                    ref.Kind() == DDObjectKind::UnitRelation)
            << ref.Name();
}

TEST_F(SampleDataModel, CommandsAreTheUniversalCommonPracticeAndDeviceSpecificOnes) {
    std::vector<int> numbers;
    for (const auto& ref : dd.commands)
        numbers.push_back(command(ref.Name()).Number());
    // The numbers are compared in the order in which the model adds its commands, which is
    // ascending. A new command has to be added at its sorted place, both in the model and here.
    EXPECT_EQ(numbers,
              (std::vector<int>{0,   1,   2,   3,   6,   7,   11,  12,  13,  14,  15,  16,  17,
                                18,  19,  20,  22,  33,  34,  35,  36,  37,  40,  41,  42,  43,
                                44,  45,  46,  48,  53,  54,  89,  90,  105, 108, 109, 130, 131,
                                132, 133, 134, 135, 136, 137, 140, 150, 160, 161, 512, 513}));
    for (const auto& ref : dd.commands) {
        SCOPED_TRACE(ref.Name());
        const auto c = command(ref.Name());
        // Every reply starts with the two status bytes, and 0 is always a known code.
        for (const auto& transaction : c.Transactions()) {
            // Ends the test if a reply is too short, because the next two lines read items 1 and
            // 2.
            ASSERT_GE(transaction.ReplyItems().Count(), 2);
            EXPECT_EQ(itemName(transaction.ReplyItems().Item(1)), "response_code");
            EXPECT_EQ(itemName(transaction.ReplyItems().Item(2)), "device_status");
        }
        // Code 0 has to be among the command's own codes and have type 0. Codes kept on a single
        // transaction are not searched here.
        ASSERT_NE(c.ResponseCodes().ItemByCode(0), nullptr);
        EXPECT_EQ(c.ResponseCodes().ItemByCode(0)->Type(), 0);
    }
}

TEST_F(SampleDataModel, HostItemsAreLeftToTheSystem) {
    // These names belong to the host. __TSY__DynAvailTime, for example, is a host variable and
    // __TSY__METHOD_REFRESH_DATASET a host method, so the device model must not add objects of its
    // own under them.
    for (const auto* name : {"__TSY__DynAvailTime", "__TSY__process_variables",
                             "__TSY__upload_variables", "reset_configuration_change_flag",
                             "__TSY__METHOD_REFRESH_DATASET", "__TSY__EEPROMCtrlMethod"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(dd.workerDB->ReadObject(DDObjectRef(name, DDObjectKind::Variable)));
    }
}

TEST_F(SampleDataModel, EveryTypeCodeIsUsedByAVariable) {
    // A set, because many variables share a type and just the presence of each code matters.
    std::set<int> codes;
    for (const auto& name : dd.workerDB->namesOf(DDObjectKind::Variable))
        codes.insert(dd.kernel->GetVariable(var(name))->TypeInfo().TypeCode());
    std::set<int> all;
    // Treats the codes from ddvTFloat to ddvTTimeValue as one run of integers. The equality below
    // works both ways: a code without a variable fails, and so does a variable whose type lies
    // outside the run.
    for (int code = platform::hart::ddvTFloat; code <= platform::hart::ddvTTimeValue; ++code)
        all.insert(code);
    EXPECT_EQ(codes, all);
}

TEST_F(SampleDataModel, ReadUniqueIdentifierHasTheHartLayout) {
    const auto c = command("read_unique_identifier");
    EXPECT_EQ(c.Number(), 0);
    EXPECT_EQ(c.Operation(), 0);
    const auto& t = only(c);
    EXPECT_EQ(t.Number(), 0);
    EXPECT_EQ(t.RequestItems().Count(), 0);
    EXPECT_EQ(
        names(t.ReplyItems()),
        (std::vector<std::string>{
            "response_code", "device_status", "#254", "device_type", "request_preambles",
            "universal_revision", "transmitter_revision", "software_revision", "hardware_revision",
            "physical_signaling_code", "device_flags", "device_id", "response_preambles",
            "max_num_device_variables", "config_change_counter", "extended_device_status",
            "manufacturer_id", "private_label_distributor", "device_profile"}));
    // Items 9 and 10, the hardware revision and the physical signaling code, share one byte: 0xF8
    // covers its upper five bits and 0x07 its lower three. A byte of 0x0A thus carries revision 1
    // and signaling code 2.
    EXPECT_EQ(t.ReplyItems().Item(9).Mask(), 0xF8);
    EXPECT_EQ(t.ReplyItems().Item(10).Mask(), 0x07);
    // An item that shares its bytes with no other has the mask 0, as the device type does here.
    EXPECT_EQ(t.ReplyItems().Item(4).Mask(), 0);

    // The identity check reads the allowed values from these variables.
    const auto type = dd.kernel->GetVariable(var("device_type"));
    ASSERT_TRUE(type->TypeInfo().EnumList());
    // The type code 58279 is 0xE3A7, so it needs two bytes; a lookup cut down to one byte would
    // not find the entry.
    EXPECT_EQ(type->TypeInfo().EnumList()->ItemByValue(58279)->Description(), "TPX-700");
    const auto hardware = dd.kernel->GetVariable(var("hardware_revision"));
    EXPECT_EQ(hardware->TypeInfo().MinValue(0), Variant(1));
    // A null maximum means the range has a lower end of 1 and no upper end. Code that reads it
    // must not take the null for 0.
    EXPECT_TRUE(hardware->TypeInfo().MaxValue(0).isNull());
    // The universal revision is limited by a range, while the software revision has none and so
    // gives no limits to check against.
    EXPECT_EQ(dd.kernel->GetVariable(var("universal_revision"))->TypeInfo().RangeCount(), 1);
    EXPECT_EQ(dd.kernel->GetVariable(var("software_revision"))->TypeInfo().RangeCount(), 0);
}

TEST_F(SampleDataModel, DynamicVariablesHaveTheirUnitsInTheSameReply) {
    const auto& t = only(command("read_dynamic_variables_and_pv_current"));
    const auto items = names(t.ReplyItems());
    // Two status items, the loop current and four pairs of unit and value make 2 + 1 + 4 * 2 = 11.
    // The indexes below depend on that layout: each value from index 4 on follows its unit.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ((std::vector<std::string>{items[2], items[4], items[6], items[8], items[10]}),
              (std::vector<std::string>{"loop_current", "pressure_value", "sensor_temperature",
                                        "electronics_temperature", "scaled_value"}));
    const auto pv = dd.kernel->GetVariable(var("pressure_value"));
    ASSERT_TRUE(pv->UnitVariable());
    // The unit variable named by the pressure value is the very item sent just before it, so one
    // reply brings both up to date.
    EXPECT_EQ(pv->UnitVariable()->Name(), items[3]);
    EXPECT_TRUE(pv->IsClass(platform::hart::DDVariableClass::Dynamic));
    // The pressure value is measured by the device, so the model offers no write access to it.
    EXPECT_FALSE(pv->HasHandling(platform::hart::DDHandling::Write));
}

TEST_F(SampleDataModel, IndexedItemsFollowTheIndexVariable) {
    auto t = only(command("read_device_variables"));
    // Each requested slot code has to be marked as an index, because the reply items are chosen by
    // its value.
    for (const auto& item : t.RequestItems()) {
        EXPECT_TRUE(item.Index());
        EXPECT_TRUE(item.Info());
    }
    // With the default codes the four slots select the variables 0 to 3. Each slot adds its code,
    // a unit and a value, so the list has 2 + 4 * 3 = 14 items.
    EXPECT_EQ(names(t.ReplyItems()),
              (std::vector<std::string>{"response_code", "device_status", "dv_code_slot0",
                                        "pressure_unit", "pressure_value", "dv_code_slot1",
                                        "temperature_unit", "sensor_temperature", "dv_code_slot2",
                                        "temperature_unit", "electronics_temperature",
                                        "dv_code_slot3", "scaled_unit", "scaled_value"}));

    // Selects the loop current for the first slot. The command has to be fetched again, as the
    // transaction held in t was resolved with the old code.
    dd.workerDB->WriteValue(var("dv_code_slot0"), Variant(245));
    t = only(command("read_device_variables"));
    // Items 4 and 5 are the unit and the value of the first slot, counted from 1 after the two
    // status items and the slot's code.
    EXPECT_EQ(itemName(t.ReplyItems().Item(4)), "lc_units_code");
    EXPECT_EQ(itemName(t.ReplyItems().Item(5)), "loop_current");

    // A code that selects no device variable makes the command unusable, not silently wrong.
    dd.workerDB->WriteValue(var("dv_code_slot0"), Variant(7));
    // The error number matters and not just the fact that something was thrown, so the exception
    // is caught by hand. Code 7 is not an index of the device_variables array, which raises the
    // subscript error.
    try {
        dd.kernel->GetCommand(cmd("read_device_variables"));
        ADD_FAILURE() << "the command was computed";
    } catch (const platform::com::ComError& e) {
        EXPECT_EQ(e.number(), platform::com::kSubscriptOutOfRange);
    }
    // For the same bad code GetSafeCommand() returns nothing instead of raising, so its callers
    // have to check the result.
    EXPECT_FALSE(dd.kernel->GetSafeCommand(cmd("read_device_variables")));

    // The slot variable can still be fetched while it holds the bad code 7: the failure lies in
    // the command that uses the code and not in the variable.
    const auto slot = dd.kernel->GetVariable(var("dv_code_slot0"));
    ASSERT_TRUE(slot->TypeInfo().IndexArray());
    EXPECT_EQ(slot->TypeInfo().IndexArray()->Definition().Name(), "device_variables");
    EXPECT_EQ(slot->TypeInfo().IndexArray()->Elements().Count(), 6);
}

TEST_F(SampleDataModel, NestedCollectionsReachTheSensorOfTheSelectedVariable) {
    // Fetches the command anew on each call, so the result follows the value of dv_info_code at
    // that moment.
    const auto reply = [this] {
        return names(only(command("read_device_variable_information")).ReplyItems());
    };
    EXPECT_EQ(reply()[3], "sensor_serial_number");
    EXPECT_EQ(reply()[5], "upper_sensor_limit");
    // Switches from the default selection to variable 1. The unit and the limits change to those
    // of the temperature sensor, while both selections report the same serial number variable.
    dd.workerDB->WriteValue(var("dv_info_code"), Variant(1));
    const auto items = reply();
    EXPECT_EQ(items[3], "sensor_serial_number");
    EXPECT_EQ(items[4], "temperature_unit");
    EXPECT_EQ(items[5], "sv_upper_sensor_limit");
    EXPECT_EQ(items[11], "sv_acquisition_period");

    const auto array = dd.kernel->GetArray({"device_variables", DDObjectKind::Array});
    std::vector<int> indexes;
    for (const auto& element : array->Elements()) {
        indexes.push_back(element.Index());
        EXPECT_EQ(element.Reference().Kind(), DDObjectKind::Collection);
    }
    // The indexes have gaps, so an element has to be found by its Index() and not by its place:
    // code 244 is the fifth element.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 244, 245}));
    const auto pressure = dd.kernel->GetCollection({"dv_pressure", DDObjectKind::Collection});
    // This member refers to another collection, which is the second step on the way from the
    // selected variable to its sensor data.
    EXPECT_EQ(pressure->MemberByName("SENSOR")->Reference().Kind(), DDObjectKind::Collection);
    // Member names are matched with their case, and a name that does not match gives a null
    // pointer.
    EXPECT_EQ(pressure->MemberByName("sensor"), nullptr);
}

TEST_F(SampleDataModel, SpecialCommandShapes) {
    const auto country = command("read_country_code");
    EXPECT_EQ(country.Number(), 512);
    EXPECT_EQ(names(only(country).ReplyItems()),
              (std::vector<std::string>{"response_code", "device_status", "country_code",
                                        "si_units_only"}));

    const auto page = command("read_device_info_page");
    ASSERT_EQ(page.Transactions().Count(), 3);
    // ItemByNumber() takes the transaction number, which starts at 0. Each transaction asks for
    // its own page through a constant: transaction 2 requests "#2".
    for (std::int16_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const auto* t = page.Transactions().ItemByNumber(n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(names(t->RequestItems()), (std::vector<std::string>{"#" + std::to_string(n)}));
    }

    // Command 6 keeps its selection codes on the transactions.
    const auto poll = command("write_polling_address");
    // Code 2 is found on transaction 0 and code 12 on transaction 1, so a search of the command's
    // own list alone would miss both. A code has to be looked up on the transaction that was sent.
    EXPECT_EQ(poll.ResponseCodes().ItemByCode(2), nullptr);
    EXPECT_NE(poll.Transactions().ItemByNumber(0)->ResponseCodes().ItemByCode(2), nullptr);
    EXPECT_EQ(poll.Transactions().ItemByNumber(0)->ResponseCodes().ItemByCode(12), nullptr);
    EXPECT_NE(poll.Transactions().ItemByNumber(1)->ResponseCodes().ItemByCode(12), nullptr);

    const auto range = only(command("write_pv_range_values"));
    EXPECT_TRUE(range.RequestItems().Item(1).Info());
    EXPECT_FALSE(range.RequestItems().Item(2).Info());
    EXPECT_EQ(command("write_pv_range_values").ResponseCodes().ItemByCode(14)->Type(), 2);

    const auto display = only(command("write_display_settings"));
    // Two settings share one byte: 0xF0 takes its upper half and 0x0F its lower half, so 0x21
    // carries 2 and 1.
    EXPECT_EQ(display.RequestItems().Item(1).Mask(), 0xF0);
    EXPECT_EQ(display.RequestItems().Item(2).Mask(), 0x0F);
}

TEST_F(SampleDataModel, MenusAndEditDisplaysNameObjectsThatExist) {
    auto info = testsupport::createSampleKernelInformation();
    for (int n = 1; n <= 12; ++n) {
        auto name = info->MenuName(n);
        // Drops a suffix that starts with " [" from the menu name. Without such a suffix find()
        // returns npos and substr() keeps the whole name.
        name = name.substr(0, name.find(" ["));
        // Not all of the twelve menu slots need to be in use; an empty name marks a free one.
        if (name.empty())
            continue;
        SCOPED_TRACE(name);
        EXPECT_TRUE(dd.kernel->GetMenu({name, DDObjectKind::Menu}));
    }
    // Menus may refer to these items although the device model does not define them, so the check
    // below passes over them. Any other missing item counts as an error.
    const std::set<std::string> hostItems = {"__TSY__HostLocale", "__TSY__status_display",
                                             "__TSY__transmitter_status",
                                             "__TSY__METHOD_REFRESH_DATASET"};
    for (const auto& name : dd.workerDB->namesOf(DDObjectKind::Menu)) {
        SCOPED_TRACE(name);
        const auto menu = dd.kernel->GetMenu({name, DDObjectKind::Menu});
        for (const auto& item : menu->Items()) {
            const auto& ref = item.Reference();
            if (hostItems.count(ref.Name()))
                continue;
            const auto entry = dd.workerDB->ReadObject(ref);
            ASSERT_TRUE(entry) << ref.Name();
            // A name alone is not enough: the menu has to refer to the object by the kind under
            // which it is stored.
            EXPECT_EQ(entry->ObjectDefinition().Kind(), ref.Kind()) << ref.Name();
        }
    }
    const auto upload = dd.kernel->GetMenu({"upload_variables", DDObjectKind::Menu});
    const auto& first = upload->Items().Item(1);
    EXPECT_EQ(first.Reference().Name(), "tag");
    EXPECT_FALSE(first.IsReadOnly());
    // Read-only access belongs to the menu item and not to the menu, so writable and read-only
    // items stand side by side in one menu.
    EXPECT_TRUE(upload->Items().Item(14).IsReadOnly()); // transfer_function
    EXPECT_TRUE(dd.kernel->GetMenu({"review_menu", DDObjectKind::Menu})->Review());

    const auto range = dd.kernel->GetEditDisplay({"range_edit_display", DDObjectKind::EditDisplay});
    // The range is edited through a write-as-one relation rather than through single variables, so
    // its values are handled as a group.
    EXPECT_EQ(range->EditItems().Item(1).Reference(),
              DDObjectRef("wao_range", DDObjectKind::WriteAsOne));
    EXPECT_TRUE(range->PreEditActions().Contains({"warn_loop_manual", DDObjectKind::Method}));
}

TEST_F(SampleDataModel, ValidityFollowsTheVariablesItDependsOn) {
    // Each case names an object, the variable its validity depends on, a value that makes it
    // invalid, one that makes it valid, and the state before either is written.
    const struct {
        const char* object;
        DDObjectKind kind;
        const char* condition;
        Variant off;
        Variant on;
        bool validByDefault;
    } cases[] = {
        {"fixed_current_value", DDObjectKind::Variable, "loop_current_mode", 0, 1, true},
        {"scaled_value", DDObjectKind::Variable, "scaling_mode", 0, 1, false},
        {"scaled_unit", DDObjectKind::Variable, "scaling_mode", 0, 1, false},
        {"longTag", DDObjectKind::Variable, "universal_revision", 5, 7, true},
        {"loop_test", DDObjectKind::Method, "loop_current_mode", 0, 1, true},
        {"dac_trim", DDObjectKind::Method, "loop_current_mode", 0, 1, true},
        {"expert_menu", DDObjectKind::Menu, "TSYsingleStorage_expert_view", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        // A fresh set for each case, because several cases share a condition. The scaled_value
        // case leaves scaling_mode at 1, and the scaled_unit case after it would then not start
        // out invalid.
        testsupport::SampleDDSet fresh;
        // Asks the kernel again on each call, so the answer follows the last write. Methods and
        // variables have their own validity call; a menu is computed and then asked.
        const auto valid = [&] {
            const DDObjectRef ref(c.object, c.kind);
            switch (c.kind) {
            case DDObjectKind::Method:
                return fresh.kernel->GetMethodValidity(ref);
            case DDObjectKind::Menu:
                return fresh.kernel->GetMenu(ref)->Valid();
            default:
                return fresh.kernel->GetVariableValidity(ref);
            }
        };
        EXPECT_EQ(valid(), c.validByDefault);
        // The invalid value is written before the valid one, so the last check also shows that an
        // object comes back after it was switched off.
        fresh.workerDB->WriteValue(var(c.condition), c.off);
        EXPECT_FALSE(valid());
        fresh.workerDB->WriteValue(var(c.condition), c.on);
        EXPECT_TRUE(valid());
    }
}

TEST_F(SampleDataModel, RangeValuesLieWithinTheSensorLimits) {
    // Before any write the limits are -100 and 2000, in a single range.
    auto urv = dd.kernel->GetVariable(var("upper_range_value"));
    ASSERT_EQ(urv->TypeInfo().RangeCount(), 1);
    EXPECT_FLOAT_EQ(urv->TypeInfo().MinValue(0).toFloat(), -100.0f);
    EXPECT_FLOAT_EQ(urv->TypeInfo().MaxValue(0).toFloat(), 2000.0f);
    dd.workerDB->WriteValue(var("upper_sensor_limit"), Variant(500.0f));
    // The limit of 500 reaches the range just through this new fetch. The range count is checked
    // again, because the new limit has to replace the old range instead of adding a second one.
    urv = dd.kernel->GetVariable(var("upper_range_value"));
    ASSERT_EQ(urv->TypeInfo().RangeCount(), 1);
    EXPECT_FLOAT_EQ(urv->TypeInfo().MaxValue(0).toFloat(), 500.0f);
    // With the maximum at 500 the value 600 is refused and 400 accepted, although both would fit
    // the earlier limit of 2000.
    EXPECT_FALSE(urv->CheckValue(Variant(600.0f)));
    EXPECT_TRUE(urv->CheckValue(Variant(400.0f)));
}

TEST_F(SampleDataModel, ScalingRelationsFollowTheScalingMode) {
    const auto updated = [this] {
        // Runs scaling_mode through the kernel before either relation is computed, as the items of
        // both depend on it.
        dd.kernel->GetVariable(var("scaling_mode"));
        auto entry = *dd.workerDB->ReadObject({"rr_scaling", DDObjectKind::RefreshRelation});
        // Fills the relation inside the local entry. MakeRefreshRelation() is called again
        // afterwards to read the result, which works because it gives access to the entry's own
        // relation.
        dd.model->ComputeRefreshSpecifier(dd.kernel, dd.components, "rr_scaling",
                                          entry.MakeRefreshRelation());
        auto unit = *dd.workerDB->ReadObject({"ur_scaled", DDObjectKind::UnitRelation});
        dd.model->ComputeUnitSpecifier(dd.kernel, dd.components, "ur_scaled",
                                       unit.MakeUnitRelation());
        // Both relations have to cover the same items in the same mode, so a change to the list of
        // one needs the same change in the other.
        EXPECT_EQ(unit.MakeUnitRelation().DependentItems(),
                  entry.MakeRefreshRelation().UpdatedItems());
        return entry.MakeRefreshRelation().UpdatedItems().Count();
    };
    EXPECT_EQ(updated(), 1);
    dd.workerDB->WriteValue(var("scaling_mode"), Variant(1));
    // Switching the scaling on widens both relations from 1 item to 3.
    EXPECT_EQ(updated(), 3);
}

TEST_F(SampleDataModel, ObjectsTheDDDoesNotDefinePassUnchanged) {
    platform::hart::DDVariable host(var("__TSY__DynAvailTime"));
    host.SetLabel("host label");
    const auto before = host;
    // For a name the device model does not define, computing the attributes reports success and
    // changes nothing, while ComputeVarType() below returns false. Callers cannot treat the two
    // results alike.
    EXPECT_TRUE(dd.model->ComputeVarAttrs(dd.kernel, dd.components, "__TSY__DynAvailTime", host));
    EXPECT_EQ(host, before);
    EXPECT_FALSE(dd.model->ComputeVarType(dd.kernel, dd.components, "__TSY__DynAvailTime", host));
    EXPECT_EQ(dd.model->GetCompilerAttrs(), nullptr);
}
