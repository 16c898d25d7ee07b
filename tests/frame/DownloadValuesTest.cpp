// What `write` and `download` send: every write command in its full form with the instance's
// values, nothing the instance holds no value for, and no change left unsent while the command
// says it is done.
#include "frame/InstanceFile.h"
#include "frame/ParameterDocument.h"
#include "frame/WholeFile.h"
#include "platform/com/PropertyBag.h"
#include "tests/support/ConfiguredDevice.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/HartFloat.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::changedSettings;
using testsupport::configured;
using testsupport::recordedDeviceValues;
using testsupport::settingsOf;

class DownloadValuesTest : public ::testing::Test {
protected:
    testsupport::FdtframeRun run(testsupport::FdtframeLine& line,
                                 std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-q", "--instance", file.string()});
        return line.run(arguments);
    }
    std::filesystem::path file = testsupport::makeTempDir("values") / "pt.inst";
};

TEST_F(DownloadValuesTest, ANewPollingAddressGoesOutWithTheLoopCurrentModeTheInstanceHolds) {
    // The device takes command 6 without the mode as "loop current off" for any address but 0;
    // the instance holds "Enabled", as uploaded.
    const struct {
        const char* name;
        std::vector<std::string> offline;
        std::vector<std::string> command;
    } cases[] = {
        {"set, then write", {"set", "polling_address=5"}, {"write"}},
        {"write with both values", {}, {"write", "polling_address=5", "loop_current_mode=Enabled"}},
        {"set, then download", {"set", "polling_address=5"}, {"download"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
        if (!c.offline.empty()) {
            ASSERT_EQ(run(line, c.offline).exitCode, 0);
        }
        line.device().clearLog();
        const auto result = run(line, c.command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(line.device().requestData(6),
                    ::testing::ElementsAre(std::vector<std::uint8_t>{5, 1}));
        EXPECT_EQ(line.device().state().pollingAddress, 5);
        EXPECT_EQ(line.device().state().loopCurrentMode, 1);
        const auto held = run(line, {"read", "polling_address", "loop_current_mode"});
        EXPECT_EQ(held.out, "polling_address = 5\nloop_current_mode = Enabled\n") << held.err;
    }
}

TEST_F(DownloadValuesTest, AnAddressMoveSendsTheLoopCurrentModeTheInstanceHoldsNotTheDevices) {
    // The instance holds "Disabled", written before; a replacement device comes fresh from the
    // factory with its loop current enabled. The reads made to find and check it must not put
    // the device's mode into the data set before command 6 carries it.
    for (const char* command : {"download", "write"}) {
        SCOPED_TRACE(command);
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
        ASSERT_EQ(run(line, {"write", "loop_current_mode=Disabled"}).exitCode, 0);
        ASSERT_EQ(line.device().state().loopCurrentMode, 0);
        line.device().state() = devices::sim::DeviceState{};
        ASSERT_EQ(run(line, {"set", "polling_address=5"}).exitCode, 0);
        line.device().clearLog();
        const auto result = run(line, {command});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(line.device().requestData(6),
                    ::testing::ElementsAre(std::vector<std::uint8_t>{5, 0}));
        EXPECT_EQ(line.device().state().pollingAddress, 5);
        EXPECT_EQ(line.device().state().loopCurrentMode, 0);
        const auto held = run(line, {"parameters"});
        ASSERT_EQ(held.exitCode, 0) << held.err;
        const frame::ParameterDocument document(held.out);
        const auto* mode = document.find("loop_current_mode");
        ASSERT_TRUE(mode);
        EXPECT_EQ(mode->value, "Disabled");
    }
}

TEST_F(DownloadValuesTest, AWriteAfterAnImportSendsWhatTheImportChanged) {
    // A template written to one device: it holds no change still to be written.
    const auto folder = file.parent_path();
    const auto data = folder / "template.data";
    const auto other = folder / "other.inst";
    testsupport::FdtframeLine line;
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
    ASSERT_EQ(
        run(line, {"write", "pressure_unit=psi", "upper_range_value=150", "pv_damping=1"}).exitCode,
        0);
    ASSERT_EQ(run(line, {"export", data.string()}).exitCode, 0);

    // Imported into the instance of a device as it came from the factory.
    line.device().state() = devices::sim::DeviceState{};
    const auto onOther = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-q", "--instance", other.string()});
        return line.run(arguments);
    };
    ASSERT_EQ(onOther({"upload"}).exitCode, 0);
    const auto imported = onOther({"import", data.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    line.device().clearLog();
    const auto written = onOther({"write"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    for (const int command : {44, 35, 34})
        EXPECT_EQ(line.device().requestCount(command), 1) << command;
    EXPECT_EQ(line.device().state().pressureUnit, 6);
    EXPECT_NEAR(line.device().state().upperRangeValue, 150 / 0.14503774, 1e-3);
    EXPECT_EQ(line.device().state().damping, 1.0f);

    // Nothing left to write: the write says so, asks nothing and sends nothing.
    line.device().clearLog();
    const auto again = onOther({"write"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_THAT(again.err, HasSubstr("nothing to write"));
    EXPECT_THAT(again.err, Not(HasSubstr("dialog:")));
    EXPECT_TRUE(line.device().requestLog().empty());
}

TEST_F(DownloadValuesTest, AnImportedTemplateIsWrittenToAConfiguredDevice) {
    // A template uploaded from a device at its factory settings, the DD's defaults most of them:
    // imported into a new instance, every value it holds is the user's, and a write puts it on a
    // device configured since. One exported from an untouched new instance holds nobody's values
    // only: it changes nothing on the device.
    const auto folder = file.parent_path();
    testsupport::FdtframeLine line;
    const auto on = [&](const std::filesystem::path& instance, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-q", "--instance", instance.string()});
        return line.run(arguments);
    };
    const auto uploaded = folder / "uploaded.data";
    const auto untouched = folder / "untouched.data";
    ASSERT_EQ(on(folder / "factory.inst", {"upload"}).exitCode, 0);
    ASSERT_EQ(on(folder / "factory.inst", {"export", uploaded.string()}).exitCode, 0);
    ASSERT_EQ(on(folder / "untouched.inst", {"new"}).exitCode, 0);
    ASSERT_EQ(on(folder / "untouched.inst", {"export", untouched.string()}).exitCode, 0);
    // The attributes the instance file stores of `variable`.
    const auto storedAttributes = [&](const std::string& variable) {
        const auto bag = frame::InstanceFile::bagOf(frame::readWholeFile(file), file.string());
        const std::string name = "TSY\u2020" + variable + "\u2020Attrs\u2020";
        for (std::int32_t i = 1; i <= bag.Read("FDTDATA_COUNT").toInt32(); ++i)
            if (bag.Read("FDTDATA_NAME" + std::to_string(i)).toString() == name)
                return bag.Read("FDTDATA_DATA" + std::to_string(i)).toString();
        return std::string();
    };

    for (const auto& data : {uploaded, untouched}) {
        const bool fromUpload = data == uploaded;
        SCOPED_TRACE(fromUpload ? "uploaded template" : "untouched new instance's data");
        std::filesystem::remove(file);
        line.device().state() = configured();
        ASSERT_EQ(run(line, {"new"}).exitCode, 0);
        const auto imported = run(line, {"import", data.string()});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        line.device().clearLog();
        const auto written = run(line, {"write"});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        if (!fromUpload) {
            EXPECT_THAT(written.err, HasSubstr("nothing to write"));
            EXPECT_TRUE(line.device().requestLog().empty());
            EXPECT_THAT(changedSettings(configured(), line.device().state()), ::testing::IsEmpty());
            continue;
        }
        const devices::sim::DeviceState factory;
        const auto& device = line.device().state();
        EXPECT_EQ(device.damping, factory.damping);
        EXPECT_EQ(device.pressureUnit, factory.pressureUnit);
        EXPECT_NEAR(device.upperRangeValue, factory.upperRangeValue, 1e-3);
        EXPECT_NEAR(device.lowerRangeValue, factory.lowerRangeValue, 1e-3);
        EXPECT_EQ(device.scalingMode, factory.scalingMode);
        EXPECT_THAT(changedSettings(factory, device), ::testing::IsEmpty());
        for (const char* variable : {"pv_damping", "upper_range_value", "lower_range_value",
                                     "pressure_unit", "scaling_mode"}) {
            SCOPED_TRACE(variable);
            const auto attributes = storedAttributes(variable);
            EXPECT_THAT(attributes, HasSubstr(std::string("TBWr\u2020") + "0"));
            EXPECT_THAT(attributes, HasSubstr(std::string("Givr\u2020") + "D"));
        }
    }
}

TEST_F(DownloadValuesTest, ADevicesWarningIsToldAndTheCommandStillSucceeds) {
    // The minimum span is 20 kPa: the device takes a span of 5 kPa and answers command 35 with
    // response code 14, a warning.
    testsupport::FdtframeLine line;
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
    const auto written = run(line, {"write", "lower_range_value=995"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(line.device().state().lowerRangeValue, 995.0);
    EXPECT_THAT(written.err, HasSubstr("Warning: span too small"));
    // A write the device takes without a warning tells none.
    const auto plain = run(line, {"write", "lower_range_value=0"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_THAT(plain.err, Not(HasSubstr("the device took it and answered")));
}

TEST_F(DownloadValuesTest, AResponseCodeTheDDDoesNotDescribeIsToldByItsNumber) {
    // HART keeps codes 96 to 111 for warnings; the DD describes none of them for command 34, and
    // no text of the library is HART's for them: each is told as a warning with its number (the
    // ids of the library's response-code texts end with code 64, and other texts lie beyond).
    testsupport::FdtframeLine line;
    line.device().state() = configured();
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
    for (int code = 100; code <= 111; ++code) {
        SCOPED_TRACE(code);
        line.device().forceCode(34, static_cast<std::uint8_t>(code));
        const auto damping = std::to_string(1 + (code - 100) / 10.0).substr(0, 3);
        const auto written = run(line, {"write", "pv_damping=" + damping});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        EXPECT_THAT(written.err, HasSubstr("Write damping: the device took it and answered: "
                                           "Warning (response code " +
                                           std::to_string(code) + ")\n"));
        EXPECT_EQ(line.device().state().damping, std::stof(damping));
    }
    // An error it does not describe is refused, and told by its number as well.
    line.device().forceCode(34, 117);
    const auto refused = run(line, {"write", "pv_damping=3"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("(pv_damping) = 3.0 s: not written: specific error "
                                       "(response code 117)"));
}

TEST_F(DownloadValuesTest, NoRequestCarriesAValueTheInstanceDoesNotHold) {
    // The access code cannot be read from the device, and nobody gave the instance one.
    testsupport::FdtframeLine line;
    line.device().state().accessCode = "KEEPME!!";
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
    for (const auto& [command, damping] : {std::pair{"download", "2.5"}, {"write", "3.5"}}) {
        SCOPED_TRACE(command);
        line.device().clearLog();
        const auto result = run(line, {command, std::string("pv_damping=") + damping});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(line.device().requestCount(34), 1);
        EXPECT_EQ(line.device().requestCount(137), 0);
        EXPECT_EQ(line.device().state().accessCode, "KEEPME!!");
    }
}

TEST_F(DownloadValuesTest, EveryWritableValueReachesTheDeviceOrIsNamed) {
    // One value for each variable the parameter document lets the user change, other than the
    // device's factory setting, and how a read of the device shows it afterwards. The rows run
    // in order on one instance: the range values follow the new unit, the scaled range the
    // scaling switched on.
    const struct {
        const char* edit;
        const char* readBack;
    } cases[] = {
        {"tag=TBL-1", "tag = TBL-1"},
        {"longTag=TABLE LONG TAG", "longTag = TABLE LONG TAG"},
        {"descriptor=TABLE DESC", "descriptor = TABLE DESC"},
        {"message=TABLE MESSAGE", "message = TABLE MESSAGE"},
        {"date=2025-05-17", "date = 2025-05-17"},
        {"final_assembly_number=4711", "final_assembly_number = 4711"},
        {"polling_address=7", "polling_address = 7"},
        {"loop_current_mode=Disabled", "loop_current_mode = Disabled"},
        {"pressure_unit=bar", "pressure_unit = bar"},
        {"temperature_unit=K", "temperature_unit = K"},
        {"upper_range_value=9", "upper_range_value = 9 bar"},
        {"lower_range_value=1", "lower_range_value = 1 bar"},
        {"pv_damping=3.5", "pv_damping = 3.5 s"},
        {"scaling_mode=Linear", "scaling_mode = Linear"},
        {"scaled_unit=m", "scaled_unit = m"},
        {"scaled_upper=50", "scaled_upper = 50 m"},
        {"scaled_lower=5", "scaled_lower = 5 m"},
        {"display_mode=Alternating", "display_mode = Alternating"},
        {"display_decimals=3", "display_decimals = 3"},
        {"display_contrast=-2", "display_contrast = -2"},
        {"display_update_interval=1.5", "display_update_interval = 1.5 s"},
        {"display_line1_var=SV", "display_line1_var = SV"},
        {"display_line2_var=QV", "display_line2_var = QV"},
        {"burst_mode_select=3", "burst_mode_select = Command 3: dynamic variables"},
        {"burst_mode_control_code=1",
         "burst_mode_control_code = Enable on token-passing data link"},
        {"country_code=FR", "country_code = FR"},
        {"si_units_only=Yes", "si_units_only = Yes"},
    };
    testsupport::FdtframeLine line;
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);

    // The table covers every value the user may change.
    const auto document = run(line, {"parameters"});
    ASSERT_EQ(document.exitCode, 0) << document.err;
    const frame::ParameterDocument parameters(document.out);
    std::vector<std::string> writable;
    for (const auto& variable : parameters.variables())
        if (variable.writable && !frame::isHostItem(variable.name))
            writable.push_back(variable.name);
    std::vector<std::string> tabled;
    for (const auto& c : cases)
        tabled.push_back(std::string(c.edit).substr(0, std::string(c.edit).find('=')));
    EXPECT_THAT(tabled, ::testing::UnorderedElementsAreArray(writable));

    std::vector<std::string> read{"read"};
    std::string expected;
    for (const auto& c : cases) {
        const std::string name = std::string(c.edit).substr(0, std::string(c.edit).find('='));
        SCOPED_TRACE(c.edit);
        const auto result = run(line, {"write", c.edit});
        // The sample device takes every one of them.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        if (result.exitCode == 0) {
            read.push_back(name);
            expected += std::string(c.readBack) + "\n";
            continue;
        }
        // Not sent: the command names the value and why, and says it failed.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("(" + name + ") = "));
        EXPECT_THAT(result.err, HasSubstr("not written"));
    }
    const auto held = run(line, read);
    EXPECT_EQ(held.exitCode, 0) << held.err;
    EXPECT_EQ(held.out, expected);
}

TEST_F(DownloadValuesTest, AWriteOnANewInstanceChangesOnTheDeviceOnlyTheValueSet) {
    // A new instance, never read from a device, holds the DD's defaults: a write command that
    // carries one besides the value set sends the device's own value instead, read first.
    const struct {
        std::vector<std::string> edits;
        std::vector<std::string> changed; // the device's settings the write changes
    } cases[] = {
        {{"tag=TBL-1"}, {"tag"}},
        {{"longTag=TABLE LONG TAG"}, {"longTag"}},
        {{"descriptor=TABLE DESC"}, {"descriptor"}},
        {{"message=TABLE MESSAGE"}, {"message"}},
        {{"date=2025-05-17"}, {"date"}},
        {{"final_assembly_number=4711"}, {"finalAssemblyNumber"}},
        {{"polling_address=7"}, {"pollingAddress"}},
        {{"loop_current_mode=Disabled"}, {"loopCurrentMode"}},
        {{"pressure_unit=bar"}, {"pressureUnit"}},
        {{"temperature_unit=K"}, {"temperatureUnit"}},
        {{"upper_range_value=900"}, {"upperRangeValue"}},
        {{"lower_range_value=100"}, {"lowerRangeValue"}},
        {{"pv_damping=3.5"}, {"damping"}},
        {{"scaling_mode=Linear"}, {"scalingMode"}},
        {{"scaling_mode=Linear", "scaled_unit=m"}, {"scaledUnit", "scalingMode"}},
        {{"scaling_mode=Linear", "scaled_upper=50"}, {"scaledUpper", "scalingMode"}},
        {{"scaling_mode=Linear", "scaled_lower=5"}, {"scaledLower", "scalingMode"}},
        {{"display_mode=Alternating"}, {"displayMode"}},
        {{"display_decimals=3"}, {"displayDecimals"}},
        {{"display_contrast=-2"}, {"displayContrast"}},
        {{"display_update_interval=1.5"}, {"displayUpdateInterval"}},
        {{"display_line1_var=SV"}, {"displayLine1"}},
        {{"display_line2_var=QV"}, {"displayLine2"}},
        {{"burst_mode_select=9"}, {"burstCommand"}},
        {{"burst_mode_control_code=1"}, {"burstControlCode"}},
        {{"country_code=FR"}, {"countryCode"}},
        {{"si_units_only=Yes"}, {"siUnitsOnly"}},
    };
    // The table covers every value the user may change.
    {
        testsupport::FdtframeLine line;
        const auto created = run(line, {"set", "tag=PT-101"});
        ASSERT_EQ(created.exitCode, 0) << created.err;
        const auto parameters = run(line, {"parameters"});
        ASSERT_EQ(parameters.exitCode, 0) << parameters.err;
        const frame::ParameterDocument document(parameters.out);
        std::vector<std::string> writable;
        for (const auto& variable : document.variables())
            if (variable.writable && !frame::isHostItem(variable.name))
                writable.push_back(variable.name);
        std::vector<std::string> tabled;
        for (const auto& c : cases) {
            const auto& edit = c.edits.back();
            tabled.push_back(edit.substr(0, edit.find('=')));
        }
        EXPECT_THAT(tabled, ::testing::UnorderedElementsAreArray(writable));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edits.back());
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        const auto factory = line.device().state();
        std::vector<std::string> set{"set"};
        set.insert(set.end(), c.edits.begin(), c.edits.end());
        ASSERT_EQ(run(line, set).exitCode, 0);
        const auto written = run(line, {"write"});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        EXPECT_EQ(changedSettings(factory, line.device().state()), c.changed);
    }
}

TEST_F(DownloadValuesTest, ANewInstanceKeepsTheDevicesValuesItsWriteSentBesidesTheChange) {
    // The tag goes out with the descriptor and the date: the instance takes the device's, as
    // read for the request, and a download sends them again as the device holds them.
    testsupport::FdtframeLine line;
    line.device().state().descriptor = "OTHER LINE";
    line.device().state().date = {17, 5, 125};
    ASSERT_EQ(run(line, {"set", "tag=ZZ-9"}).exitCode, 0);
    const auto written = run(line, {"write"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const auto held = run(line, {"parameters"});
    ASSERT_EQ(held.exitCode, 0) << held.err;
    const frame::ParameterDocument document(held.out);
    ASSERT_TRUE(document.find("descriptor"));
    EXPECT_EQ(document.find("descriptor")->value, "OTHER LINE");
    ASSERT_TRUE(document.find("date"));
    EXPECT_EQ(document.find("date")->value, "2025-05-17");
    // A value the instance holds from the user goes out as the user gave it, also when it is
    // the DD's default.
    ASSERT_EQ(run(line, {"set", "descriptor=", "message=NEW"}).exitCode, 0);
    ASSERT_EQ(run(line, {"write"}).exitCode, 0);
    EXPECT_EQ(line.device().state().descriptor.find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(line.device().state().message.substr(0, 3), "NEW");
    EXPECT_EQ(line.device().state().tag.substr(0, 4), "ZZ-9");
}

TEST_F(DownloadValuesTest, ANewInstancesRangeValueGoesWithTheDevicesOtherInTheUnitItWasGivenIn) {
    // The range values go out together, in the unit of the request. The instance holds the DD's
    // unit, kPa, and the value set is in it; the device's upper range value goes with it,
    // converted, whatever unit the device shows.
    for (const int deviceUnit : {12, 6}) {
        SCOPED_TRACE(deviceUnit);
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        line.device().state().pressureUnit = static_cast<std::uint8_t>(deviceUnit);
        line.device().state().upperRangeValue = 1500.0;
        ASSERT_EQ(run(line, {"set", "lower_range_value=100"}).exitCode, 0);
        const auto written = run(line, {"write"});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        EXPECT_EQ(line.device().state().pressureUnit, deviceUnit);
        EXPECT_NEAR(line.device().state().lowerRangeValue, 100.0, 1e-3);
        EXPECT_NEAR(line.device().state().upperRangeValue, 1500.0, 1e-3);
        // The instance keeps the device's value in its own unit.
        const auto held = run(line, {"parameters"});
        ASSERT_EQ(held.exitCode, 0) << held.err;
        const frame::ParameterDocument document(held.out);
        for (const auto& [name, value] : {std::pair{"pressure_unit", "kPa"},
                                          {"upper_range_value", "1500"},
                                          {"lower_range_value", "100"}}) {
            ASSERT_TRUE(document.find(name)) << name;
            EXPECT_EQ(document.find(name)->value, value) << name;
        }
    }
}

TEST_F(DownloadValuesTest, AValueNobodyGaveThatCouldNotBeReadIsNeverSentAsTheDataSetHoldsIt) {
    // A new instance holds the DD's default lower range value, nobody's. The device refuses to
    // read the range before the write: the request that carries the value reads it again and
    // sends the device's, or, while the device refuses still, is not sent.
    for (const int refusals : {1, devices::sim::SimHartDevice::kForever}) {
        SCOPED_TRACE(refusals == 1 ? "refused once" : "refused every time");
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        line.device().state() = configured();
        ASSERT_EQ(run(line, {"set", "upper_range_value=300"}).exitCode, 0);
        line.device().forceCode(15, 6, refusals);
        const auto written = run(line, {"write"});
        const auto sent = line.device().requestData(35);
        EXPECT_NEAR(line.device().state().lowerRangeValue, configured().lowerRangeValue, 1e-3);
        if (refusals == 1) {
            EXPECT_EQ(written.exitCode, 0) << written.err;
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_NEAR(line.device().state().upperRangeValue, 300.0, 1e-3);
            continue;
        }
        EXPECT_EQ(written.exitCode, 1) << written.err;
        EXPECT_TRUE(sent.empty());
        EXPECT_THAT(written.err, HasSubstr("(upper_range_value) = 300.000 kPa: not written"));
        EXPECT_THAT(written.err, HasSubstr("(lower_range_value), and it could not be read"));
        EXPECT_NEAR(line.device().state().upperRangeValue, configured().upperRangeValue, 1e-3);
    }
}

TEST_F(DownloadValuesTest, ANewInstanceWritesToAConfiguredDeviceOnlyTheValueSet) {
    // The DD's defaults of a new instance are nobody's: what a write command carries besides the
    // value set goes as the device holds it, converted into the unit the request carries, and
    // the device keeps every setting but the one set (and what its relations change with it).
    const struct {
        std::vector<std::string> edits;
        std::vector<std::string> changed;
    } cases[] = {
        {{"tag=TBL-1"}, {"tag"}},
        {{"longTag=TABLE LONG TAG"}, {"longTag"}},
        {{"descriptor=TABLE DESC"}, {"descriptor"}},
        {{"descriptor="}, {"descriptor"}},
        {{"message=TABLE MESSAGE"}, {"message"}},
        {{"date=2025-05-17"}, {"date"}},
        {{"final_assembly_number=4711"}, {"finalAssemblyNumber"}},
        {{"polling_address=7"}, {"pollingAddress"}},
        {{"loop_current_mode=Enabled"}, {"loopCurrentMode"}},
        {{"pressure_unit=psi"}, {"pressureUnit"}},
        {{"temperature_unit=K"}, {"temperatureUnit"}},
        {{"upper_range_value=900"}, {"upperRangeValue"}},
        {{"lower_range_value=100"}, {"lowerRangeValue"}},
        {{"pressure_unit=kPa", "upper_range_value=900"}, {"pressureUnit", "upperRangeValue"}},
        {{"pressure_unit=psi", "upper_range_value=100"}, {"pressureUnit", "upperRangeValue"}},
        {{"scaling_mode=Off", "scaled_upper=90"}, {"scaledUpper", "scalingMode"}},
        {{"pv_damping=3.5"}, {"damping"}},
        {{"scaling_mode=Off"}, {"scalingMode"}},
        {{"scaled_unit=l"}, {"scaledUnit"}},
        {{"scaled_upper=60"}, {"scaledUpper"}},
        {{"scaled_lower=2"}, {"scaledLower"}},
        {{"display_mode=Alternating"}, {"displayMode"}},
        {{"display_decimals=1"}, {"displayDecimals"}},
        {{"display_contrast=2"}, {"displayContrast"}},
        {{"display_update_interval=2.5"}, {"displayUpdateInterval"}},
        {{"display_line1_var=TV"}, {"displayLine1"}},
        {{"display_line2_var=QV"}, {"displayLine2"}},
        {{"burst_mode_select=33"}, {"burstCommand"}},
        {{"burst_mode_control_code=Off"}, {"burstControlCode"}},
        {{"country_code=IT"}, {"countryCode"}},
        {{"si_units_only=No"}, {"siUnitsOnly"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edits.back());
        for (const bool onWrite : {false, true}) {
            SCOPED_TRACE(onWrite ? "write NAME=VALUE" : "set NAME=VALUE, write");
            std::filesystem::remove(file);
            testsupport::FdtframeLine line;
            line.device().state() = configured();
            const auto before = line.device().state();
            std::vector<std::string> command{onWrite ? "write" : "set"};
            command.insert(command.end(), c.edits.begin(), c.edits.end());
            const auto given = run(line, command);
            ASSERT_EQ(given.exitCode, 0) << given.err;
            if (!onWrite) {
                const auto written = run(line, {"write"});
                EXPECT_EQ(written.exitCode, 0) << written.err;
            }
            EXPECT_EQ(changedSettings(before, line.device().state()), c.changed);
        }
    }
}

TEST_F(DownloadValuesTest, AnUploadedInstanceWritesItsOwnValuesWhatTheDeviceHoldsSince) {
    // Uploaded from a device at its factory settings (the DD's defaults, most of them), the
    // instance holds the device's values: when the device has changed since, a write sends the
    // instance's own besides the value set, as they stand in the file.
    const struct {
        const char* edit;
        const char* setting;              // the device's setting the edit changes, if it does
        std::vector<std::string> besides; // the others its write command carries, changed since
    } cases[] = {
        {"longTag=TABLE LONG TAG", "longTag", {}},
        {"descriptor=TABLE DESC", "descriptor", {"date"}},
        {"message=TABLE MESSAGE", "message", {}},
        {"polling_address=7", "pollingAddress", {"loopCurrentMode"}},
        {"upper_range_value=900", "upperRangeValue", {"lowerRangeValue"}},
        {"lower_range_value=100", "lowerRangeValue", {"upperRangeValue"}},
        // The device's scaling is on already: the range goes out as the instance holds it.
        {"scaling_mode=Linear", nullptr, {"scaledLower", "scaledUnit", "scaledUpper"}},
        {"display_decimals=1",
         "displayDecimals",
         {"displayContrast", "displayMode", "displayUpdateInterval"}},
        {"country_code=IT", "countryCode", {"siUnitsOnly"}},
        {"si_units_only=Yes", nullptr, {"countryCode"}},
        {"date=2025-05-17", "date", {"descriptor"}},
        {"final_assembly_number=4711", "finalAssemblyNumber", {}},
        // The instance's range, the device's when uploaded, goes with the unit, converted.
        {"pressure_unit=psi", "pressureUnit", {"lowerRangeValue", "upperRangeValue"}},
        {"temperature_unit=K", "temperatureUnit", {}},
        {"pv_damping=3.5", "damping", {}},
        {"display_line1_var=TV", "displayLine1", {}},
        {"burst_mode_select=33", "burstCommand", {}},
    };
    const auto factory = settingsOf(devices::sim::DeviceState{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
        // The same device, configured since.
        line.device().state() = configured();
        const auto before = line.device().state();
        const auto recorded = recordedDeviceValues(file);
        const auto written = run(line, {"write", c.edit});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        EXPECT_GE(recordedDeviceValues(file), recorded);
        auto expected = c.besides;
        if (c.setting)
            expected.push_back(c.setting);
        std::sort(expected.begin(), expected.end());
        auto found = changedSettings(before, line.device().state());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
        const auto now = settingsOf(line.device().state());
        for (const auto& name : c.besides)
            EXPECT_EQ(now.at(name), factory.at(name)) << name;
    }
}

TEST_F(DownloadValuesTest, AValueTypedEqualToTheDefaultIsGivenAndWritten) {
    // A new instance holds the DD's default descriptor, blank: typed, it is the user's.
    for (const bool onWrite : {false, true}) {
        SCOPED_TRACE(onWrite ? "write descriptor=" : "set descriptor=, write");
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        line.device().state() = configured();
        if (onWrite) {
            const auto written = run(line, {"write", "descriptor="});
            EXPECT_EQ(written.exitCode, 0) << written.err;
            EXPECT_THAT(written.err, Not(HasSubstr("nothing to write")));
        } else {
            ASSERT_EQ(run(line, {"set", "descriptor="}).exitCode, 0);
            const auto written = run(line, {"write"});
            EXPECT_EQ(written.exitCode, 0) << written.err;
        }
        EXPECT_EQ(line.device().state().descriptor.find_first_not_of(' '), std::string::npos);
        EXPECT_EQ(line.device().state().tag, configured().tag);
        EXPECT_EQ(line.device().state().date.year, configured().date.year);
        // Once the device holds it, the same value typed again is no change.
        const auto again = run(line, {"write", "descriptor="});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_THAT(again.err, HasSubstr("nothing to write"));
    }
}

TEST_F(DownloadValuesTest, AWriteRefusedPartWayNamesTheChangeItCarriedAndKeepsWhatWasRead) {
    // A new instance: the damping goes out first and the device takes it; command 18, which
    // carries the descriptor with the device's tag and date, read for it, is refused.
    testsupport::FdtframeLine line;
    line.device().state() = configured();
    line.device().forceCode(18, 7);
    const auto result = run(line, {"write", "pv_damping=3.5", "descriptor=NEW DESC"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("(descriptor) = NEW DESC: not written"));
    EXPECT_THAT(result.err, Not(HasSubstr("(tag) =")));
    EXPECT_EQ(line.device().state().damping, 3.5f);
    EXPECT_EQ(line.device().state().descriptor, configured().descriptor);
    // The file holds the damping as written, the descriptor still to be written, and the date
    // the device gave for the request.
    const auto held = run(line, {"parameters"});
    ASSERT_EQ(held.exitCode, 0) << held.err;
    const frame::ParameterDocument document(held.out);
    for (const auto& [name, value] :
         {std::pair{"pv_damping", "3.5"}, {"descriptor", "NEW DESC"}, {"date", "2023-07-03"}}) {
        ASSERT_TRUE(document.find(name)) << name;
        EXPECT_EQ(document.find(name)->value, value) << name;
    }
    // The instance's record of the device keeps what it holds through the writes that follow.
    const auto recorded = recordedDeviceValues(file);
    EXPECT_GT(recorded, 3);
    line.device().clearLog();
    const auto again = run(line, {"write"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_GE(recordedDeviceValues(file), recorded);
    EXPECT_EQ(line.device().requestCount(34), 0);
    EXPECT_EQ(line.device().requestCount(18), 1);
    EXPECT_EQ(line.device().state().descriptor.substr(0, 8), "NEW DESC");
    EXPECT_EQ(line.device().state().date.year, configured().date.year);
}

/// The bytes of `value` as a HART float.
std::vector<std::uint8_t> floatBytes(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

/// `parts` one after the other.
std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TEST_F(DownloadValuesTest, AWarningAnsweredWithOtherValuesIsTakenAndTheInstanceHoldsTheReplys) {
    // Response code 8, which the DD does not describe for these commands, is a warning as HART
    // has it: the device took the write, and answers what it holds.
    constexpr double kPsi = 0.14503774; // psi in a kPa
    const auto psi = [&](double kPa) { return floatBytes(static_cast<float>(kPa * kPsi)); };
    const struct {
        const char* name;
        int warned; // the command answered with code 8
        std::map<int, std::vector<std::uint8_t>> replies;
        std::vector<std::string> edits;
        std::vector<std::pair<const char*, const char*>> held;
        const char* named;
    } cases[] = {
        {"the range, rounded",
         35,
         {{35, joined({{12}, floatBytes(900), floatBytes(50)})}},
         {"upper_range_value=901.5", "lower_range_value=50"},
         {{"upper_range_value", "900"}, {"lower_range_value", "50"}},
         "(upper_range_value) = 900 kPa, not 901.5 kPa as sent"},
        // The device takes psi for bar, and says so again when the sensor limits are read.
        {"the unit, another one",
         44,
         {{44, {6}}, {14, joined({{0, 0xA1, 0xB2, 6}, psi(2000), psi(-100), psi(20)})}},
         {"pressure_unit=bar"},
         {{"pressure_unit", "psi"}},
         "(pressure_unit) = psi, not bar as sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
        for (const auto& [command, reply] : c.replies)
            line.device().answerWith(command, reply);
        line.device().forceCode(c.warned, 8);
        line.device().clearLog();
        std::vector<std::string> write{"write"};
        write.insert(write.end(), c.edits.begin(), c.edits.end());
        const auto result = run(line, write);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr("the device took it and answered: Warning"));
        EXPECT_THAT(result.err, HasSubstr(c.named));
        // What follows goes in the unit the device holds: the range in psi.
        for (const auto& data : line.device().requestData(35))
            if (c.replies.contains(44)) {
                ASSERT_EQ(data.size(), 9u);
                EXPECT_EQ(data[0], 6);
                EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 1, data.begin() + 5), psi(1000));
            }
        line.device().clearScript();
        const auto held = run(line, {"parameters"});
        ASSERT_EQ(held.exitCode, 0) << held.err;
        const frame::ParameterDocument document(held.out);
        for (const auto& [name, value] : c.held) {
            ASSERT_TRUE(document.find(name)) << name;
            EXPECT_EQ(document.find(name)->value, value) << name;
        }
    }
}

TEST_F(DownloadValuesTest, TheRangeGoesInTheUnitItsRequestCarriesWhateverUnitTheDeviceAnswered) {
    // The device answers command 44 with psi for the kPa sent (code 0, or the warning 8), and
    // then reports psi when read, as a device that took the unit otherwise would, or its own
    // unit, bar, as the sample device does (the scripted answer leaves its unit alone).
    // Whichever unit command 35 carries, its numbers are in it, and the device gets the range
    // the user asked for: 0 to 100 kPa.
    constexpr double kPsi = 0.14503774; // psi in a kPa
    const std::map<int, double> inAKPa{{6, kPsi}, {7, 0.01}, {12, 1.0}};
    const auto psi = [&](double kPa) { return floatBytes(static_cast<float>(kPa * kPsi)); };
    const std::vector<std::string> unitThenRange{"pressure_unit=kPa", "upper_range_value=100",
                                                 "lower_range_value=0"};
    // Given before the unit, the range is in the unit the instance holds: bar.
    const std::vector<std::string> rangeThenUnit{"upper_range_value=1", "lower_range_value=0",
                                                 "pressure_unit=kPa"};
    const struct {
        const char* name;
        std::uint8_t code; // of the answer to 44
        bool readsPsi;     // the device reports psi when read afterwards
        bool uploaded;
        const char* command;
        const std::vector<std::string>& edits;
    } cases[] = {
        {"write, unit then range", 0, false, true, "write", unitThenRange},
        {"write, unit then range, a warning", 8, false, true, "write", unitThenRange},
        {"write, range then unit", 0, false, true, "write", rangeThenUnit},
        {"write, reads psi", 8, true, true, "write", unitThenRange},
        {"write, a new instance", 8, false, false, "write", unitThenRange},
        {"set, then download", 8, false, true, "download", unitThenRange},
        {"set, then download, reads psi", 0, true, true, "download", rangeThenUnit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        testsupport::FdtframeLine line;
        line.device().state() = configured();
        if (c.uploaded) {
            ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
        }
        std::vector<std::string> command{c.command};
        command.insert(command.end(), c.edits.begin(), c.edits.end());
        if (command.front() == "download") {
            command.front() = "set";
            ASSERT_EQ(run(line, command).exitCode, 0);
            command = {"download"};
        }
        line.device().answerWith(44, {6});
        line.device().forceCode(44, c.code);
        if (c.readsPsi)
            line.device().answerWith(14,
                                     joined({{0, 0xA1, 0xB2, 6}, psi(2000), psi(-100), psi(20)}));
        line.device().clearLog();
        const auto result = run(line, command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto sent = line.device().requestData(35);
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].size(), 9u);
        ASSERT_TRUE(inAKPa.contains(sent[0][0])) << +sent[0][0];
        const double perKPa = inAKPa.at(sent[0][0]);
        EXPECT_NEAR(testsupport::hartFloatAt(sent[0], 1) / perKPa, 100.0, 1e-3);
        EXPECT_NEAR(testsupport::hartFloatAt(sent[0], 5) / perKPa, 0.0, 1e-3);
        EXPECT_EQ(sent[0][0], c.readsPsi ? 6 : 7);
        EXPECT_NEAR(line.device().state().upperRangeValue, 100.0, 1e-3);
        EXPECT_NEAR(line.device().state().lowerRangeValue, 0.0, 1e-3);
    }
}

} // namespace
