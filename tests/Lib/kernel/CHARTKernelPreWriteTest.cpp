// The DD's checks before a write, as the kernel runs them for a command to the simulated device.
#include "Lib/kernel/CHARTKernel.h"

#include "tests/support/ComErrorMatchers.h"
#include "tests/support/SampleOnlineSet.h"

#include <gmock/gmock.h>

namespace {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using testsupport::throwsComError;

class CHARTKernelPreWrite : public testsupport::SampleOnlineSetTest {
protected:
    /// Sets the range values in the image, to be written, and sends command 35 with them.
    void writeRange(double lower, double upper) {
        for (const auto& [name, value] :
             {std::pair{"lower_range_value", lower}, std::pair{"upper_range_value", upper}}) {
            workerDB()->WriteValue(variableRef(name), Variant(static_cast<float>(value)));
            workerDB()->SetVariableToBeWritten(variableRef(name), true);
        }
        auto command =
            kernel()->GetCommand(DDObjectRef("write_pv_range_values", DDObjectKind::Command));
        ASSERT_TRUE(command);
        kernel()->ExecuteCommand(*command, 0);
    }
};

TEST_F(CHARTKernelPreWrite, AnAbortedPreWriteMethodStopsTheWrite) {
    // The DD's pre-write method refuses a lower range value above the upper one: nothing of the
    // command reaches the device, and the value stays to be written, with the reason.
    ASSERT_TRUE(connect());
    EXPECT_THAT([&] { writeRange(1500, 1000); }, throwsComError(platform::com::E_ABORT));
    EXPECT_EQ(device().requestCount(35), 0);
    // The upper range value is the first the command sends: its check gives the reason.
    const auto upper = stored("upper_range_value");
    EXPECT_EQ(upper.ErrorCode(), lib::kErrorRefusedByDD);
    EXPECT_THAT(upper.ErrorText(), testing::HasSubstr("Lower range value must be below"));
    for (const char* name : {"upper_range_value", "lower_range_value"})
        EXPECT_TRUE(stored(name).ToBeWritten()) << name;
    EXPECT_FLOAT_EQ(stored("lower_range_value").Value().toFloat(), 1500);

    // Values in order pass the same check and are written.
    writeRange(100, 1000);
    EXPECT_EQ(device().requestCount(35), 1);
    EXPECT_FALSE(stored("lower_range_value").ToBeWritten());
    EXPECT_DOUBLE_EQ(device().state().lowerRangeValue, 100);
}

} // namespace
