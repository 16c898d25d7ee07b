#include "frame/ReadCommand.h"

#include "frame/Commands.h"
#include "frame/FdtFrame.h"

#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>

#include <functional>
#include <sstream>

namespace {

using ::testing::HasSubstr;

class ReadCommandTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::SampleDDRegistry registry;
};

TEST_F(ReadCommandTest, PrintsTheValueWithItsUnitOrSaysWhyNot) {
    const struct {
        const char* name;
        std::string variable;
        std::function<void(devices::sim::SimHartDevice&)> script;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {"process value", "pressure_value", {}, 0, "pressure_value = 42.500 kPa\n", ""},
        {"enumeration", "pressure_unit", {}, 0, "pressure_unit = kPa\n", ""},
        {"name in other case", "Pressure_Value", {}, 0, "pressure_value = 42.500 kPa\n", ""},
        {"unknown name", "no_such_value", {}, 2, "", "no variable named 'no_such_value'"},
        {"a menu, not a variable", "unit_setup_menu", {}, 2, "", "no variable named"},
        {"silent device", "pressure_value",
         [](auto& d) {
             d.silent(devices::sim::SimHartDevice::kForever, {1, 2, 3, 9});
         },
         1, "", "pressure_value: not read from the device"},
        {"no device at the address", "pressure_value", [](auto& d) { d.setPollingAddress(9); }, 1,
         "", "no device answered at polling address 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimulatedFrameChannel line(clock);
        line.device().setPressure(42.5);
        if (c.script)
            c.script(line.device());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(frame::readVariable(frame::FdtFrame::create(), line.communication(), c.variable,
                                      out, err),
                  c.exitCode);
        EXPECT_EQ(out.str(), c.out);
        if (c.err.empty())
            EXPECT_EQ(err.str(), "");
        else
            EXPECT_THAT(err.str(), HasSubstr(c.err));
    }
}

TEST_F(ReadCommandTest, ToolTalksToAFreshSimulatedDevice) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(frame::runFdtFrame({"read", "device_type"}, clock, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("device_type = TPX-700"));
    EXPECT_EQ(err.str(), "");

    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"read"}, {"read", "a", "b"}, {"read", ""}}) {
        std::ostringstream usage;
        EXPECT_EQ(frame::runFdtFrame(arguments, clock, out, usage), 2);
        EXPECT_THAT(usage.str(), HasSubstr("usage: fdtframe read <variable name>"));
    }
}

} // namespace
