/*
 * Runs the fdtframe `read` command in process and checks its exit code and both output streams.
 * The first test takes a table of command lines, each against its own simulated device, and also
 * checks the device's request log where the command line is refused. The second compares a plain
 * `read` with `read --all`, passing no line of its own.
 */
#include "frame/ReadCommand.h"

#include "frame/Commands.h"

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

TEST_F(ReadCommandTest, PrintsTheValuesAskedForOrSaysWhyNot) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // Changes the device before the run; empty leaves it as constructed. Moved to address 9,
        // it is not found at polling address 0, and the run exits with 1.
        std::function<void(devices::sim::SimHartDevice&)> script;
        int exitCode;
        std::string out;
        // Only a part of the error text, unlike `out`, which must match whole; empty means it is
        // not checked. The text for 'upper_range_valu' stops after the first suggestion, so more
        // may follow.
        std::string err;
    } cases[] = {
        {"values in the order asked for",
         {"read", "pressure_unit", "tag"},
         {},
         0,
         "pressure_unit = kPa\ntag = PT-101\n",
         ""},
        {"name in other case", {"read", "Pressure_Unit"}, {}, 0, "pressure_unit = kPa\n", ""},
        {"a name that holds no value before the device is read",
         {"read", "sensor_serial_number"},
         {},
         0,
         "sensor_serial_number = 41394\n",
         ""},
        {"unknown name, with the nearest ones",
         {"read", "upper_range_valu"},
         {},
         2,
         "",
         "no parameter named 'upper_range_valu' (did you mean upper_range_value"},
        {"no device at the address",
         {"read", "tag"},
         [](auto& d) { d.setPollingAddress(9); },
         1,
         "",
         "polling address 0"},
        {"an option it does not have", {"read", "--bogus"}, {}, 2, "", "usage: fdtframe read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a changed address or logged requests do not carry over to
        // the next.
        testsupport::SimulatedFrameChannel line(clock);
        if (c.script)
            c.script(line.device());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(frame::runFdtFrame(c.arguments, clock, out, err, line.sharedLoop()), c.exitCode)
            << err.str();
        EXPECT_EQ(out.str(), c.out);
        if (!c.err.empty()) {
            EXPECT_THAT(err.str(), HasSubstr(c.err));
        }
        // A name refused asks nothing of the device.
        if (c.exitCode == 2) {
            EXPECT_TRUE(line.device().requestLog().empty());
        }
    }
}

TEST_F(ReadCommandTest, LeavesTheDtmsOwnItemsOutUnlessAskedForAll) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(frame::runFdtFrame({"--quiet", "read"}, clock, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("pv_damping = "));
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("__TSY__")));
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("TSYsingleStorage")));

    // Emptied so that the check below sees the second run's output alone; `err` keeps collecting,
    // as it is only shown on failure.
    out.str("");
    EXPECT_EQ(frame::runFdtFrame({"--quiet", "read", "--all"}, clock, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("__TSY__HostLocale = "));
}

} // namespace
