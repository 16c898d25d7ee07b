/*
 * Pins down the host-side model of the __TSY__ items: their attributes, enumeration texts and
 * validity rules, the stored data-set and storage states, the builder of HART command 38, and the
 * data-set refresh. Tests on HostModelTest share its database, kernel, components and gui
 * recorder, and initHost() has to put the host variables in the database before they can be read.
 * The usual path is to write a value to the database, compute the variable again and check the
 * copy that comes back. RefreshDataSetTest adds two device variables, starts the refresh by method
 * name and reads its effect from the database and the gui counters.
 */
#include "Lib/kernel/modFDTDataModel.h"
#include "Lib/common/interfaces/HartEnums.h"

#include "tests/Lib/kernel/HostModelFixture.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostmodeltest {
namespace {

namespace mod = lib::modFDTDataModel;
using platform::hart::DDHandling;
using platform::hart::DDVariableClass;
using platform::hart::DDVariableTypeCode;
using platform::hart::ddvTAscii;
using platform::hart::ddvTDouble;
using platform::hart::ddvTEnumerated;
using platform::hart::ddvTInteger;
using platform::hart::ddvTNotComputed;
using platform::hart::ddvTUnsigned;
using testsupport::DDVariableBuilder;

// Fixes the integer width of the expected value. The attribute test compares vt() as well as the
// value, so a bare int literal would leave the expected type to the choice of Variant constructor.
Variant i16(int value) {
    return Variant(static_cast<std::int16_t>(value));
}
// Three rows of the table expect a 32-bit default: __TSY__InterfaceVersion with 252, and
// __TSY__FDTDTMState and __TSY__DATASETSTATE with 0. The other integer defaults are 16 bits wide.
Variant i32(int value) {
    return Variant(static_cast<std::int32_t>(value));
}

// Expected attributes of one host variable. The position of a row counts too: the row at index i
// must describe database object i + 1.
struct HostVariableRow {
    const char* name;
    const char* label;
    // Compared as a prefix of the English help, so a row may leave off the end of a longer text.
    // An empty string is stricter and demands that the variable has no help at all.
    const char* help;
    DDVariableTypeCode type;
    std::int32_t size;
    // Expected EnumBound(). In the rows with entries it equals the highest entry, wherever that
    // stands in the list: 252 comes first for __TSY__InterfaceVersion. Rows without entries expect
    // 0.
    std::int32_t largest;
    // Expected enumeration values in list order, not sorted. __TSY__DTMOnlineState, for instance,
    // has 20 and 21 before 10 and 11, and sorting them here would make the comparison fail.
    std::vector<std::int32_t> entries;
    // Checked for both value and variant type, so i16(0) and i32(0) are different expectations.
    Variant defaultValue;
    // Expected availability right after initHost(), before anything has been read from a device or
    // set by a caller.
    bool available;
};

// One row per variable reads better than one line per field.
// clang-format off
const std::vector<HostVariableRow>& hostVariableRows() {
    // Built once, on the first call, and then handed out by reference. A new host variable needs
    // its row at the same position as in the model, because a row put in the wrong place shifts
    // the expected object number of the rows after it.
    static const std::vector<HostVariableRow> rows = {
        {"__TSY__DynAvailTime", "Dynamic Parameter Refresh",
         "timer interval for refresh of dynamic parameters", ddvTEnumerated, 4, 60,
         {0, 5, 10, 20, 30, 60}, i16(10), false},
        {"__TSY__StaticAvailTime", "Static Parameter Refresh",
         "timer interval for refresh of static parameters", ddvTEnumerated, 4, 3600,
         {0, 120, 300, 600, 1200, 1800, 3600}, i16(0), false},
        {"__TSY__ProgressValue", "Progress", "", ddvTDouble, 0, 0, {}, Variant(-1.0), false},
        {"__TSY__ProgressTitle", "Action", "", ddvTAscii, 512, 0, {}, Variant(), false},
        {"__TSY__ProgressSubTitle", "Step", "", ddvTNotComputed, 0, 0, {}, Variant(), false},
        {"__TSY__LastCommunicationError", "Last Communication Error", "", ddvTAscii, 512, 0, {},
         Variant(), false},
        {"__TSY__OnlineMode", "Online Mode", "", ddvTEnumerated, 0, 2, {0, 1, 2}, i16(0), true},
        {"__TSY__DTMOnlineState", "Online Mode", "", ddvTEnumerated, 0, 100,
         {0, 1, 2, 3, 20, 21, 10, 11, 100}, i16(0), true},
        {"__TSY__InterfaceVersion", "Interface Version", "", ddvTEnumerated, 0, 252, {252, 0, 1},
         i32(252), true},
        {"__TSY__RefreshOnConnect", "Refresh on Connect", "Sets the behavior for the connect.",
         ddvTEnumerated, 0, 1, {0, 1}, i16(1), true},
        {"__TSY__FDTUserLevel", "User Level", "", ddvTEnumerated, 0, 3, {0, 1, 2, 3}, i16(0),
         true},
        {"__TSY__FDTUserName", "User Name", "", ddvTAscii, 50, 0, {}, Variant(""), true},
        {"__TSY__FDTAdministrator", "Administrator", "", ddvTEnumerated, 0, 1, {0, 1}, i16(0),
         true},
        {"__TSY__FDTLoginLocation", "Login Location", "", ddvTAscii, 1000, 0, {}, Variant(""),
         true},
        {"__TSY__FDTOEMService", "OEM Service", "", ddvTEnumerated, 0, 1, {0, 1}, i16(0), true},
        {"__TSY__FDTProjectName", "Project Name", "", ddvTAscii, 1000, 0, {}, Variant(""), true},
        {"__TSY__FDTSessionDescription", "Session Description", "", ddvTAscii, 200, 0, {},
         Variant(""), true},
        {"__TSY__BUSCATEGORY", "Bus Type",
         "HART - 1, PROFIBUS(ALL) - 2, IPC - 3, PCP - 4, P2P - 5, ASI - 6, CDI - 7",
         ddvTEnumerated, 0, 7, {1, 2, 3, 4, 5, 6, 7}, i16(1), true},
        {"__TSY__FDTDTMState", "FDT DTM State", "", ddvTEnumerated, 0, 11,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, i32(0), false},
        {"__TSY__DATASETLOCKSTATE", "DataSet Lock/Unlock", "", ddvTEnumerated, 0, 2, {0, 1, 2},
         i16(0), false},
        {"__TSY__ONLINEACTIONSTATE", "Online Action State (Upload/Download)", "", ddvTEnumerated,
         0, 1, {0, 1}, i16(1), false},
        {"__TSY__PRIVATEDIALOGENABLED", "PrivateDialogEnabled", "", ddvTEnumerated, 0, 1, {0, 1},
         i16(1), false},
        {"__TSY__ACTIVEMODALFUNCTIONID", "Active Modal FunctionID", "", ddvTInteger, 4, 0, {},
         i16(0), false},
        {"__TSY__RETRYNO", "Retry No.",
         "The number of retry read variables, when the device is busy", ddvTUnsigned, 1, 0, {},
         i16(5), false},
        {"__TSY__DATASETSTATE", "DataSet State", "", ddvTEnumerated, 0, 4, {0, 1, 2, 3, 4},
         i32(0), false},
        {"__TSY__STORAGESTATE", "Storage State", "", ddvTEnumerated, 0, 1, {0, 1}, i16(0), false},
        {"__TSY__LASTCOMMUNICATIONSTATUS", "Last Communication Status", "", ddvTInteger, 1, 0, {},
         i16(0), false},
        {"__TSY__HostLocale", "Regional and Language options", "", ddvTInteger, 4, 0, {}, i16(0),
         false},
        {"__TSY__DISABLEDFUNCTIONIDS", "Active function IDs", "", ddvTAscii, 512, 0, {},
         Variant(""), true},
        {"__TSY__TSYsingleStorage_RECONNECTRETRYNO", "Reconnect Retry No", "", ddvTInteger, 2, 0,
         {}, i16(2), false},
        {"__TSY__SIL_MODE", "ReadOnly mode", "", ddvTEnumerated, 0, 1, {0, 1}, i16(0), false},
        {"__TSY__SIL_MODE_HANDLING", "SilMode Variable Available", "", ddvTEnumerated, 0, 1,
         {0, 1}, i16(0), false},
        {"__TSY__STAT_LAST_TRANS_DURATION", "Stat Last Transaction Duration", "", ddvTDouble, 0,
         0, {}, i16(0), false},
        {"__TSY__STAT_TRANS_DURATION_AVERAGE", "Stat Average Transactions Duration", "",
         ddvTDouble, 0, 0, {}, i16(0), false},
        {"__TSY__INVOKEFUNCTIONID", "Execute async. function", "", ddvTInteger, 0, 0, {}, i16(0),
         false},
    };
    return rows;
}
// clang-format on

std::vector<std::int32_t> enumValues(const DDVariable& variable) {
    std::vector<std::int32_t> values;
    // A variable without an enumeration list gives an empty vector, which is what the rows with {}
    // expect.
    if (const auto& list = variable.TypeInfo().EnumList())
        for (const auto& entry : *list)
            values.push_back(entry.Value());
    return values;
}

TEST_F(HostModelTest, HostVariablesAreAddedInOrderWithTheirAttributes) {
    initHost();
    const auto& rows = hostVariableRows();
    // Walks the table by index because the index also gives the expected place in the database:
    // row 0 is object 1, row 1 is object 2.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        // Added in table order, as the first entries of an otherwise empty database.
        EXPECT_EQ(db->Object(static_cast<std::int32_t>(i + 1)).ObjectDefinition(), var(row.name));

        const DDVariable variable = computedVariable(row.name);
        EXPECT_TRUE(variable.IsClass(DDVariableClass::Local));
        EXPECT_EQ(english(variable.Label()), row.label);
        // Cuts the actual help to the length of the expected one before comparing. With an empty
        // expectation this compares two empty strings and passes whatever the variable holds,
        // which is why the next check exists.
        EXPECT_EQ(english(variable.Help()).substr(0, std::string(row.help).size()), row.help);
        if (!*row.help) {
            EXPECT_EQ(variable.Help(), "");
        }
        EXPECT_EQ(variable.TypeInfo().TypeCode(), row.type);
        EXPECT_EQ(variable.TypeInfo().Size(), row.size);
        EXPECT_EQ(variable.TypeInfo().EnumBound(), row.largest);
        EXPECT_EQ(enumValues(variable), row.entries);
        EXPECT_EQ(variable.DefaultValue(), row.defaultValue);
        // Keeps the stored type fixed as well as the number, so a default that changes from 16 to
        // 32 bits is noticed here.
        EXPECT_EQ(variable.DefaultValue().vt(), row.defaultValue.vt());
        EXPECT_EQ(variable.Available(), row.available);
    }
    // The loop visits just the rows of the table, so a host variable added to the model without a
    // row would go unseen. Comparing the counts catches it.
    EXPECT_EQ(mod::HostVariableNames().size(), rows.size());
}

TEST_F(HostModelTest, EnumerationTextsAndRanges) {
    initHost();
    // The allowed retry count runs from 5 to 100, and the default of 5 from the table is the lower
    // end of that range.
    const DDVariable retries = computedVariable("__TSY__RETRYNO");
    ASSERT_EQ(retries.TypeInfo().RangeCount(), 1);
    EXPECT_EQ(retries.TypeInfo().MinValue(0).toInt32(), 5);
    EXPECT_EQ(retries.TypeInfo().MaxValue(0).toInt32(), 100);

    const DDVariable bus = computedVariable("__TSY__BUSCATEGORY");
    const auto* p2p = bus.TypeInfo().EnumList()->ItemByValue(5);
    ASSERT_NE(p2p, nullptr);
    // For this entry the description holds a GUID-style identifier and the help holds the readable
    // bus name, so a caller that wants to show the name has to read Help().
    EXPECT_EQ(p2p->Description(), "E7584C3F-B457-404d-AC58-CFEB3D3245BB");
    EXPECT_EQ(p2p->Help(), "P2P");

    // Samples from the lists rather than full copies. The time entries are values in seconds while
    // the text picks its own unit: 20 reads "after 20 sec", and 1200 / 60 = 20 reads "after 20
    // min".
    const struct {
        const char* name;
        std::int32_t value;
        const char* text;
    } entries[] = {
        {"__TSY__DynAvailTime", 20, "after 20 sec"},
        {"__TSY__StaticAvailTime", 0, "No Refresh"},
        {"__TSY__StaticAvailTime", 1200, "after 20 min"},
        {"__TSY__DTMOnlineState", 21, "Check Connected Device Type"},
        {"__TSY__DTMOnlineState", 100, "Connected"},
        {"__TSY__RefreshOnConnect", 1, "Refresh Data Set"},
        {"__TSY__InterfaceVersion", 0, "Framewright IDL"},
        {"__TSY__DATASETSTATE", 3, "AllDataLoaded"},
        {"__TSY__SIL_MODE", 1, "Read Only"},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(entry.name) + " " + std::to_string(entry.value));
        const DDVariable variable = computedVariable(entry.name);
        const auto* item = variable.TypeInfo().EnumList()->ItemByValue(entry.value);
        // Ends the whole test at the first missing entry, since the next line dereferences the
        // item.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(english(item->Description()), entry.text);
    }
}

TEST_F(HostModelTest, RecomputingKeepsTheValueAndDoesNotPileUpRanges) {
    initHost();
    // Stores 7, which lies within 5 to 100 and differs from the default 5, so the checks below can
    // tell a kept value from one that was reset.
    db->WriteValue(var("__TSY__RETRYNO"), i16(7));
    DDVariable retries = computedVariable("__TSY__RETRYNO");
    // Computes the same object a second time. The range has to be replaced rather than appended:
    // appending would raise RangeCount() from 1 to 2.
    host->ComputeVarAttrs(kernel, components, "__TSY__RETRYNO", retries);
    EXPECT_EQ(retries.TypeInfo().RangeCount(), 1);
    EXPECT_EQ(retries.Value(), i16(7));
    // The written value does not leak into the default: Value() is 7 while DefaultValue() is still
    // 5.
    EXPECT_EQ(retries.DefaultValue(), i16(5));
}

TEST_F(HostModelTest, RefreshOnConnectIsValidOnlyUnderInterfaceVersionOne) {
    initHost();
    // Version 1 counts in either integer width, so the model has to compare the number and not the
    // variant type. The default version 252 makes the variable invalid, which means it starts out
    // invalid.
    const struct {
        Variant version;
        bool valid;
    } cases[] = {{i32(0), false}, {i32(252), false}, {i32(1), true}, {i16(1), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.toString());
        db->WriteValue(var("__TSY__InterfaceVersion"), c.version);
        const DDVariable variable = computedVariable("__TSY__RefreshOnConnect");
        EXPECT_EQ(variable.Valid(), c.valid);
        // Validity and availability are separate: the variable stays available even under the
        // versions that make it invalid.
        EXPECT_TRUE(variable.Available());
    }
}

TEST_F(HostModelTest, SilModeIsWritableUnlessItsHandlingSaysReadOnly) {
    initHost();
    // The read-only case comes first, so the second case also shows that write access returns once
    // the handling value goes back to 0, its default.
    const struct {
        int handling;
        bool writable;
    } cases[] = {{1, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handling);
        db->WriteValue(var("__TSY__SIL_MODE_HANDLING"), i16(c.handling));
        // Computed again after each write, because the handling of a copy fetched earlier would
        // still reflect the former value.
        const DDVariable variable = computedVariable("__TSY__SIL_MODE");
        EXPECT_TRUE(variable.HasHandling(DDHandling::Read));
        // The handling variable switches write access alone; reading stays allowed in both cases.
        EXPECT_EQ(variable.HasHandling(DDHandling::Write), c.writable);
        EXPECT_EQ(variable.DefaultValue(), i16(0));
    }
}

TEST(modFDTDataModel, ProcedureOfAnUnknownNameLeavesTheVariableAlone) {
    DDVariable variable = DDVariableBuilder("__TSY__Unknown").label("Own").build();
    // A snapshot taken before the calls, so that the comparison at the end covers the whole
    // variable and not just its label.
    const DDVariable before = variable;
    // The null kernel and components do no harm here because the name matches no host variable;
    // false tells the caller that nothing was computed.
    EXPECT_FALSE(mod::ComputeHostVariable(nullptr, nullptr, "__TSY__Unknown", variable));
    // Host names are matched with their case: the lower-case spelling of __TSY__DynAvailTime
    // counts as unknown.
    EXPECT_FALSE(mod::ComputeHostVariable(nullptr, nullptr, "__tsy__dynavailtime", variable));
    EXPECT_EQ(variable, before);
}

TEST(modFDTDataModel, ResetConfigurationChangeFlagIsCommand38) {
    DDCommand command(DDObjectRef("reset_configuration_change_flag", DDObjectKind::Command));
    mod::BuildResetConfigurationChangeFlag(command);
    EXPECT_EQ(command.Number(), 38);
    EXPECT_EQ(command.Operation(), 2);
    ASSERT_EQ(command.Transactions().Count(), 1);
    // Items in these lists are numbered from 1, while the transaction's own Number() starts at 0.
    const auto& transaction = command.Transactions().Item(1);
    EXPECT_EQ(transaction.Number(), 0);
    EXPECT_EQ(transaction.RequestItems().Count(), 0);
    ASSERT_EQ(transaction.ReplyItems().Count(), 2);
    // The order is part of the expectation. Here the device status comes before the response code,
    // the reverse of the replies in the sample device's model.
    const char* replies[] = {"device_status", "response_code"};
    for (int i = 0; i < 2; ++i) {
        const auto& item = transaction.ReplyItems().Item(i + 1);
        EXPECT_EQ(item.Kind(), platform::hart::DDDataItemKind::Reference);
        EXPECT_EQ(item.Reference(), DDObjectRef(replies[i], DDObjectKind::Variable));
        EXPECT_EQ(item.Mask(), 0);
    }

    // Expected codes in list order. Code 0 has type 0 and the three others have type 2.
    const struct {
        std::int16_t code;
        std::int32_t type;
        const char* english;
    } codes[] = {{0, 0, "No specific error"},
                 {6, 2, "Field device specific error"},
                 {7, 2, "In write protect mode"},
                 {16, 2, "Access restricted"}};
    ASSERT_EQ(command.ResponseCodes().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(codes[i].code);
        const auto& code = command.ResponseCodes().Item(i + 1);
        EXPECT_EQ(code.Value(), codes[i].code);
        EXPECT_EQ(code.Type(), codes[i].type);
        // Description() holds the text in several languages; english() picks out the English part
        // for the comparison.
        EXPECT_EQ(english(code.Description()), codes[i].english);
        EXPECT_EQ(code.Help(), "");
    }
    // Item 3 is code 7, as the items count from 1. The raw description is searched because
    // english() would drop the part marked |kt|.
    EXPECT_THAT(command.ResponseCodes().Item(3).Description(),
                ::testing::HasSubstr("|kt|kakikomikinnsi mo-do"));

    // Computing again gives the same command, not a second transaction or more codes.
    const DDCommand once = command;
    mod::BuildResetConfigurationChangeFlag(command);
    EXPECT_EQ(command, once);
}

// ---- data-set and storage state -----------------------------------------------------------------

TEST_F(HostModelTest, StorageStateStoresOnlyZeroOrOne) {
    initHost();
    // A state other than 1 is stored as 0, so 2 and -1 both end up as 0. The closing 1 shows that
    // the zeros before it do not stick.
    const struct {
        std::int32_t state;
        std::int16_t stored;
    } cases[] = {{1, 1}, {2, 0}, {-1, 0}, {0, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        mod::SetStorageState(components, c.state);
        // Reads the database object directly besides asking the getter, so that a setter and
        // getter agreeing on a wrong place or type would still fail. The stored value is 16 bits
        // wide.
        EXPECT_EQ(db->Object("__TSY__STORAGESTATE").MakeVariable().Value(), Variant(c.stored));
        EXPECT_EQ(mod::GetStorageState(components), c.stored);
    }
}

TEST_F(HostModelTest, DataSetStateIsStoredAsA32BitInteger) {
    initHost();
    // Unlike the storage state, these values are kept as given. The states lie within the
    // enumeration 0 to 4 and are written out of order, ending on the default 0.
    for (const std::int32_t state : {3, 1, 4, 0}) {
        SCOPED_TRACE(state);
        mod::SetDataSetState(components, state);
        EXPECT_EQ(db->Object("__TSY__DATASETSTATE").MakeVariable().Value(), Variant(state));
        EXPECT_EQ(mod::GetDataSetState(components), state);
    }
}

TEST_F(HostModelTest, StateProceduresRaiseWithoutTheirItem) {
    // No host items in the database, then no database at all.
    EXPECT_THROW(mod::GetDataSetState(components), platform::com::ComError);
    // This test leaves out initHost() on purpose: without the item in the database, the getters
    // and the setter raise an error instead of returning a default.
    EXPECT_THROW(mod::GetStorageState(components), platform::com::ComError);
    EXPECT_THROW(mod::SetDataSetState(components, 1), platform::com::ComError);
    // With the database gone the error becomes E_POINTER, the same one that null components give
    // below.
    components->db = nullptr;
    EXPECT_THAT([&] { mod::SetStorageState(components, 1); },
                testsupport::throwsComError(platform::com::E_POINTER));
    EXPECT_THAT([&] { mod::GetStorageState(nullptr); },
                testsupport::throwsComError(platform::com::E_POINTER));
}

// ---- data-set refresh ---------------------------------------------------------------------------

class RefreshDataSetTest : public HostModelTest {
protected:
    RefreshDataSetTest() {
        add(DDVariableBuilder("pressure").value(1.5).toBeWritten().build());
        add(DDVariableBuilder("tag", platform::hart::ddvTAscii).value("PT-1").build());
        initHost();
        // The two host variables are unavailable by default, so they are switched on here.
        // Otherwise the test could not show that a refresh leaves them available while it clears
        // the device variables.
        for (const auto* name : {"pressure", "tag", "__TSY__DynAvailTime", "__TSY__RETRYNO"})
            db->SetVariableAvailable(var(name), true);
        db->SetVariableToBeWritten(var("pressure"), true);
        // The kernel has computed the host variables: they carry the local class.
        for (const auto name : mod::HostVariableNames())
            db->WriteObject(computedVariable(std::string(name)).Entry());
        // Drops whatever the setup has shown so far, so that the list holds just the objects shown
        // by the refresh under test.
        gui->shownObjects.clear();
    }

    // Enters through the host's dispatch by method name, as a caller would, and discards the
    // context and abort flag afterwards.
    void run() {
        WorkerDBEntry context;
        bool inAbort = false;
        host->ExecuteMethodBody(kernel, components, "__TSY__METHOD_REFRESH_DATASET", context,
                                inAbort);
    }

    // Reads the object anew on each call, so the checks see what the refresh wrote and not a copy
    // from before it.
    DDVariable stored(const char* name) { return db->Object(name).MakeVariable(); }
};

// An online refresh clears availability and pending writes of the device variables and spares the
// host variables, which it tells apart from them.
TEST_F(RefreshDataSetTest, OnlineSetForgetsDeviceValuesAndShowsEveryVariableOnce) {
    db->SetDataSetRole(lib::kOnlineDataSet);
    run();
    EXPECT_FALSE(stored("pressure").Available());
    EXPECT_FALSE(stored("pressure").ToBeWritten());
    EXPECT_FALSE(stored("tag").Available());
    EXPECT_TRUE(stored("__TSY__DynAvailTime").Available());
    EXPECT_TRUE(stored("__TSY__RETRYNO").Available());

    std::vector<std::string> variables = {"pressure", "tag"};
    for (const auto name : mod::HostVariableNames())
        variables.emplace_back(name);
    // The order is free but repeats are not: 2 device variables and 35 host variables make exactly
    // 37 entries, so showing one of them twice fails.
    EXPECT_THAT(gui->shownObjects, ::testing::UnorderedElementsAreArray(variables));
    // Editing is stopped and the view refreshed once per run, not once per variable.
    EXPECT_EQ(gui->stopEditingCount, 1);
    EXPECT_EQ(gui->refreshCount, 1);
}

TEST_F(RefreshDataSetTest, OfflineSetAndForeignDatabasesAreLeftAlone) {
    // Both values are spelled as std::int32_t because a braced list in a range-based for needs a
    // single element type. The role -1 stands for a set that is neither online nor offline.
    for (const std::int32_t role : {std::int32_t{lib::kOfflineDataSet}, std::int32_t{-1}}) {
        SCOPED_TRACE(role);
        db->SetDataSetRole(role);
        run();
        EXPECT_TRUE(stored("pressure").Available());
        EXPECT_TRUE(stored("pressure").ToBeWritten());
        EXPECT_TRUE(gui->shownObjects.empty());
        EXPECT_EQ(gui->stopEditingCount, 0);
        EXPECT_EQ(gui->refreshCount, 0);
    }
    // A set without a worker database of this library: nothing to refresh, and no error.
    components->db = nullptr;
    EXPECT_NO_THROW(run());
    // The gui counter is not reset between the runs, so 0 here covers the two roles above as well.
    EXPECT_EQ(gui->refreshCount, 0);
}

TEST_F(RefreshDataSetTest, OtherMethodNamesRunNothing) {
    // The online role is the one that would trigger a refresh, which leaves the method name as the
    // reason why nothing happens.
    db->SetDataSetRole(lib::kOnlineDataSet);
    WorkerDBEntry context;
    bool inAbort = false;
    // Method names are matched with their case, just like variable names, and an unmatched name is
    // passed over without an error.
    host->ExecuteMethodBody(kernel, components, "__tsy__method_refresh_dataset", context, inAbort);
    host->ExecuteMethodBody(kernel, components, "device_reset", context, inAbort);
    EXPECT_TRUE(stored("pressure").Available());
    EXPECT_EQ(gui->refreshCount, 0);
}

} // namespace
} // namespace hostmodeltest
