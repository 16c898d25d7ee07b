// The kernel's device transactions on the sample DD: the command search, and reads and writes
// through a command channel that answers from the simulated device.
#include "tests/Lib/kernel/DeviceKernelFixture.h"

#include <gmock/gmock.h>

namespace kerneltest {
namespace {

using platform::com::Variant;
using platform::hart::DDTransactionDef;

DDObjectRef var(const std::string& name) { return {name, DDObjectKind::Variable}; }

class KernelTransactions : public DeviceKernelTest {
protected:
    /// The value bound to the request item of `name` in the chosen transaction.
    static std::optional<Variant> boundRequestValue(const DDTransactionDef& choice,
                                                    const std::string& name) {
        for (const auto& item : choice.Transaction()->RequestItems())
            if (item.Reference() && item.Reference()->Name() == name && item.Variable())
                return item.Variable()->Value();
        return std::nullopt;
    }
};

TEST_F(KernelTransactions, SearchChoosesTheExpectedCommandAndOperation) {
    struct Case {
        const char* variable;
        bool write;
        const char* command;
    };
    for (const auto& c : std::vector<Case>{
             {"pressure_value", false, "read_pv"},
             {"loop_current", false, "read_pv_current_and_percent_range"},
             // Reached only through nested collections of an indexed array.
             {"sv_upper_sensor_limit", false, "read_device_variable_information"},
             // Command 35 carries the unit as INFO; only command 44 writes it.
             {"pressure_unit", true, "write_pv_units"},
             // No direct write exists: the indexed write finds it.
             {"temperature_unit", true, "write_device_variable_units"},
         }) {
        SCOPED_TRACE(c.variable);
        const auto choice = c.write ? kernel->FindWriteCommand(var(c.variable))
                                    : kernel->FindReadCommand(var(c.variable), nullptr);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->Command().Definition().Name(), c.command);
        EXPECT_EQ(choice->Command().Operation(), c.write ? 1 : 0);
        ASSERT_NE(choice->Transaction(), nullptr);
    }
}

TEST_F(KernelTransactions, IndexedChoiceBindsTheElementIndexToTheTransaction) {
    const auto read = kernel->FindReadCommand(var("sv_upper_sensor_limit"), nullptr);
    ASSERT_TRUE(read);
    // sensor_device_variables[1] is the temperature sensor.
    EXPECT_EQ(boundRequestValue(*read, "dv_info_code"), Variant(short{1}));

    const auto write = kernel->FindWriteCommand(var("temperature_unit"));
    ASSERT_TRUE(write);
    // temperature_unit is a member of elements 1 and 2; the first one is bound.
    EXPECT_EQ(boundRequestValue(*write, "dv_units_slot"), Variant(short{1}));
}

TEST_F(KernelTransactions, ContinuedReadSearchMovesForwardAndComesToAnEnd) {
    std::vector<std::string> chosen;
    std::shared_ptr<DDTransactionDef> prev;
    for (int guard = 0; guard < 20; ++guard) {
        prev = kernel->FindReadCommand(var("pressure_value"), prev);
        if (!prev)
            break;
        EXPECT_EQ(prev->Command().Operation(), 0);
        chosen.push_back(prev->Command().Definition().Name());
    }
    EXPECT_FALSE(prev) << "the continuation ends";
    ASSERT_GE(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], "read_pv");
    EXPECT_EQ(chosen[1], "read_dynamic_variables_and_pv_current");
    EXPECT_THAT(chosen, ::testing::Contains("read_device_variables"))
        << "the indexed pass offers command 33 after the direct ones";
}

TEST_F(KernelTransactions, AVariableNoCommandCarriesIsNotFound) {
    EXPECT_FALSE(kernel->FindReadCommand(var("__TSY__OnlineMode"), nullptr));
    EXPECT_FALSE(kernel->FindWriteCommand(var("loop_current")));
}

TEST_F(KernelTransactions, ReadSearchPassesOverACommandInComputation) {
    db->SetCommandInRecursion(DDObjectRef("read_pv", DDObjectKind::Command), true);
    const auto choice = kernel->FindReadCommand(var("pressure_value"), nullptr);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Command().Definition().Name(), "read_dynamic_variables_and_pv_current");
}

TEST_F(KernelTransactions, ReadVariableDecodesTheDeviceReplyAndEvaluatesItsStatus) {
    set->device->device.setPressure(42.5);
    const auto read = kernel->ReadVariable(var("pressure_value"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Available());
    EXPECT_NEAR(read->Value().toDouble(), 42.5, 1e-3);
    EXPECT_EQ(read->ErrorCode(), 0);
    EXPECT_EQ(
        db->ReadObject(var("__TSY__LastCommunicationError"))->MakeVariable().Value().toString(),
        "");
}

TEST_F(KernelTransactions, ReadVariableCarriesTheErrorOfAFailedExchange) {
    struct Case {
        const char* name;
        std::function<void(devices::sim::SimHartDevice&)> script;
        std::int32_t code;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{
             {"busy", [](auto& d) { d.busy(1); }, 32, ""},
             {"framing error", [](auto& d) { d.commError(0x10); }, 144, "Framing error"},
             {"no reply", [](auto& d) { d.silent(); }, 128,
              "impossible to communicate with device"},
         }) {
        SCOPED_TRACE(c.name);
        TearDown();
        kernel = std::make_shared<lib::CHARTKernel>();
        db = std::make_shared<lib::CDDWorkerDB>();
        set = std::make_shared<DeviceComponents>();
        SetUp();
        c.script(set->device->device);
        const auto read = kernel->ReadVariable(var("loop_current"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->ErrorCode(), c.code);
        EXPECT_TRUE(read->Available());
        if (!c.text.empty()) {
            EXPECT_THAT(read->ErrorText(), ::testing::StartsWith(c.text));
        }
    }
}

TEST_F(KernelTransactions, WriteVariableSendsTheValueAndTheDeviceHoldsIt) {
    kernel->WriteVariable(var("message"), Variant(std::string("HELLO WORLD")));
    EXPECT_EQ(set->device->device.requestCount(17), 1);
    EXPECT_THAT(set->device->device.state().message, ::testing::StartsWith("HELLO WORLD"));
    EXPECT_FALSE(db->ReadObject(var("message"))->MakeVariable().ToBeWritten());
}

} // namespace
} // namespace kerneltest
