/*
 * Checks how CPlinthParams turns registry values into its Prm properties, using registry text
 * built by the tests. The table in settings() pairs a stored value with the property expected
 * after reading it, after Initialize on an empty registry, and on a new object; storedEverywhere
 * turns the rows into registry text, initialized loads it, and expectSettings compares one column.
 * The later tests cover what the table can't show: which key wins, how odd values convert, what a
 * second Initialize keeps and how far a failing one gets. A ScopedRegistry has to be in place
 * while Initialize or ReadRegistryValue runs.
 */
#include "Lib/common/CPlinthParams.h"

#include "platform/com/ComError.h"
#include "tests/Lib/common/RegistryFixture.h"
#include "tests/support/ComErrorMatchers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using lib::CPlinthParams;
using platform::com::Variant;
using platform::registry::ScopedRegistry;
using testsupport::dtmSection;
using testsupport::registryOf;

namespace {

// The name passed to Initialize, "SamplePT7", followed by ".DDDataModel". Change both together, or
// values stored under this sub key are no longer found.
constexpr const char* kSubKey = "SamplePT7.DDDataModel";

// TwoLevel values are looked up in the DD library's sub key first and then in the DTM key.
// Emulator and Hart values come from one fixed key each, so the DTM sections have no effect on
// them.
enum class Where { TwoLevel, Emulator, Hart };

/// One setting: where it lives, a stored value (.reg syntax) with the property it gives, the
/// property after Initialize with nothing stored, and the property of a new object.
struct Setting {
    const char* name;
    Where where;
    // Goes into the registry text as it stands, so a string value has to bring its own quotes,
    // while a dword stands bare.
    const char* stored;
    std::function<Variant(const CPlinthParams&)> get;
    // Differs from byDefault in every row, so a value that was not read can't pass for one that
    // was.
    Variant fromStored;
    Variant byDefault;
    // Equals byDefault except for FilterDDObjectsForGUI and Autoreconnect, which are false on a
    // new object and become true when Initialize finds nothing stored. The failure tests use that
    // difference to tell whether Initialize got as far as FilterDDObjectsForGUI.
    Variant created;
};

// Builds a Variant from a 16-bit number rather than from an int. The cast doesn't check the range,
// so keep to values up to 32767; the largest used here is 30000.
Variant i16(int value) {
    return Variant(static_cast<short>(value));
}

// Rows 26/27 and 28/29 share one registry value; "3" sets both bits.
const std::vector<Setting>& settings() {
    using P = CPlinthParams;
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // tests. Stored dwords are hexadecimal and the expected columns decimal: 00000021 is 33,
    // 00007530 is 30000 and 00001388 is 5000.
    static const std::vector<Setting> rows = {
        {"EnableMultipleInstances", Where::TwoLevel, "dword:00000000",
         [](const P& p) { return Variant(p.PrmEnableMultipleGUIInstance()); }, false, true, true},
        {"UseConnectionMenu", Where::TwoLevel, "dword:00000000",
         [](const P& p) { return Variant(p.PrmUseConnectionMenu()); }, false, true, true},
        {"ShowOfflineUIsWhenOfflineOnly", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmOfflineUIsWhenOfflineOnly()); }, true, false, false},
        {"ExportUploadVariables", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmExportUploadMenu()); }, true, false, false},
        {"AllowDownloadMenu", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmAllowDownloadMenu()); }, true, false, false},
        {"DownloadMethod", Where::TwoLevel, "dword:00000021",
         [](const P& p) { return i16(p.PrmDownloadMethod()); }, i16(33), i16(0), i16(0)},
        {"ShowInvalidVariables", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmShowInVerifyInvalidVariables()); }, true, false,
         false},
        {"CompareShowErrorVariables", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmCompareShowErrorVariables()); }, true, false, false},
        {"VerifyMode", Where::TwoLevel, "dword:00000002",
         [](const P& p) { return Variant(p.PrmRegValVerifyMode()); }, 2, 0, 0},
        {"ForceReadInvalidVariables", Where::TwoLevel, "dword:00000000",
         [](const P& p) { return Variant(p.PrmForceReadInvalidVariables()); }, false, true, true},
        {"WriteAllVariablesAfterEdit", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmWriteAllVariablesAfterEdit()); }, true, false, false},
        {"DataModelWrapper", Where::TwoLevel, "\"Wrap.Me\"",
         [](const P& p) { return Variant(p.PrmDataModelWrapper()); }, "Wrap.Me", "", ""},
        {"ForcePrivateDialogsEnabled", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmForcePrivateDialogEnabled()); }, true, false, false},
        {"DispatchMessageFilter", Where::TwoLevel, "dword:00000003",
         [](const P& p) { return Variant(p.PrmDispatchMessageFilterMethod()); }, 3, 1, 1},
        {"UseLongTag", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmUseLongTag()); }, true, false, false},
        {"ObserverDiagnosisViewEnabled", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmRegObserverDiagnosisView_Enabled()); }, true, false,
         false},
        {"ReconnectRetryNo", Where::TwoLevel, "dword:00000005",
         [](const P& p) { return i16(p.PrmReconnectRetryNo()); }, i16(5), i16(2), i16(2)},
        {"AutoDetectStaticObjects", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmAutoDetectStaticObjects()); }, true, false, false},
        {"OptimizeStaticRelations", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmOptimizeStaticRelations()); }, true, false, false},
        {"DetectConditionalObjects", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmDetectConditionalObjects()); }, true, false, false},
        {"NonPrintableStdFunctions", Where::TwoLevel, "\"1; 4;x\"",
         [](const P& p) { return Variant(p.PrmNonPrintableStdFuncs()); }, "1; 4;x", "", ""},
        {"DisableUnitRecalculation", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmDisableUnitRecalculation()); }, true, false, false},
        {"EnableHostVariableFilter", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmEnableHostVariableFilter()); }, true, false, false},
        {"FilterDDObjectsForGUI", Where::TwoLevel, "dword:00000000",
         [](const P& p) { return Variant(p.PrmFilterDDObjectsForGUI()); }, false, true, false},
        {"AuditTrailMode", Where::TwoLevel, "dword:00000002",
         [](const P& p) { return Variant(p.PrmAuditTrailMode()); }, 2, 0, 0},
        {"DisableDownloadRelations", Where::TwoLevel, "dword:00000003",
         [](const P& p) { return Variant(p.PrmDisableDownloadRefreshRelations()); }, true, false,
         false},
        {"DisableDownloadRelations", Where::TwoLevel, "dword:00000003",
         [](const P& p) { return Variant(p.PrmDisableDownloadUnitRelations()); }, true, false,
         false},
        {"DisableUploadRelations", Where::TwoLevel, "dword:00000003",
         [](const P& p) { return Variant(p.PrmDisableUploadRefreshRelations()); }, true, false,
         false},
        {"DisableUploadRelations", Where::TwoLevel, "dword:00000003",
         [](const P& p) { return Variant(p.PrmDisableUploadUnitRelations()); }, true, false, false},
        {"RefreshAfterDownload", Where::TwoLevel, "dword:00000003",
         [](const P& p) { return Variant(p.PrmRefreshAfterDownload()); }, true, false, false},
        {"ShowOnlineActionVariables", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmShowOnlineActionVariables()); }, true, false, false},
        {"UseMenuDownloadOrder", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmUseMenuDownloadOrder()); }, true, false, false},
        {"DontCopyDataAfterDownload", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmDontCopyDataAfterDownload()); }, true, false, false},
        {"ResetConfigurationFlag", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmResetConfigurationFlag()); }, true, false, false},
        {"ContinueDownloadAfterError", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmContinueDownloadAfterError()); }, true, false, false},
        {"ContinueUploadAfterError", Where::TwoLevel, "dword:00000001",
         [](const P& p) { return Variant(p.PrmContinueUploadAfterError()); }, true, false, false},
        {"Autoreconnect", Where::TwoLevel, "dword:00000000",
         [](const P& p) { return Variant(p.PrmEnableAutoRecoverConnection()); }, false, true,
         false},
        {"Mode", Where::Emulator, "dword:00000002",
         [](const P& p) { return i16(p.PrmEmulatorMode()); }, i16(2), i16(0), i16(0)},
        {"Timeout", Where::Hart, "dword:00007530", [](const P& p) { return p.PrmSyncTimeout(); },
         i16(30000), i16(20000), i16(20000)},
        {"BusyTimeout", Where::Hart, "dword:00001388",
         [](const P& p) { return p.PrmBusyTimeout(); }, i16(5000), i16(30000), i16(30000)},
    };
    return rows;
}

// The closing line feed matters, because further values or section headers are appended straight
// after it.
std::string valueLine(const Setting& s) {
    return "\"" + std::string(s.name) + "\"=" + s.stored + "\n";
}

/// Every two-level setting stored in the section `twoLevelSection`, the others in their own keys.
std::string storedEverywhere(const std::string& twoLevelSection) {
    std::string twoLevel = twoLevelSection;
    std::string emulator = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Emulator]\n";
    std::string hart = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART]\n";
    // The conditional yields a reference to one of the three strings, so += extends the section
    // that fits the row. Rows sharing a name write their line twice into the same section, which
    // is why their stored texts have to agree.
    for (const auto& s : settings())
        (s.where == Where::TwoLevel   ? twoLevel
         : s.where == Where::Emulator ? emulator
                                      : hart) += valueLine(s);
    return twoLevel + emulator + hart;
}

// The pointer to member selects the column to compare, so one loop serves three expectations. For
// DownloadMethod, &Setting::fromStored expects 33 and &Setting::created expects 0.
void expectSettings(const CPlinthParams& params, Variant Setting::*expected) {
    for (const auto& s : settings()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.get(params), s.*expected);
    }
}

// The registry is in place only until this function returns. The result is therefore good for
// checking Prm properties, whereas ReadRegistryValue, which looks values up on each call, needs a
// registry set up by the test itself.
CPlinthParams initialized(const std::string& registryText) {
    const ScopedRegistry registry(registryOf(registryText));
    CPlinthParams params;
    params.Initialize("SamplePT7");
    return params;
}

} // namespace

// Needs no registry, as Initialize isn't called. FilterDDObjectsForGUI and Autoreconnect are
// expected to be false here although their default after Initialize is true.
TEST(CPlinthParams, NewObjectHoldsItsCreationValues) {
    expectSettings(CPlinthParams(), &Setting::created);
}

// The DTM section is added without values, so the two-level settings can come from the sub key
// only.
TEST(CPlinthParams, ReadsEverySettingFromTheDDLibrarySubKey) {
    expectSettings(initialized(storedEverywhere(dtmSection(kSubKey)) + dtmSection()),
                   &Setting::fromStored);
}

TEST(CPlinthParams, FallsBackToTheDtmKeyForEverySetting) {
    expectSettings(initialized(storedEverywhere(dtmSection())), &Setting::fromStored);
}

// With neither keys nor values present, Initialize must still succeed and apply the defaults
// instead of raising an error.
TEST(CPlinthParams, EmptyRegistryGivesTheDefaults) {
    expectSettings(initialized(""), &Setting::byDefault);
}

TEST(CPlinthParams, SubKeyOfAnotherDDLibraryIsNotRead) {
    CPlinthParams params = initialized(storedEverywhere(dtmSection("Other.DDDataModel")));
    for (const auto& s : settings()) {
        SCOPED_TRACE(s.name);
        // Only the two-level rows fall back to their defaults. The Emulator and HART keys don't
        // depend on the library name, so their values are still read.
        EXPECT_EQ(s.get(params), s.where == Where::TwoLevel ? s.byDefault : s.fromStored);
    }
}

// A stored zero counts as found: UseLongTag is 1 in the DTM key and 0 in the sub key, and the 0
// wins. The fallback works value by value, not key by key: the sub key exists but lacks
// Autoreconnect, so its 0 comes from the DTM key. Had that been missed, the default would give
// true.
TEST(CPlinthParams, SubKeyValueWinsOverTheDtmKeyEvenWhenZero) {
    const auto params = initialized(dtmSection() + "\"UseLongTag\"=dword:00000001\n" +
                                    "\"Autoreconnect\"=dword:00000000\n" + dtmSection(kSubKey) +
                                    "\"UseLongTag\"=dword:00000000\n");
    EXPECT_FALSE(params.PrmUseLongTag());
    EXPECT_FALSE(params.PrmEnableAutoRecoverConnection());
}

// Stores Mode as 1 and both timeouts as 100 (hex 64) in the two DTM keys, where they must have no
// effect.
TEST(CPlinthParams, SingleKeySettingsIgnoreTheDtmKeys) {
    const std::string values = "\"Mode\"=dword:00000001\n\"Timeout\"=dword:00000064\n"
                               "\"BusyTimeout\"=dword:00000064\n";
    const auto params = initialized(dtmSection() + values + dtmSection(kSubKey) + values);
    EXPECT_EQ(params.PrmEmulatorMode(), 0);
    EXPECT_EQ(params.PrmSyncTimeout(), i16(20000));
    EXPECT_EQ(params.PrmBusyTimeout(), i16(30000));
}

// Modes out of range fall back to their default: VerifyMode 3 gives 0 and DispatchMessageFilter 5
// gives 1. Switches differ in what they accept: 2 is true for FilterDDObjectsForGUI but false for
// Autoreconnect, and ffffffff, which is -1 as a signed 32-bit number, is false for
// FilterDDObjectsForGUI. The relation switches test single bits, so 2 turns on the unit switch and
// leaves the refresh switch off. Numeric text converts as well, even with spaces around it, and a
// number stored for a text property comes out in decimal.
TEST(CPlinthParams, ConvertsStoredValuesAsTheSwitchesTestThem) {
    const struct {
        const char* name;
        const char* stored;
        std::function<Variant(const CPlinthParams&)> get;
        Variant expected;
    } cases[] = {
        {"VerifyMode", "dword:00000003", [](auto& p) { return Variant(p.PrmRegValVerifyMode()); },
         0},
        {"VerifyMode", "dword:00000001", [](auto& p) { return Variant(p.PrmRegValVerifyMode()); },
         1},
        {"DispatchMessageFilter", "dword:00000001",
         [](auto& p) { return Variant(p.PrmDispatchMessageFilterMethod()); }, 1},
        {"DispatchMessageFilter", "dword:00000005",
         [](auto& p) { return Variant(p.PrmDispatchMessageFilterMethod()); }, 1},
        {"DispatchMessageFilter", "dword:00000000",
         [](auto& p) { return Variant(p.PrmDispatchMessageFilterMethod()); }, 0},
        {"DispatchMessageFilter", "dword:00000004",
         [](auto& p) { return Variant(p.PrmDispatchMessageFilterMethod()); }, 4},
        {"AuditTrailMode", "dword:ffffffff", [](auto& p) { return Variant(p.PrmAuditTrailMode()); },
         0},
        {"AuditTrailMode", "dword:00000003", [](auto& p) { return Variant(p.PrmAuditTrailMode()); },
         0},
        {"DisableDownloadRelations", "dword:00000002",
         [](auto& p) { return Variant(p.PrmDisableDownloadRefreshRelations()); }, false},
        {"DisableDownloadRelations", "dword:00000002",
         [](auto& p) { return Variant(p.PrmDisableDownloadUnitRelations()); }, true},
        {"DisableUploadRelations", "dword:00000001",
         [](auto& p) { return Variant(p.PrmDisableUploadUnitRelations()); }, false},
        {"RefreshAfterDownload", "dword:00000002",
         [](auto& p) { return Variant(p.PrmRefreshAfterDownload()); }, false},
        {"ForceReadInvalidVariables", "dword:00000002",
         [](auto& p) { return Variant(p.PrmForceReadInvalidVariables()); }, false},
        {"Autoreconnect", "dword:00000002",
         [](auto& p) { return Variant(p.PrmEnableAutoRecoverConnection()); }, false},
        {"FilterDDObjectsForGUI", "dword:ffffffff",
         [](auto& p) { return Variant(p.PrmFilterDDObjectsForGUI()); }, false},
        {"FilterDDObjectsForGUI", "dword:00000002",
         [](auto& p) { return Variant(p.PrmFilterDDObjectsForGUI()); }, true},
        {"UseConnectionMenu", "dword:00000005",
         [](auto& p) { return Variant(p.PrmUseConnectionMenu()); }, true},
        {"ShowOnlineActionVariables", "\"1\"",
         [](auto& p) { return Variant(p.PrmShowOnlineActionVariables()); }, true},
        {"UseLongTag", "\" 0 \"", [](auto& p) { return Variant(p.PrmUseLongTag()); }, false},
        {"DisableUploadRelations", "\"3\"",
         [](auto& p) { return Variant(p.PrmDisableUploadRefreshRelations()); }, true},
        {"ReconnectRetryNo", "\"2.5\"", [](auto& p) { return i16(p.PrmReconnectRetryNo()); },
         i16(2)},
        {"NonPrintableStdFunctions", "dword:00000400",
         [](auto& p) { return Variant(p.PrmNonPrintableStdFuncs()); }, "1024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.stored);
        // Each case gets a new object, so a value read in an earlier case can't act as the
        // default.
        const auto params =
            initialized(dtmSection(kSubKey) + "\"" + c.name + "\"=" + c.stored + "\n");
        EXPECT_EQ(c.get(params), c.expected);
    }
}

// Some settings take the property's current value as their default, so a second Initialize that
// finds nothing leaves them alone: DownloadMethod stays 7, and Timeout stays 1000 (hex 3e8)
// instead of returning to 20000. The same object has to be initialized twice for this to show.
TEST(CPlinthParams, ReinitialisingKeepsTheCurrentValuesWhereTheyAreTheDefault) {
    CPlinthParams params;
    {
        const ScopedRegistry registry(
            registryOf(dtmSection(kSubKey) +
                       "\"UseConnectionMenu\"=dword:0\n\"ShowOfflineUIsWhenOfflineOnly\"=dword:1\n"
                       "\"ExportUploadVariables\"=dword:1\n\"AllowDownloadMenu\"=dword:1\n"
                       "\"DownloadMethod\"=dword:7\n\"ShowInvalidVariables\"=dword:1\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART]\n"
                       "\"Timeout\"=dword:3e8\n\"BusyTimeout\"=dword:7d0\n"));
        params.Initialize("SamplePT7");
    }
    const ScopedRegistry empty(registryOf(""));
    params.Initialize("SamplePT7");
    EXPECT_FALSE(params.PrmUseConnectionMenu());
    EXPECT_TRUE(params.PrmOfflineUIsWhenOfflineOnly());
    EXPECT_TRUE(params.PrmExportUploadMenu());
    EXPECT_TRUE(params.PrmAllowDownloadMenu());
    EXPECT_EQ(params.PrmDownloadMethod(), 7);
    EXPECT_EQ(params.PrmSyncTimeout(), i16(1000));
    EXPECT_EQ(params.PrmBusyTimeout(), i16(2000));
    // A fixed default applies again.
    EXPECT_FALSE(params.PrmShowInVerifyInvalidVariables());
}

// Initialize stops at the first value it can't convert and doesn't undo what it has already set.
// 40000 (hex 9c40) exceeds 32767, the largest 16-bit value, and overflows; "soon" is no number and
// gives a type mismatch. BusyTimeout is stored as 100 in both cases, so finding 30000 shows that
// reading ended at Timeout.
TEST(CPlinthParams, UnconvertibleValueRaisesAndLeavesTheLaterSettingsAsTheyWere) {
    const struct {
        const char* stored;
        platform::com::HRESULT error;
        const char* description;
    } cases[] = {
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART]\n\"Timeout\"=dword:00009c40\n"
         "\"BusyTimeout\"=dword:00000064\n",
         platform::com::kOverflow,
         "Overflow: registry value 'Timeout' = 40000 in key "
         "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART"},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART]\n\"Timeout\"=\"soon\"\n"
         "\"BusyTimeout\"=dword:00000064\n",
         platform::com::kTypeMismatch,
         "Type mismatch: registry value 'Timeout' = \"soon\" in key "
         "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const ScopedRegistry registry(
            registryOf(dtmSection() + "\"UseLongTag\"=dword:1\n" + c.stored));
        CPlinthParams params;
        try {
            params.Initialize("SamplePT7");
            // Without this line, an Initialize that returns normally would skip the error checks
            // in the catch block unnoticed.
            ADD_FAILURE() << "no error raised";
        } catch (const platform::com::ComError& error) {
            EXPECT_EQ(error.number(), c.error);
            EXPECT_EQ(error.description(), c.description); // names the value and its key
        }
        EXPECT_TRUE(params.PrmUseLongTag());            // read before the failure
        EXPECT_TRUE(params.PrmFilterDDObjectsForGUI()); // its default was applied
        EXPECT_EQ(params.PrmSyncTimeout(), i16(20000)); // the failing one
        EXPECT_EQ(params.PrmBusyTimeout(), i16(30000)); // never reached
    }
}

// The failing VerifyMode lies in the middle of the reading order: ShowInvalidVariables is read
// before it, UseLongTag and FilterDDObjectsForGUI after it. UseLongTag therefore stays false
// although 1 is stored.
TEST(CPlinthParams, TextThatIsNoNumberStopsAtItsRow) {
    const ScopedRegistry registry(registryOf(dtmSection(kSubKey) +
                                             "\"ShowInvalidVariables\"=dword:1\n"
                                             "\"VerifyMode\"=\"strict\"\n"
                                             "\"UseLongTag\"=dword:1\n"));
    CPlinthParams params;
    EXPECT_THAT([&] { params.Initialize("SamplePT7"); },
                testsupport::throwsComError(platform::com::kTypeMismatch));
    EXPECT_TRUE(params.PrmShowInVerifyInvalidVariables());
    EXPECT_FALSE(params.PrmUseLongTag());
    // Still the creation value; true would mean that Initialize had gone on past the error and
    // applied the default.
    EXPECT_FALSE(params.PrmFilterDDObjectsForGUI());
}

// Initialize only supplies the library name here. The values are stored afterwards and must still
// be found, so an answer kept from the empty registry would fail.
TEST(CPlinthParams, ReadRegistryValueLooksUpTwoLevelsOnEveryCall) {
    CPlinthParams params;
    {
        const ScopedRegistry registry(registryOf(""));
        params.Initialize("SamplePT7");
    }
    const ScopedRegistry registry(registryOf(dtmSection() +
                                             "\"StaticRefreshDefault\"=dword:a\n"
                                             "\"DynamicRefreshDefault\"=dword:5\n" +
                                             dtmSection(kSubKey) +
                                             "\"StaticRefreshDefault\"=\"fast\"\n"));
    // Both keys hold this name. The sub key's text wins over the 10 (hex a) in the DTM key,
    // although the default passed in is a number.
    EXPECT_EQ(params.ReadRegistryValue("StaticRefreshDefault", 1), Variant("fast"));
    EXPECT_EQ(params.ReadRegistryValue("DynamicRefreshDefault", 1), Variant(5));

    const struct {
        Variant defaultValue;
    } defaults[] = {{i16(300)}, {Variant(2.5)}, {Variant("x")}, {Variant()}};
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.defaultValue.vt());
        const Variant answer = params.ReadRegistryValue("NowhereAtAll", d.defaultValue);
        EXPECT_EQ(answer, d.defaultValue);
        // Compared separately, so that the default has to come back with its type unchanged, for
        // instance still a short.
        EXPECT_EQ(answer.vt(), d.defaultValue.vt());
    }
}

// With no library name set, joining the name and the suffix would give ".DDDataModel". The 2
// stored there must be ignored in favour of the DTM key's 1.
TEST(CPlinthParams, ReadRegistryValueBeforeInitializeReadsOnlyTheDtmKey) {
    const ScopedRegistry registry(registryOf(dtmSection() + "\"A\"=dword:1\n" +
                                             dtmSection(".DDDataModel") + "\"A\"=dword:2\n"));
    EXPECT_EQ(CPlinthParams().ReadRegistryValue("A", 0), Variant(1));
}
