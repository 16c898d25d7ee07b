// fdtframe parameters and set-parameters: the parameter document of an uploaded instance, read
// as a frame reads it and handed back.
#include "frame/Commands.h"

#include "frame/ParameterDocument.h"
#include "frame/WholeFile.h"
#include "tests/support/ConfiguredDevice.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/HandEditedFile.h"
#include "tests/support/StoredVariable.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ParametersCommandTest : public ::testing::Test {
protected:
    testsupport::FdtframeRun run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--instance", instance.string()});
        return line.run(arguments);
    }
    /// The parameter document of the instance.
    std::string parameters() {
        const auto shown = run({"parameters"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        return shown.out;
    }

    testsupport::FdtframeLine line;
    std::filesystem::path folder = testsupport::makeTempDir("parameters");
    std::filesystem::path instance = folder / "up.inst";
};

/// The number of the fdt:NumberData below `element`.
double numberBelow(pugi::xml_node element) {
    const auto data = element.select_node(".//*[local-name()='NumberData']").node();
    EXPECT_TRUE(data) << element.name();
    return data.attribute("number").as_double();
}

TEST_F(ParametersCommandTest, AScaledVariablesValueRangeAndUnitAreInOneScale) {
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    const auto text = parameters();
    EXPECT_EQ(testsupport::FdtTestSchemas().refusal(text), "");

    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str()));
    const auto variable =
        document.select_node("//*[local-name()='DtmVariable'][@name='display_update_interval']")
            .node();
    ASSERT_TRUE(variable);
    // The device counts milliseconds; its unit is the second: the value is half a second and
    // lies within its range of 0.1 to 10 seconds, as the user sees it.
    const auto value = variable.select_node("*[local-name()='Value']").node();
    EXPECT_DOUBLE_EQ(numberBelow(value), 0.5);
    const auto range = variable.select_node(".//*[local-name()='Range']").node();
    EXPECT_DOUBLE_EQ(numberBelow(range.select_node("*[local-name()='LowerRange']").node()), 0.1);
    EXPECT_DOUBLE_EQ(numberBelow(range.select_node("*[local-name()='UpperRange']").node()), 10);
    const auto unit = variable.select_node("*[local-name()='Unit']//*[@name]").node();
    EXPECT_STREQ(unit.attribute("name").as_string(), "s");
    // A frame reads it that way, and a user sets it that way.
    const frame::ParameterDocument read(text);
    ASSERT_TRUE(read.find("display_update_interval"));
    EXPECT_EQ(read.find("display_update_interval")->line(), "display_update_interval = 0.5 s");
    ASSERT_EQ(run({"set", "display_update_interval=2.25"}).exitCode, 0);
    EXPECT_EQ(frame::ParameterDocument(parameters()).find("display_update_interval")->line(),
              "display_update_interval = 2.25 s");
}

TEST_F(ParametersCommandTest, AnUploadedDocumentWrittenBackChangesNothing) {
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    const auto before = parameters();
    const auto file = testsupport::writeFile(folder / "up.xml", before);
    const auto written = run({"set-parameters", file.string()});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // Every value, and the state of the data set: nothing was taken as a change, and the
    // instance still holds what the device holds.
    EXPECT_EQ(parameters(), before);
    const auto compared = run({"compare-online"});
    EXPECT_EQ(compared.exitCode, 0) << compared.out;
}

/// An enumeration value its list lacks, as the device reports it and as a hand leaves it in the
/// file: shown as the number held wherever the document goes, told apart from the list's entries
/// by `compare`, given back unchanged by a frame that hands the document back, and named by the
/// checks before anything is sent.
TEST_F(ParametersCommandTest, AValueItsListLacksIsShownAndHandedBackAsHeld) {
    using devices::sim::DeviceState;
    // Values a device of newer firmware may report, and values a hand may leave in the file.
    const struct {
        const char* variable;
        std::uint8_t DeviceState::*setting;
        int reported;
        int edited;
    } cases[] = {
        {"pressure_unit", &DeviceState::pressureUnit, 99, 99},
        {"display_mode", &DeviceState::displayMode, 7, 77},
        {"scaling_mode", &DeviceState::scalingMode, 5, 5},
        {"burst_mode_select", &DeviceState::burstCommand, 77, 77},
    };
    // The configured device as it is, with every value of its lists.
    const auto listed = folder / "listed.inst";
    line.device().state() = testsupport::configured();
    ASSERT_EQ(line.run({"--instance", listed.string(), "upload"}).exitCode, 0);
    for (const auto& c : cases) {
        for (const bool byHand : {false, true}) {
            const int held = byHand ? c.edited : c.reported;
            SCOPED_TRACE(std::string(c.variable) + (byHand ? " edited " : " reported ") +
                         std::to_string(held));
            const std::string shown = std::to_string(held) + " (not in its list)";
            line.device().state() = testsupport::configured();
            std::filesystem::copy_file(listed, instance,
                                       std::filesystem::copy_options::overwrite_existing);
            if (byHand) {
                testsupport::handEditValue(instance, c.variable, "I4 " + std::to_string(held));
            } else {
                line.device().state().*c.setting = static_cast<std::uint8_t>(held);
                const auto uploaded = run({"upload"});
                EXPECT_THAT(uploaded.out, ::testing::HasSubstr(c.variable + (" = " + shown)))
                    << uploaded.err;
                const auto readBack = run({"read", c.variable});
                EXPECT_EQ(readBack.out, c.variable + (" = " + shown + "\n")) << readBack.err;
            }
            const auto stored = testsupport::storedVariable(instance, "FDTDATA", c.variable);
            ASSERT_TRUE(stored);
            const auto text = parameters();
            EXPECT_EQ(testsupport::FdtTestSchemas().refusal(text), "");
            const frame::ParameterDocument read(text);
            const auto* variable = read.find(c.variable);
            ASSERT_TRUE(variable);
            EXPECT_EQ(variable->value, shown);

            const auto compared = run({"compare", listed.string()});
            EXPECT_EQ(compared.exitCode, 1) << compared.err;
            EXPECT_THAT(compared.out,
                        ::testing::HasSubstr(std::string("COMPARE FAILED (VALUE): VARIABLE ") +
                                             c.variable));

            // Handed back as printed, the document changes nothing and marks nothing.
            const auto document = testsupport::writeFile(folder / "held.xml", text);
            const auto handedBack = run({"set-parameters", document.string()});
            EXPECT_EQ(handedBack.exitCode, 0) << handedBack.err;
            EXPECT_EQ(testsupport::storedVariable(instance, "FDTDATA", c.variable)->value,
                      stored->value);
            for (const auto& [name, kept] : testsupport::storedVariables(instance, "FDTDATA"))
                EXPECT_FALSE(kept.marked) << name;
            // Both name the value, and nothing reaches the device.
            const auto refusal = std::string("VARIABLE ") + c.variable + ": the value '" +
                                 std::to_string(held) + "' is no entry of its enumeration";
            const auto verified = run({"verify"});
            EXPECT_EQ(verified.exitCode, 1);
            EXPECT_THAT(verified.out, ::testing::HasSubstr(refusal));
            const auto before = line.device().state();
            const auto written = run({"write"});
            EXPECT_EQ(written.exitCode, 1);
            EXPECT_THAT(written.err, ::testing::HasSubstr(refusal));
            EXPECT_EQ(testsupport::changedSettings(before, line.device().state()),
                      std::vector<std::string>());
        }
    }
}

TEST_F(ParametersCommandTest, NoAttributeValueCarriesBlanksAroundIt) {
    ASSERT_EQ(run({"upload"}).exitCode, 0);
    const auto text = parameters();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str()));
    int attributes = 0;
    for (const auto& found : document.select_nodes("//*")) {
        for (const auto attribute : found.node().attributes()) {
            const std::string value = attribute.value();
            ++attributes;
            if (value.empty())
                continue;
            EXPECT_NE(value.front(), ' ') << found.node().name() << " " << attribute.name();
            EXPECT_NE(value.back(), ' ') << found.node().name() << " " << attribute.name();
        }
    }
    EXPECT_GT(attributes, 100);
    // The device's padded texts are among them.
    EXPECT_THAT(text, ::testing::HasSubstr("fdt:tag=\"PT-101\""));
    EXPECT_THAT(text, ::testing::HasSubstr("string=\"LINE 3 PRESSURE\""));
}

TEST_F(ParametersCommandTest, TheDeviceIconIsAFile) {
    ASSERT_EQ(run({"new"}).exitCode, 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(parameters().c_str()));
    const auto icon = document.select_node("//*[local-name()='DeviceIcon']").node();
    ASSERT_TRUE(icon);
    EXPECT_TRUE(std::filesystem::is_regular_file(icon.attribute("path").as_string()))
        << icon.attribute("path").as_string();
}

} // namespace
