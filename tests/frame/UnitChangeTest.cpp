// Edits that the DD relates to other values: a new pressure unit carries the range values and
// the sensor limits along, in the instance file and on the device, and a prompt of the DD that
// the user cancels cancels the edit.
#include "frame/WholeFile.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/HartFloat.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

/// The values the DD gives in the pressure unit, with the device's factory settings in kPa.
const struct {
    const char* name;
    double factoryKPa;
} kPressureValues[] = {
    {"upper_range_value", 1000.0},  {"lower_range_value", 0.0}, {"upper_sensor_limit", 2000.0},
    {"lower_sensor_limit", -100.0}, {"minimum_span", 20.0},
};

bool nearly(double a, double b) {
    return std::abs(a - b) <= 1e-5 * std::max({1.0, std::abs(a), std::abs(b)});
}

class UnitChangeTest : public ::testing::Test {
protected:
    testsupport::FdtframeRun run(testsupport::FdtframeLine& line,
                                 std::vector<std::string> arguments) {
        return run(line, file, std::move(arguments));
    }
    static testsupport::FdtframeRun run(testsupport::FdtframeLine& line,
                                        const std::filesystem::path& instance,
                                        std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-q", "--instance", instance.string()});
        return line.run(arguments);
    }
    std::pair<double, std::string> stored(const std::string& name) const {
        return stored(file, name);
    }
    /// The number the instance file keeps of the variable `name`, and the unit it keeps it in.
    static std::pair<double, std::string> stored(const std::filesystem::path& instance,
                                                 const std::string& name) {
        const auto text = frame::readWholeFile(instance);
        const auto at = text.find("= BSTR \"TSY\u2020" + name + "\"\n");
        const auto data = text.find("= ", text.find("_DATA", at)) + 2;
        const auto attributes = text.find("= BSTR \"TSY\u2020" + name + "\u2020Attrs\u2020\"", at);
        const auto unit = text.find("Unit\u2020", attributes);
        if (at == std::string::npos || attributes == std::string::npos || unit == std::string::npos)
            return {NAN, "none"};
        const auto number = text.substr(data, text.find('\n', data) - data);
        const auto start = unit + std::string("Unit\u2020").size();
        return {std::stod(number.substr(number.find(' ') + 1)),
                text.substr(start, text.find("\\0", start) - start)};
    }
    /// What the device reports of `name` now: the range values from command 15, the sensor
    /// limits and the minimum span from command 14, with the unit code each command gives.
    static std::pair<double, int> reported(devices::sim::SimHartDevice& device,
                                           const std::string& name) {
        const bool range = name.ends_with("range_value");
        const auto reply = device.answer(range ? 15 : 14, {});
        const std::size_t offset = name == "upper_range_value"    ? 3
                                   : name == "lower_range_value"  ? 7
                                   : name == "upper_sensor_limit" ? 4
                                   : name == "lower_sensor_limit" ? 8
                                                                  : 12;
        return {testsupport::hartFloatAt(reply.data, offset), reply.data.at(range ? 2 : 3)};
    }

    std::filesystem::path file = testsupport::makeTempDir("units") / "pt.inst";
};

TEST_F(UnitChangeTest, ANewPressureUnitKeepsRangeAndLimitsTrueInTheInstanceAndOnTheDevice) {
    const struct {
        const char* unit;
        int code;
        double perKPa;
    } units[] = {{"bar", 7, 0.01}, {"psi", 6, 0.14503774}, {"MPa", 237, 0.001}};
    for (const auto& unit : units) {
        for (const bool offline : {false, true}) {
            SCOPED_TRACE(std::string(unit.unit) + (offline ? ", set + download" : ", write"));
            testsupport::FdtframeLine line;
            std::filesystem::remove(file);
            ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
            const std::string edit = std::string("pressure_unit=") + unit.unit;
            if (offline) {
                const auto set = run(line, {"set", edit});
                ASSERT_EQ(set.exitCode, 0) << set.err;
                // Offline the values are converted at once: each holds what it held, in the new
                // unit.
                for (const auto& value : kPressureValues) {
                    SCOPED_TRACE(value.name);
                    const auto [number, text] = stored(value.name);
                    EXPECT_TRUE(nearly(number, value.factoryKPa * unit.perKPa)) << number;
                    EXPECT_EQ(text, unit.unit);
                }
                const auto download = run(line, {"download"});
                ASSERT_EQ(download.exitCode, 0) << download.err;
            } else {
                const auto write = run(line, {"write", edit});
                ASSERT_EQ(write.exitCode, 0) << write.err;
            }
            // The device converted its range when it took the unit; the instance holds what the
            // device reports, in the unit it reports it in.
            for (const auto& value : kPressureValues) {
                SCOPED_TRACE(value.name);
                const auto [onDevice, code] = reported(line.device(), value.name);
                EXPECT_EQ(code, unit.code);
                EXPECT_TRUE(nearly(onDevice, value.factoryKPa * unit.perKPa)) << onDevice;
                const auto [number, text] = stored(value.name);
                EXPECT_TRUE(nearly(number, onDevice)) << number << " against " << onDevice;
                EXPECT_EQ(text, unit.unit);
            }
            // The limits of an edit are the sensor limits in the new unit, named in it.
            const auto above = std::to_string(2500.0 * unit.perKPa);
            const auto refused = run(line, {"set", "upper_range_value=" + above});
            EXPECT_EQ(refused.exitCode, 2);
            EXPECT_THAT(refused.err, HasSubstr("is out of the range of 'upper_range_value'"));
            EXPECT_THAT(refused.err, HasSubstr(std::string(" ") + unit.unit + ")"));
            // Verified and downloaded again as it stands, the instance goes to the device whole.
            EXPECT_EQ(run(line, {"verify"}).exitCode, 0);
            const auto again = run(line, {"download"});
            EXPECT_EQ(again.exitCode, 0) << again.err;
            EXPECT_TRUE(nearly(line.device().state().upperRangeValue, 1000.0));
            EXPECT_TRUE(nearly(line.device().state().lowerRangeValue, 0.0));
        }
    }
}

TEST_F(UnitChangeTest, ARangeConvertedOfflineIsTheInstancesOwnForTheDeviceAndTheCompare) {
    const struct {
        const char* unit;
        int code;
        double perKPa;
    } units[] = {{"psi", 6, 0.14503774}, {"bar", 7, 0.01}};
    for (const auto& unit : units) {
        SCOPED_TRACE(unit.unit);
        const auto folder = testsupport::makeTempDir(std::string("offline-") + unit.unit);
        const auto factory = folder / "factory.inst";
        const auto replacement = folder / "replacement.inst";
        const auto data = folder / "pt.data";
        const std::string edit = std::string("pressure_unit=") + unit.unit;
        {
            testsupport::FdtframeLine line;
            ASSERT_EQ(run(line, factory, {"upload"}).exitCode, 0);
            ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
            // Written at once: the instance holds the range the device took, nothing to write.
            ASSERT_EQ(run(line, {"write", "upper_range_value=500"}).exitCode, 0);
            const auto set = run(line, {"set", edit});
            ASSERT_EQ(set.exitCode, 0) << set.err;
            // Two ranges converted alike are still two ranges.
            const auto compared = run(line, {"compare", factory.string(), "--set", edit});
            EXPECT_EQ(compared.exitCode, 1) << compared.err;
            EXPECT_EQ(compared.out,
                      "different\nCOMPARE FAILED (VALUE): VARIABLE upper_range_value\n");
            ASSERT_EQ(run(line, {"export", data.string()}).exitCode, 0);
            ASSERT_EQ(run(line, replacement, {"import", data.string()}).exitCode, 0);
        }
        // Each downloaded to a device with the factory's range: the device takes the
        // instance's range, in the new unit, and the instance holds what it took.
        for (const auto& instance : {file, replacement}) {
            SCOPED_TRACE(instance.filename().string());
            testsupport::FdtframeLine line;
            const auto download = run(line, instance, {"download"});
            ASSERT_EQ(download.exitCode, 0) << download.err;
            const auto [onDevice, code] = reported(line.device(), "upper_range_value");
            EXPECT_EQ(code, unit.code);
            EXPECT_TRUE(nearly(onDevice, 500.0 * unit.perKPa)) << onDevice;
            EXPECT_TRUE(nearly(line.device().state().upperRangeValue, 500.0));
            const auto [number, text] = stored(instance, "upper_range_value");
            EXPECT_TRUE(nearly(number, onDevice)) << number << " against " << onDevice;
            EXPECT_EQ(text, unit.unit);
        }
    }
}

TEST_F(UnitChangeTest, ARangeAtTheSensorLimitsStaysValidInEveryUnitAndOnTheDevice) {
    const std::vector<std::string> units = {
        "inH2O (68 \u00b0F)", "psi", "bar", "mbar", "Pa", "MPa"};
    testsupport::FdtframeLine line;
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
    // A value (here the device's 1000 kPa) comes back from another unit as it was.
    ASSERT_EQ(run(line, {"set", "pressure_unit=psi", "pressure_unit=kPa"}).exitCode, 0);
    EXPECT_EQ(stored("upper_range_value").first, 1000.0);
    ASSERT_EQ(run(line, {"write", "upper_range_value=2000", "lower_range_value=-100"}).exitCode, 0);
    // So does a range at the limits, through every unit and back.
    std::vector<std::string> there{"set"};
    for (const auto& unit : units) {
        there.push_back("pressure_unit=" + unit);
        there.push_back("pressure_unit=kPa");
    }
    ASSERT_EQ(run(line, there).exitCode, 0);
    EXPECT_EQ(stored("upper_range_value"), std::make_pair(2000.0, std::string("kPa")));
    EXPECT_EQ(stored("lower_range_value"), std::make_pair(-100.0, std::string("kPa")));
    ASSERT_EQ(run(line, {"write", "upper_range_value=2000", "lower_range_value=-100"}).exitCode, 0);

    // The device holds its range within its sensor limits, by its own check (in kPa).
    const auto heldWithinLimits = [&] {
        const auto& device = line.device().state();
        EXPECT_LE(device.upperRangeValue, device.upperSensorLimit);
        EXPECT_GE(device.lowerRangeValue, device.lowerSensorLimit);
        EXPECT_TRUE(nearly(device.upperRangeValue, 2000.0)) << device.upperRangeValue;
        EXPECT_TRUE(nearly(device.lowerRangeValue, -100.0)) << device.lowerRangeValue;
    };
    const auto succeeds = [&](std::vector<std::string> arguments) {
        const auto result = run(line, arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments.front() << ": " << result.out << result.err;
    };
    for (const auto& unit : units) {
        SCOPED_TRACE(unit);
        // Valid in the unit, taken by the device, and valid with the limits the device then
        // reports in it.
        succeeds({"set", "pressure_unit=" + unit});
        succeeds({"verify"});
        succeeds({"download"});
        heldWithinLimits();
        // The device holds what the instance holds, as the float it was sent as.
        succeeds({"compare-online"});
        if (unit == "MPa") {
            // The device's own floats at its limits (-0.1 MPa is a little beyond -100 kPa as a
            // float) go back to it within them.
            succeeds({"upload"});
            succeeds({"download"});
            heldWithinLimits();
        }
        // And back in kPa.
        succeeds({"set", "pressure_unit=kPa"});
        succeeds({"verify"});
        succeeds({"download"});
        heldWithinLimits();
    }
}

TEST_F(UnitChangeTest, ALimitAsItIsShownCanBeTypedBack) {
    testsupport::FdtframeLine line;
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
    ASSERT_EQ(run(line, {"write", "upper_range_value=2000", "lower_range_value=-100"}).exitCode, 0);
    ASSERT_EQ(run(line, {"set", "pressure_unit=psi"}).exitCode, 0);
    // The limits converted offline (290.07548 psi), then as the device reports them (the float
    // nearest that): typed as a float shows them, each is the limit.
    for (const bool fromDevice : {false, true}) {
        SCOPED_TRACE(fromDevice ? "the device's limits" : "the limits converted");
        if (fromDevice) {
            ASSERT_EQ(run(line, {"download"}).exitCode, 0);
            ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
        }
        const auto set = run(line, {"set", "upper_range_value=290.0755"});
        ASSERT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(stored("upper_range_value").first, stored("upper_sensor_limit").first);
        const auto beyond = run(line, {"set", "upper_range_value=290.0756"});
        EXPECT_EQ(beyond.exitCode, 2);
        EXPECT_THAT(beyond.err, HasSubstr("is out of the range of 'upper_range_value'"));
        EXPECT_EQ(run(line, {"verify"}).exitCode, 0);
        ASSERT_EQ(run(line, {"download"}).exitCode, 0);
        EXPECT_LE(line.device().state().upperRangeValue, 2000.0);
        EXPECT_TRUE(nearly(line.device().state().upperRangeValue, 2000.0));
    }
}

TEST_F(UnitChangeTest, EditsAreMadeInTheirOrderAValueAfterANewUnitIsInThatUnit) {
    const struct {
        std::vector<std::string> edits;
        const char* shows;
    } cases[] = {
        {{"pressure_unit=bar", "upper_range_value=5"}, "upper_range_value = 5 bar\n"},
        {{"upper_range_value=500", "pressure_unit=bar"}, "upper_range_value = 5 bar\n"},
        {{"pressure_unit=Pa", "upper_range_value=500000"}, "upper_range_value = 500000 Pa\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edits.front());
        testsupport::FdtframeLine line;
        std::filesystem::remove(file);
        ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
        auto arguments = c.edits;
        arguments.insert(arguments.begin(), "set");
        const auto set = run(line, arguments);
        EXPECT_EQ(set.exitCode, 0) << set.err;
        EXPECT_THAT(set.out, HasSubstr(c.shows));
        const auto download = run(line, {"download"});
        EXPECT_EQ(download.exitCode, 0) << download.err;
        EXPECT_TRUE(nearly(line.device().state().upperRangeValue, 500.0));
    }
}

TEST_F(UnitChangeTest, ACancelledPromptOfAnEditCancelsTheEditAndLeavesTheFileAsItWas) {
    testsupport::FdtframeLine line;
    // After the line's own: the DD's prompts reach the frame through the control library.
    testsupport::SampleDDRegistry registry{
        testsupport::installedRegistryKeys("TSYHKV_H__301Ctrl.reg")};
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
    const auto content = frame::readWholeFile(file);
    for (const char* command : {"set", "write", "download"}) {
        SCOPED_TRACE(command);
        line.device().clearLog();
        const auto result =
            run(line, {"--dialogs", "cancel", command, "upper_range_value=800", "pv_damping=2"});
        EXPECT_EQ(result.exitCode, 1);
        // The DD's prompt before a range edit, cancelled: the edit is not made.
        EXPECT_THAT(result.err, HasSubstr("Loop should be removed from automatic control"));
        EXPECT_THAT(result.err, HasSubstr("-> buttonCancel"));
        EXPECT_THAT(result.err, HasSubstr("the edits were cancelled at a dialog of the DTM (Loop "
                                          "to manual: Loop should be removed from automatic "
                                          "control); nothing was changed"));
        EXPECT_THAT(result.out, Not(HasSubstr("upper_range_value")));
        EXPECT_EQ(frame::readWholeFile(file), content);
        EXPECT_EQ(line.device().requestCount(35), 0);
        EXPECT_EQ(line.device().requestCount(34), 0);
    }
    // Answered OK, the same edit is made.
    const auto set = run(line, {"set", "upper_range_value=800"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(stored("upper_range_value").first, 800.0);
}

TEST_F(UnitChangeTest, AnEditRefusedOrCancelledAfterOthersLeavesTheFileAsItWas) {
    testsupport::FdtframeLine line;
    testsupport::SampleDDRegistry registry{
        testsupport::installedRegistryKeys("TSYHKV_H__301Ctrl.reg")};
    ASSERT_EQ(run(line, {"upload"}).exitCode, 0);
    const auto content = frame::readWholeFile(file);
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        // The new unit is made first; the range value is then refused in it.
        {{"pressure_unit=psi", "upper_range_value=1500"}, 2},
        // The damping is made first; the range value's prompt is then cancelled.
        {{"--dialogs", "cancel", "pv_damping=2", "upper_range_value=800"}, 1},
    };
    for (const char* command : {"set", "write", "download"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.arguments.back());
            line.device().clearLog();
            auto arguments = c.arguments;
            arguments.insert(arguments.end() - 2, command);
            const auto result = run(line, arguments);
            EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
            EXPECT_THAT(result.err, HasSubstr("is left as it was"));
            EXPECT_EQ(frame::readWholeFile(file), content);
            EXPECT_EQ(line.device().requestCount(44), 0);
            EXPECT_EQ(line.device().requestCount(34), 0);
        }
    }
}

} // namespace
