// How long a value the kernel read from the simulated device counts as known: its read time
// and the availability time of its class decide when the kernel asks the device again.
#include "Lib/kernel/CHARTKernel.h"

#include "tests/support/SampleOnlineSet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using platform::com::Variant;

class CHARTKernelValueAge : public testsupport::SampleOnlineSetTest {
protected:
    /// Reads `name` through the kernel; answers how many requests that sent to the device.
    std::size_t read(const std::string& name) {
        device().clearLog();
        const auto variable = kernel()->ReadVariable(variableRef(name));
        EXPECT_TRUE(variable && variable->ErrorCode() == 0) << name;
        return device().requestLog().size();
    }
};

TEST_F(CHARTKernelValueAge, AValueIsReadAgainOnceItsAvailabilityTimeHasRunOut) {
    ASSERT_TRUE(connect());
    const struct {
        const char* variable;
        const char* time;
        int seconds;
    } cases[] = {
        {"pressure_value", "__TSY__DynAvailTime", 5}, // dynamic
        {"message", "__TSY__StaticAvailTime", 120},   // static
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        workerDB()->WriteValue(variableRef(c.time), Variant(c.seconds));
        ASSERT_GE(read(c.variable), 1u); // the first read may read the unit too
        EXPECT_EQ(stored(c.variable).TimeStamp(), clock.localNow()) << "the time of the read";

        clock.advance(std::chrono::seconds(c.seconds));
        EXPECT_EQ(read(c.variable), 0u) << "exactly its time old: still known";
        clock.advance(1s);
        EXPECT_EQ(read(c.variable), 1u);
        EXPECT_EQ(stored(c.variable).TimeStamp(), clock.localNow());
    }
}

TEST_F(CHARTKernelValueAge, ATimeOfZeroOrMinusOneKeepsValuesForEver) {
    ASSERT_TRUE(connect());
    // 0 is what a user picks ("No Refresh"); -1.0 as a Double is what the transfer jobs write.
    for (const auto& time : {Variant(0), Variant(-1.0)}) {
        SCOPED_TRACE(time.toString());
        workerDB()->SetVariableAvailable(variableRef("pressure_value"), false);
        workerDB()->WriteValue(variableRef("__TSY__DynAvailTime"), time);
        ASSERT_GE(read("pressure_value"), 1u);
        clock.advance(24h);
        EXPECT_EQ(read("pressure_value"), 0u);
    }
}

TEST_F(CHARTKernelValueAge, AValueWrittenToTheDeviceIsKnownFromTheTimeOfTheWrite) {
    ASSERT_TRUE(connect());
    workerDB()->WriteValue(variableRef("__TSY__StaticAvailTime"), Variant(120));
    ASSERT_EQ(read("message"), 1u);
    clock.advance(100s);
    kernel()->WriteVariable(variableRef("message"), Variant("WRITTEN"));
    EXPECT_EQ(device().state().message.substr(0, 7), "WRITTEN");
    EXPECT_EQ(stored("message").TimeStamp(), clock.localNow());

    clock.advance(100s); // 200 s after the read, 100 s after the write
    EXPECT_EQ(read("message"), 0u);
}

} // namespace
