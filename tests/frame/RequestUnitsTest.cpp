// What a request carries of a range, whoever gave its unit and each of its numbers: against a
// device in another unit than the instance, each request's unit code and numbers agree, the
// device ends at the range asked for, and the instance's record of the device holds what the
// device holds, unit included.
#include "frame/WholeFile.h"
#include "tests/support/ConfiguredDevice.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/HartFloat.h"
#include "tests/support/ResealedFile.h"
#include "tests/support/StoredVariable.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

/// How many of each pressure unit make a kPa, by HART unit code.
const std::map<int, double> kPerKPa{{1, 4.018598}, {6, 0.14503774}, {7, 0.01},   {8, 10.0},
                                    {11, 1000.0},  {12, 1.0},       {237, 0.001}};
/// The names the DD gives the scaled units, by code.
const std::map<int, std::string> kScaledUnits{{57, "%"}, {45, "m"}, {41, "l"}, {40, "gal"}};
/// The names the DD gives the pressure units, by code.
const std::map<std::string, int> kPressureCodes{{"psi", 6}, {"bar", 7}, {"mbar", 8}, {"kPa", 12}};

constexpr int kMbar = 8;
constexpr int kGallons = 40;

/// The range asked for, in kPa, and the scaled range, as typed.
constexpr double kUpper = 300.0;
constexpr double kLower = 20.0;
constexpr float kScaledUpper = 70.0f;
constexpr float kScaledLower = 7.0f;

/// How the edits reach the device.
enum class Path { SetThenWrite, WriteWithEdits, SetThenDownload, SetParametersThenWrite, Import };

struct Row {
    bool uploaded;  ///< uploaded before the device changed unit and range; else new
    bool unitTyped; ///< the units are typed before the range values; else nobody types them
    bool upper;     ///< the upper values are typed
    bool lower;     ///< the lower values are typed
    Path path;
};

std::string nameOf(const Row& row) {
    static const char* const paths[] = {"SetWrite", "WriteEdits", "SetDownload",
                                        "SetParametersWrite", "ImportWrite"};
    return std::string(row.uploaded ? "Uploaded" : "New") +
           (row.unitTyped ? "UnitTyped" : "UnitNotTyped") +
           (row.upper && row.lower ? "Both"
            : row.upper            ? "Upper"
                                   : "Lower") +
           paths[static_cast<int>(row.path)];
}

std::vector<Row> allRows() {
    std::vector<Row> rows;
    for (const bool uploaded : {false, true})
        for (const bool unitTyped : {false, true})
            for (const auto& [upper, lower] : {std::pair{true, false}, {false, true}, {true, true}})
                for (const auto path :
                     {Path::SetThenWrite, Path::WriteWithEdits, Path::SetThenDownload,
                      Path::SetParametersThenWrite, Path::Import})
                    rows.push_back({uploaded, unitTyped, upper, lower, path});
    return rows;
}

/// The number a stored value item holds ("R4 90", "I4 7").
double number(const testsupport::StoredVariable& stored) {
    return std::stod(stored.value.substr(stored.value.find(' ') + 1));
}

/// The device of every row: configured in the plant, in bar; once an instance is uploaded from
/// it, changed to psi and another range and scaling.
devices::sim::DeviceState changedSinceUpload() {
    auto state = testsupport::configured();
    state.pressureUnit = 6;
    state.upperRangeValue = 1500.0;
    state.lowerRangeValue = 100.0;
    state.scaledUnit = 41;
    state.scaledUpper = 90.0f;
    state.scaledLower = 10.0f;
    return state;
}

class RequestUnitsTest : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() {
        // The instances every row starts from, made once: a new one, and one uploaded from the
        // configured device.
        s_folder = new std::filesystem::path(testsupport::makeTempDir("request-units"));
        testsupport::FdtframeLine line;
        line.device().state() = testsupport::configured();
        for (const char* made : {"new", "upload"})
            ASSERT_EQ(line.run({"-q", "--instance", (*s_folder / made).string(), made}).exitCode,
                      0);
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }

    testsupport::FdtframeRun run(const std::filesystem::path& instance,
                                 std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-q", "--instance", instance.string()});
        return line.run(arguments);
    }
    /// The variable `name` of the list `list` of the instance file, with a value.
    testsupport::StoredVariable stored(const std::string& list, const std::string& name) {
        const auto variable = testsupport::storedVariable(file, list, name);
        EXPECT_TRUE(variable) << list << " holds no " << name;
        return variable.value_or(testsupport::StoredVariable{"R8 0", false, false, ""});
    }
    /// The pressure `stored` holds, in kPa.
    static double inKPa(const testsupport::StoredVariable& stored) {
        const auto code = kPressureCodes.find(stored.unit);
        EXPECT_NE(code, kPressureCodes.end()) << "unit " << stored.unit;
        return code == kPressureCodes.end() ? 0.0 : number(stored) / kPerKPa.at(code->second);
    }

    static std::filesystem::path* s_folder;
    testsupport::FdtframeLine line;
    std::filesystem::path file = testsupport::makeTempDir("request-units-row") / "pt.inst";
};

std::filesystem::path* RequestUnitsTest::s_folder = nullptr;

TEST_P(RequestUnitsTest, EachRequestCarriesItsNumbersInTheUnitItsCodeNames) {
    const auto& row = GetParam();
    std::filesystem::copy_file(*s_folder / (row.uploaded ? "upload" : "new"), file);
    line.device().state() = row.uploaded ? changedSinceUpload() : testsupport::configured();
    const auto before = line.device().state();
    const bool download = row.path == Path::SetThenDownload;

    // The edits, in order: the units first where they are typed, the numbers in the unit they
    // are shown in then (the instance's own: kPa on a new instance, bar as uploaded).
    const double shownPerKPa = row.unitTyped ? kPerKPa.at(kMbar) : row.uploaded ? 0.01 : 1.0;
    const auto shown = [&](double kPa) {
        std::ostringstream text;
        text << kPa * shownPerKPa;
        return text.str();
    };
    std::vector<std::string> edits;
    // A new instance holds scaling off, the DD's default: the scaled range is typed with it on.
    if (!row.uploaded)
        edits.push_back("scaling_mode=Linear");
    if (row.unitTyped) {
        edits.push_back("pressure_unit=mbar");
        edits.push_back("scaled_unit=gal");
    }
    if (row.upper) {
        edits.push_back("upper_range_value=" + shown(kUpper));
        edits.push_back("scaled_upper=70");
    }
    if (row.lower) {
        edits.push_back("lower_range_value=" + shown(kLower));
        edits.push_back("scaled_lower=7");
    }

    // The edits made, the device's traffic from the transfer on.
    const auto withEdits = [&](std::vector<std::string> command) {
        command.insert(command.end(), edits.begin(), edits.end());
        return command;
    };
    switch (row.path) {
    case Path::SetThenWrite:
    case Path::SetThenDownload: {
        const auto set = run(file, withEdits({"set"}));
        ASSERT_EQ(set.exitCode, 0) << set.err;
        break;
    }
    case Path::WriteWithEdits:
        break;
    case Path::SetParametersThenWrite:
    case Path::Import: {
        // Another instance holds the edits: its whole parameter document, or its exported
        // data, is given to this one. The rows that differ only in the path share it.
        const auto template_ =
            *s_folder /
            (nameOf({row.uploaded, row.unitTyped, row.upper, row.lower, Path::SetThenWrite}) +
             ".inst");
        if (!std::filesystem::exists(template_)) {
            const auto made = template_.string() + ".new";
            std::filesystem::copy_file(file, made);
            ASSERT_EQ(run(made, withEdits({"set"})).exitCode, 0);
            std::filesystem::rename(made, template_);
        }
        const auto data = file.parent_path() / "template.data";
        if (row.path == Path::Import) {
            ASSERT_EQ(run(template_, {"export", data.string()}).exitCode, 0);
            const auto imported = run(file, {"import", data.string()});
            ASSERT_EQ(imported.exitCode, 0) << imported.err;
        } else {
            const auto document = run(template_, {"parameters"});
            ASSERT_EQ(document.exitCode, 0) << document.err;
            std::ofstream(data) << document.out;
            const auto given = run(file, {"set-parameters", data.string()});
            ASSERT_EQ(given.exitCode, 0) << given.err;
        }
        break;
    }
    }
    line.device().clearLog();
    const auto transfer = run(file, row.path == Path::WriteWithEdits ? withEdits({"write"})
                                    : download ? std::vector<std::string>{"download"}
                                               : std::vector<std::string>{"write"});
    ASSERT_EQ(transfer.exitCode, 0) << transfer.err;

    // What the device was to end with. A write sends what its commands carry besides the
    // values typed as the instance holds them, the device's own where nobody gave them (a new
    // instance); a download sends the whole data set, a new instance's defaults too.
    const bool devicesOwn = !row.uploaded && !download;
    const double otherUpper = row.uploaded ? 800.0 : download ? 1000.0 : before.upperRangeValue;
    const double otherLower = row.uploaded ? 50.0 : download ? 0.0 : before.lowerRangeValue;
    const double upper = row.upper ? kUpper : otherUpper;
    const double lower = row.lower ? kLower : otherLower;
    const int unit = row.unitTyped ? kMbar
                     : download    ? (row.uploaded ? 7 : 12)
                                   : before.pressureUnit;
    const float scaledUpper = row.upper      ? kScaledUpper
                              : devicesOwn   ? before.scaledUpper
                              : row.uploaded ? 50.0f
                                             : 100.0f;
    const float scaledLower = row.lower      ? kScaledLower
                              : devicesOwn   ? before.scaledLower
                              : row.uploaded ? 5.0f
                                             : 0.0f;
    const int scaledUnit = row.unitTyped  ? kGallons
                           : devicesOwn   ? before.scaledUnit
                           : row.uploaded ? 45
                                          : 57;

    // Command 35 carries its numbers in the unit whose code it carries, and the device takes the
    // range asked for; so does command 131.
    const auto range = line.device().requestData(35);
    ASSERT_EQ(range.size(), 1u);
    ASSERT_EQ(range[0].size(), 9u);
    ASSERT_TRUE(kPerKPa.contains(range[0][0])) << +range[0][0];
    EXPECT_NEAR(testsupport::hartFloatAt(range[0], 1) / kPerKPa.at(range[0][0]), upper, 1e-3);
    EXPECT_NEAR(testsupport::hartFloatAt(range[0], 5) / kPerKPa.at(range[0][0]), lower, 1e-3);
    const auto& device = line.device().state();
    EXPECT_EQ(device.pressureUnit, unit);
    EXPECT_NEAR(device.upperRangeValue, upper, 1e-3);
    EXPECT_NEAR(device.lowerRangeValue, lower, 1e-3);
    const auto scaling = line.device().requestData(131);
    ASSERT_EQ(scaling.size(), 1u);
    ASSERT_EQ(scaling[0].size(), 10u);
    EXPECT_EQ(scaling[0][0], 1);
    EXPECT_EQ(scaling[0][1], scaledUnit);
    EXPECT_EQ(testsupport::hartFloatAt(scaling[0], 2), scaledUpper);
    EXPECT_EQ(testsupport::hartFloatAt(scaling[0], 6), scaledLower);
    EXPECT_EQ(device.scalingMode, 1);
    EXPECT_EQ(device.scaledUnit, scaledUnit);
    EXPECT_EQ(device.scaledUpper, scaledUpper);
    EXPECT_EQ(device.scaledLower, scaledLower);

    // The record of the device holds what the device holds, unit included; the data set holds
    // the same range, in whatever unit it shows it.
    EXPECT_EQ(number(stored("FDTONLINEDATA", "pressure_unit")), device.pressureUnit);
    for (const char* list : {"FDTONLINEDATA", "FDTDATA"}) {
        SCOPED_TRACE(list);
        EXPECT_NEAR(inKPa(stored(list, "upper_range_value")), device.upperRangeValue, 1e-3);
        EXPECT_NEAR(inKPa(stored(list, "lower_range_value")), device.lowerRangeValue, 1e-3);
    }
    EXPECT_EQ(number(stored("FDTONLINEDATA", "scaled_unit")), device.scaledUnit);
    for (const char* name : {"scaled_upper", "scaled_lower"})
        EXPECT_EQ(stored("FDTONLINEDATA", name).unit, kScaledUnits.at(device.scaledUnit)) << name;
    EXPECT_EQ(number(stored("FDTONLINEDATA", "scaled_upper")), device.scaledUpper);
    EXPECT_EQ(number(stored("FDTONLINEDATA", "scaled_lower")), device.scaledLower);

    // Nothing is left to write.
    line.device().clearLog();
    const auto again = run(file, {"write"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_THAT(again.err, HasSubstr("nothing to write"));
    EXPECT_TRUE(line.device().requestLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, RequestUnitsTest, ::testing::ValuesIn(allRows()),
                         [](const auto& info) { return nameOf(info.param); });

/// `text` (an instance file's body, or exported data) without the givers of its values, as
/// versions that did not store them wrote it.
std::string withoutGivers(std::string text) {
    const std::string field = "Givr\xE2\x80\xA0";
    for (auto at = text.find(field); at != std::string::npos; at = text.find(field, at))
        text.erase(at, text.find("\\0", at) + 2 - at);
    return text;
}

/// Whether the device holds a value, as an instance judges it when the value is given again.
class DeviceHoldsTest : public ::testing::Test {
protected:
    testsupport::FdtframeRun run(const std::filesystem::path& instance,
                                 std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-q", "--instance", instance.string()});
        return line.run(arguments);
    }
    /// The commands the device received, in order.
    std::vector<int> commands() {
        std::vector<int> sent;
        for (const auto& request : line.device().requestLog())
            sent.push_back(request.command);
        return sent;
    }
    /// Whether the device received `command`.
    bool received(int command) { return line.device().requestCount(command) > 0; }

    testsupport::FdtframeLine line;
    std::filesystem::path folder = testsupport::makeTempDir("device-holds");
    std::filesystem::path file = folder / "pt.inst";
};

TEST_F(DeviceHoldsTest, OlderDataHoldAValueAUnitChangeConvertedAsNobodys) {
    // A new instance in psi, the range values converted and nobody's: an instance file and
    // exported data of a version that stored no givers, loaded or imported, write the unit
    // alone, and the device converts its own range.
    line.device().state() = testsupport::configured();
    ASSERT_EQ(run(file, {"set", "pressure_unit=psi"}).exitCode, 0);
    const auto data = folder / "psi.data";
    ASSERT_EQ(run(file, {"export", data.string()}).exitCode, 0);
    const auto older = folder / "older.inst";
    std::ofstream(older) << testsupport::resealed(frame::readWholeFile(file), withoutGivers);
    // Exported data count their bytes in the four that precede them.
    const auto exported = withoutGivers(frame::readWholeFile(data).substr(4));
    std::string length;
    for (int i = 0; i < 4; ++i)
        length += static_cast<char>(exported.size() >> (8 * i) & 0xFF);
    std::ofstream(data, std::ios::trunc | std::ios::binary) << length << exported;
    ASSERT_EQ(frame::readWholeFile(older).find("Givr"), std::string::npos);
    const auto imported = folder / "imported.inst";
    ASSERT_EQ(run(imported, {"new"}).exitCode, 0);
    const auto importRun = run(imported, {"import", data.string()});
    ASSERT_EQ(importRun.exitCode, 0) << importRun.err;

    for (const auto& instance : {older, imported}) {
        SCOPED_TRACE(instance.filename().string());
        line.device().state() = testsupport::configured();
        line.device().clearLog();
        const auto written = run(instance, {"write"});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        EXPECT_TRUE(received(44));
        EXPECT_FALSE(received(35));
        EXPECT_EQ(line.device().state().pressureUnit, 6);
        EXPECT_NEAR(line.device().state().upperRangeValue, 800.0, 1e-3);
        EXPECT_NEAR(line.device().state().lowerRangeValue, 50.0, 1e-3);
    }
}

TEST_F(DeviceHoldsTest, AUnitARangeRequestCarriedIsNotTheDevicesAndGivenAgainIsWritten) {
    // Uploaded in psi; the device is in bar since. Command 35 carries psi, the unit of its
    // numbers, and leaves the device in bar: the record of the device says bar, and psi given
    // again goes out.
    auto state = testsupport::configured();
    state.pressureUnit = 6;
    line.device().state() = state;
    ASSERT_EQ(run(file, {"upload"}).exitCode, 0);
    line.device().state().pressureUnit = 7;
    ASSERT_EQ(run(file, {"set", "upper_range_value=90"}).exitCode, 0);
    const auto written = run(file, {"write"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(line.device().state().pressureUnit, 7);
    EXPECT_NEAR(line.device().state().upperRangeValue, 90 / kPerKPa.at(6), 1e-3);
    const auto recorded = testsupport::storedVariable(file, "FDTONLINEDATA", "pressure_unit");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->value, "I4 7");

    line.device().clearLog();
    const auto unit = run(file, {"write", "pressure_unit=psi"});
    EXPECT_EQ(unit.exitCode, 0) << unit.err;
    EXPECT_THAT(commands(), ::testing::Contains(44));
    EXPECT_EQ(line.device().state().pressureUnit, 6);
    EXPECT_NEAR(line.device().state().upperRangeValue, 90 / kPerKPa.at(6), 1e-3);
}

TEST_F(DeviceHoldsTest, AValueEditedByHandIsAChangeWhenGivenAgain) {
    // The file holds a damping of 7.5 as the device's, edited by hand; its record of the device
    // keeps the 1.7 the device gave.
    line.device().state() = testsupport::configured();
    ASSERT_EQ(run(file, {"upload"}).exitCode, 0);
    const auto edited = testsupport::resealed(frame::readWholeFile(file), [](std::string body) {
        const std::string item = "BSTR \"TSY\xE2\x80\xA0pv_damping\"\n";
        const auto value = body.find("= R4 1.7\n", body.find(item));
        body.replace(value, 9, "= R4 7.5\n");
        return body;
    });
    std::ofstream(file, std::ios::trunc) << edited;
    ASSERT_EQ(testsupport::storedVariable(file, "FDTDATA", "pv_damping")->value, "R4 7.5");

    const auto set = run(file, {"set", "pv_damping=7.5"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_TRUE(testsupport::storedVariable(file, "FDTDATA", "pv_damping")->marked);
    line.device().clearLog();
    const auto written = run(file, {"write"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(line.device().requestCount(34), 1);
    EXPECT_EQ(line.device().state().damping, 7.5f);
}

TEST_F(DeviceHoldsTest, ARangeTheDeviceRefusesIsNamedWithItsReasonOnEveryPath) {
    const auto data = folder / "template.data";
    const auto document = folder / "template.xml";
    {
        const auto template_ = folder / "template.inst";
        ASSERT_EQ(run(template_, {"set", "upper_range_value=300"}).exitCode, 0);
        ASSERT_EQ(run(template_, {"export", data.string()}).exitCode, 0);
        std::ofstream(document) << run(template_, {"parameters"}).out;
    }
    const struct {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> transfer;
    } paths[] = {
        {"set, write", {"set", "upper_range_value=300"}, {"write"}},
        {"write NAME=VALUE", {}, {"write", "upper_range_value=300"}},
        {"set, download", {"set", "upper_range_value=300"}, {"download"}},
        {"set-parameters, write", {"set-parameters", document.string()}, {"write"}},
        {"import, write", {"import", data.string()}, {"write"}},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        std::filesystem::remove(file);
        line.device().state() = testsupport::configured();
        if (!path.given.empty()) {
            ASSERT_EQ(run(file, path.given).exitCode, 0);
        }
        line.device().forceCode(35, 11);
        const auto refused = run(file, path.transfer);
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        EXPECT_THAT(refused.err, HasSubstr("(upper_range_value) = "));
        EXPECT_THAT(refused.err, HasSubstr("Upper range value too high"));
        EXPECT_NEAR(line.device().state().upperRangeValue, 800.0, 1e-3);
    }
}

} // namespace
