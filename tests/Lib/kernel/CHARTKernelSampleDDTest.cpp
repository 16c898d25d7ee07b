// The kernel on the sample DD library, loaded by its class name like any outside DD, with the
// real worker database and host data model.
#include "tests/Lib/kernel/KernelFixture.h"
#include "tests/support/SampleDDKernelTest.h"

#include "Lib/common/modDDPrintF.h"

#include <gmock/gmock.h>

namespace kerneltest {
namespace {

using platform::com::Variant;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

DDObjectRef ref(const std::string& name, DDObjectKind kind) {
    return {name, kind};
}

class KernelOnSampleDD : public testsupport::EmulatingKernelTest {
protected:
};

TEST_F(KernelOnSampleDD, InitializeDBFillsTheDatabaseWithDDAndHostItemsAllUnavailable) {
    for (const auto& [name, kind] : std::vector<std::pair<const char*, DDObjectKind>>{
             {"pressure_value", DDObjectKind::Variable},
             {"read_unique_identifier", DDObjectKind::Command},
             {"device_variables", DDObjectKind::Array},
             {"dv_pressure", DDObjectKind::Collection},
             {"self_test", DDObjectKind::Method},
             {"__TSY__OnlineMode", DDObjectKind::Variable},
             {"__TSY__METHOD_REFRESH_DATASET", DDObjectKind::Method}}) {
        SCOPED_TRACE(name);
        const auto entry = db->ReadObject(ref(name, kind));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->ObjectDefinition().Kind(), kind);
    }
    EXPECT_GT(kernel->Commands()->Count(), 10);
    EXPECT_GT(kernel->RelationList().Count(), 0);
    EXPECT_EQ(gui->ErrorHandler(), nullptr) << "the silencing handler is gone again";
    EXPECT_FALSE(kernel->RecursionMode());

    std::vector<std::string> available;
    db->NewEnum([&](WorkerDBEntry& entry) {
        if (entry.ObjectDefinition().Kind() == DDObjectKind::Variable &&
            entry.MakeVariable().Available())
            available.push_back(entry.ObjectDefinition().Name());
    });
    EXPECT_THAT(available, ElementsAre("__TSY__DynAvailTime"));
}

TEST_F(KernelOnSampleDD, GetVariableComputesOnceAndTakesItsUnitFromTheUnitVariable) {
    const auto first = kernel->GetVariable(var("pressure_value"));
    const auto second = kernel->GetVariable(var("pressure_value"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Label(), second->Label());
    EXPECT_NE(first->TypeInfo().TypeCode(), platform::hart::ddvTNotComputed);
    EXPECT_FALSE(first->Available()) << "nothing has been read yet";
    const auto unit = kernel->GetVariable(var("pressure_unit"));
    EXPECT_EQ(first->UnitText(), lib::VariableDisplayText(*unit));
    const auto exits = gui->exitsOf("IDDKernel_GetVariable");
    ASSERT_GE(exits.size(), 2u);
    EXPECT_THAT(exits, Contains("] IDDKernel_GetVariable: Exit(1)"));
    EXPECT_EQ(kernel->CalculateVariableType(var("pressure_value"))->Label(), first->Label());
}

TEST_F(KernelOnSampleDD, ArraysAndCollectionsLeadToTheirMembers) {
    const auto variables = kernel->GetArray(ref("device_variables", DDObjectKind::Array));
    ASSERT_TRUE(variables);
    const auto element = kernel->ReadArrayElement(*variables, Variant(0));
    ASSERT_TRUE(element);
    EXPECT_EQ(element->ObjectDefinition().Name(), "dv_pressure");
    EXPECT_FALSE(kernel->ReadArrayElement(*variables, Variant(4)));

    const auto& pressure = element->MakeCollection();
    EXPECT_EQ(
        kernel->ReadCollectionMember(pressure, Variant("DIGITAL_VALUE"))->ObjectDefinition().Name(),
        "pressure_value");
    EXPECT_FALSE(kernel->ReadCollectionMember(pressure, Variant("digital_value")));
    const auto sensor = kernel->ReadCollectionMember(pressure, Variant("SENSOR"));
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->ObjectDefinition().Kind(), DDObjectKind::Collection);
}

TEST_F(KernelOnSampleDD, AMethodRunsItsBodyWithABuiltinObjectOfTheSet) {
    ASSERT_TRUE(kernel->GetMethodValidity(ref("self_test", DDObjectKind::Method)));
    WorkerDBEntry context;
    bool inAbort = false;
    kernel->ExecuteMethod(ref("self_test", DDObjectKind::Method), context, inAbort);
    ASSERT_FALSE(set->script->calls.empty());
    EXPECT_THAT(set->script->calls, Contains(testing::StartsWith("SETNUMBEROFRETRIES")));
    EXPECT_THAT(gui->objectErrors,
                Not(Contains(testing::Field(
                    &testsupport::RecordingGuiBridge::ObjectErrorCall::itemIndex, 12))));
}

} // namespace
} // namespace kerneltest
