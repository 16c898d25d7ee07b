// Offline checks of the business object: two instances of one frame compared through the frame's
// topology, and the verification of a data set in its three modes.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/clsDiagnosis.h"
#include "platform/fdt/IDtmDiagnosis.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/BusinessObjectDouble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace dtmtest {
namespace {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr char kOther[] = "PT-102";
constexpr char kDtmKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n";

class DiagnosisTest : public BusinessObjectTest {
protected:
    static auto withSettings(const std::string& values) {
        return platform::registry::Registry::current()->overlaid(
            std::string("Windows Registry Editor Version 5.00\r\n\r\n") + kDtmKey + values,
            "test.reg");
    }
    platform::fdt::IDtmDiagnosis& diagnosis(const std::string& tag) {
        return *frame->dtmAs<platform::fdt::IDtmDiagnosis>(tag);
    }
    void write(const std::string& tag, const std::string& name, const Variant& value) {
        business(frame->dtm(tag))
            ->OfflineComponentsObject()
            ->DDWorkerDB()
            ->WriteValue(DDObjectRef(name, DDObjectKind::Variable), value);
    }
    std::vector<std::string> errorMessages() const {
        std::vector<std::string> texts;
        for (const auto& call : frame->log().callsOf("OnErrorMessage"))
            texts.push_back(call.arguments.at(1));
        return texts;
    }
};

TEST_F(DiagnosisTest, TwoInstancesCompareThroughTheFramesTopology) {
    const platform::registry::ScopedRegistry settings(
        withSettings("\"CompareShowErrorVariables\"=dword:00000001\r\n"));
    frame->createInstance(kTag);
    frame->createInstance(kOther);
    auto& mine = diagnosis(kTag);
    frame->log().clear();

    ASSERT_TRUE(mine.InitCompare(kOther));
    EXPECT_EQ(frame->log().members(), std::vector<std::string>{"GetDtmForSystemTag"});
    EXPECT_FALSE(mine.InitCompare(kOther)) << "a compare is prepared already";
    EXPECT_TRUE(mine.Compare()) << "two new data sets hold the same values";
    EXPECT_TRUE(mine.Compare()) << "as often as the frame likes";

    frame->log().clear();
    write(kOther, "pv_damping", Variant(2.0));
    EXPECT_FALSE(mine.Compare());
    EXPECT_THAT(errorMessages(),
                testing::ElementsAre("COMPARE FAILED (VALUE): VARIABLE pv_damping"));
    write(kTag, "pv_damping", Variant(2.0));
    EXPECT_TRUE(mine.Compare());

    frame->log().clear();
    EXPECT_TRUE(mine.ReleaseCompare());
    EXPECT_EQ(frame->log().members(), std::vector<std::string>{"ReleaseDtmForSystemTag"});
    EXPECT_FALSE(business(frame->dtm(kTag))->DiagnosisComponent());
    EXPECT_FALSE(mine.Compare()) << "nothing prepared";
    EXPECT_FALSE(mine.ReleaseCompare());
    EXPECT_THAT(fdtCalls(), testing::Contains("IDtmDiagnosis_InitCompare\r\nsystemTag: PT-102"
                                              "\r\nresult: True"));
}

TEST_F(DiagnosisTest, AReleaseTheFrameRefusesKeepsTheCompare) {
    frame->createInstance(kTag);
    frame->createInstance(kOther);
    auto& mine = diagnosis(kTag);
    ASSERT_TRUE(mine.InitCompare(kOther));
    frame->setAnswer("ReleaseDtmForSystemTag", frame::FrameAnswer::Refuse);
    EXPECT_FALSE(mine.ReleaseCompare());
    EXPECT_TRUE(mine.Compare());
    EXPECT_TRUE(errorMessages().empty()) << "without CompareShowErrorVariables nothing is told";
}

TEST_F(DiagnosisTest, RefusedComparesAndTheOtherInstanceHandedBack) {
    frame->createInstance(kTag);
    auto& mine = diagnosis(kTag);
    frame->log().clear();
    EXPECT_FALSE(mine.InitCompare("PT-999"));
    EXPECT_EQ(frame->log().members(), std::vector<std::string>{"GetDtmForSystemTag"})
        << "nothing handed out, nothing to give back";

    // An instance the frame hands out that has no data set to compare goes back to the frame.
    testsupport::addBusinessObjectDouble(*frame, kOther);
    frame->log().clear();
    EXPECT_FALSE(mine.InitCompare(kOther));
    EXPECT_EQ(frame->log().members(),
              (std::vector<std::string>{"GetDtmForSystemTag", "ReleaseDtmForSystemTag"}));
    EXPECT_FALSE(business(frame->dtm(kTag))->DiagnosisComponent());

    frame->offer(frame::FrameInterface::FdtTopology, false);
    frame->createInstance("PT-103");
    EXPECT_FALSE(diagnosis("PT-103").InitCompare(kTag)) << "a frame without topology";
}

TEST_F(DiagnosisTest, AnObserverMayNotCompare) {
    frame->settings().user.level = "observer";
    frame->createInstance(kTag);
    frame->createInstance(kOther);
    frame->log().clear();
    EXPECT_FALSE(diagnosis(kTag).InitCompare(kOther));
    EXPECT_FALSE(diagnosis(kTag).Compare());
    EXPECT_THAT(errorMessages(),
                testing::ElementsAre("User role too low to perform this operation.",
                                     "User role too low to perform this operation."));
    EXPECT_EQ(frame->log().count("GetDtmForSystemTag"), 0u);
    EXPECT_FALSE(business(frame->dtm(kTag))->DiagnosisComponent());
}

TEST_F(DiagnosisTest, WithoutACompareMenuBothSidesUseTheUpDownloadMenu) {
    const testsupport::ScopedSampleDDVariant variant("no_hooks");
    frame->createInstance(kTag);
    frame->createInstance(kOther);
    ASSERT_TRUE(diagnosis(kTag).InitCompare(kOther));
    const auto prepared = business(frame->dtm(kTag))->DiagnosisComponent();
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->UploadMenu(0)->Definition().Name(), "upload_variables");
    EXPECT_EQ(prepared->UploadMenu(1)->Definition().Name(), "upload_variables");
}

/// The sample's data set with three values that their types do not allow: a damping above its
/// range, a transfer function outside its enumeration (read-only in the up/download menu) and a
/// display contrast above its range.
class VerifyTest : public DiagnosisTest {
protected:
    bool verify(const std::string& values) {
        const platform::registry::ScopedRegistry settings(withSettings(values));
        frame->createInstance(kTag);
        write(kTag, "pv_damping", Variant(50.0));
        write(kTag, "transfer_function", Variant(std::int32_t{7}));
        write(kTag, "display_contrast", Variant(std::int32_t{9}));
        frame->log().clear();
        return diagnosis(kTag).Verify();
    }
    static std::string invalid(const std::string& name) {
        return "Variable : " + name + " - HAS INVALID VALUE";
    }
};

TEST_F(VerifyTest, ModeZeroReportsEveryInvalidValue) {
    EXPECT_FALSE(verify("\"ShowInvalidVariables\"=dword:00000001\r\n"));
    EXPECT_THAT(errorMessages(),
                testing::ElementsAre(
                    "VARIABLE pv_damping: the value '50' is outside the range 0 to 32 s",
                    invalid("pv_damping"),
                    "VARIABLE transfer_function: the value '7' is no entry of its enumeration",
                    invalid("transfer_function"),
                    "VARIABLE display_contrast: the value '9' is outside the range -5 to 5",
                    invalid("display_contrast")));
    EXPECT_EQ(frame->log().callsOf("OnErrorMessage").front().arguments.at(0), kTag);
    EXPECT_THAT(fdtCalls(), testing::Contains("IDtmDiagnosis_Verify\r\nresult: False"));
}

TEST_F(VerifyTest, ModeOneLeavesOutWhatIsNoWritableConfiguration) {
    EXPECT_FALSE(
        verify("\"VerifyMode\"=dword:00000001\r\n\"ShowInvalidVariables\"=dword:00000001\r\n"));
    EXPECT_THAT(errorMessages(),
                testing::ElementsAre(
                    "VARIABLE pv_damping: the value '50' is outside the range 0 to 32 s",
                    invalid("pv_damping"),
                    "VARIABLE display_contrast: the value '9' is outside the range -5 to 5",
                    invalid("display_contrast")));
}

TEST_F(VerifyTest, WithoutMessagesTheFirstInvalidValueEndsTheWalk) {
    EXPECT_FALSE(verify(""));
    EXPECT_TRUE(errorMessages().empty());
}

TEST_F(VerifyTest, ModeTwoLooksAtNothing) {
    EXPECT_TRUE(
        verify("\"VerifyMode\"=dword:00000002\r\n\"ShowInvalidVariables\"=dword:00000001\r\n"));
    EXPECT_TRUE(errorMessages().empty());
}

/// A value is checked as an edit of it is: a character its text type lacks, and a value the user
/// changed although the DD holds the variable invalid now (the scaled unit while scaling is
/// off). The same value as the device gave it, not changed since, is no reason to refuse.
TEST_F(VerifyTest, EveryValueIsCheckedAsAnEditOfItIs) {
    const platform::registry::ScopedRegistry settings(withSettings(
        "\"VerifyMode\"=dword:00000001\r\n\"ShowInvalidVariables\"=dword:00000001\r\n"));
    frame->createInstance(kTag);
    write(kTag, "descriptor", Variant("LINE~3"));
    write(kTag, "scaled_unit", Variant(std::int32_t{999}));
    frame->log().clear();
    EXPECT_FALSE(diagnosis(kTag).Verify());
    const std::string packedAscii =
        "VARIABLE descriptor: the value 'LINE~3' holds '~', which HART packed ASCII cannot carry";
    EXPECT_THAT(errorMessages(),
                testing::ElementsAre(
                    packedAscii, invalid("descriptor"),
                    "VARIABLE scaled_unit: the value '999' is no entry of its enumeration; "
                    "it is not valid with the other values of the data set",
                    invalid("scaled_unit")));

    business(frame->dtm(kTag))
        ->OfflineComponentsObject()
        ->DDWorkerDB()
        ->SetVariableToBeWritten(DDObjectRef("scaled_unit", DDObjectKind::Variable), false);
    frame->log().clear();
    EXPECT_FALSE(diagnosis(kTag).Verify());
    EXPECT_THAT(errorMessages(), testing::ElementsAre(packedAscii, invalid("descriptor")));
}

/// The DD's checks of a write that need no device are made on the data set: the range order of
/// command 35 refuses its first value, with the DD's own message, once for the command.
TEST_F(VerifyTest, TheDdsChecksOfAWriteAreMadeOnTheDataSet) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        const platform::registry::ScopedRegistry settings(
            withSettings(std::string("\"VerifyMode\"=dword:0000000") + mode +
                         "\r\n\"ShowInvalidVariables\"=dword:00000001\r\n"));
        frame->createInstance(kTag);
        write(kTag, "upper_range_value", Variant(100.0f));
        write(kTag, "lower_range_value", Variant(900.0f));
        frame->log().clear();
        EXPECT_FALSE(diagnosis(kTag).Verify());
        EXPECT_THAT(errorMessages(),
                    testing::ElementsAre("Lower range value must be below upper range value",
                                         invalid("upper_range_value")));
        frame->releaseInstance(kTag);
    }
}

/// Each variable of a data set as the user sees it: its value, whether it is current and whether
/// it is marked to be written.
std::map<std::string, std::string> variableStates(platform::hart::IDDWorkerDB& db) {
    std::map<std::string, std::string> states;
    for (auto index = db.FindNextObject(1, DDObjectKind::Variable); index != -1;
         index = db.FindNextObject(index + 1, DDObjectKind::Variable)) {
        const auto entry = db.Object(index);
        const auto& variable = entry.MakeVariable();
        std::string value = "?";
        platform::com::ignoreErrors([&] { value = variable.Value().toString(); });
        states[variable.Definition().Name()] = std::to_string(variable.Value().vt()) + " " + value +
                                               (variable.Available() ? " available" : "") +
                                               (variable.ToBeWritten() ? " marked" : "");
    }
    return states;
}

/// A verification only looks: the write commands it searches for the DD's checks set index
/// variables of the data set on their way, and nothing of that stays, nor marks the data set
/// changed.
TEST_F(DiagnosisTest, VerifyLeavesTheDataSetAsItWas) {
    for (const char* mode : {"0", "1", "2"}) {
        SCOPED_TRACE(mode);
        const platform::registry::ScopedRegistry settings(
            withSettings(std::string("\"VerifyMode\"=dword:0000000") + mode +
                         "\r\n\"ShowInvalidVariables\"=dword:00000001\r\n"));
        frame->createInstance(kTag);
        const auto object = business(frame->dtm(kTag));
        object->WriteUserInformation();
        const auto db = object->OfflineComponentsObject()->DDWorkerDB();
        const auto changed = std::dynamic_pointer_cast<lib::IDataBaseExtension>(db);
        ASSERT_TRUE(changed);
        changed->SetIsDirty(false);
        const auto before = variableStates(*db);
        EXPECT_TRUE(diagnosis(kTag).Verify());
        std::vector<std::string> differing;
        for (const auto& [name, state] : variableStates(*db))
            if (before.at(name) != state)
                differing.push_back(name + ": " + before.at(name) + " -> " + state);
        EXPECT_THAT(differing, testing::IsEmpty());
        EXPECT_FALSE(changed->IsDirty());
        frame->releaseInstance(kTag);
    }
}

/// A change the data set marks that no write can send is refused: the scaled range, which the DD
/// holds invalid while scaling is off, goes out only with a change whose write command carries
/// it, such as scaling turned off after the range was set.
TEST_F(VerifyTest, AChangeNoWriteCanSendIsRefusedUnlessAnotherChangeCarriesIt) {
    const platform::registry::ScopedRegistry settings(withSettings(
        "\"VerifyMode\"=dword:00000001\r\n\"ShowInvalidVariables\"=dword:00000001\r\n"));
    frame->createInstance(kTag);
    const auto db = business(frame->dtm(kTag))->OfflineComponentsObject()->DDWorkerDB();
    const auto mark = [&](const char* name) {
        db->SetVariableToBeWritten(DDObjectRef(name, DDObjectKind::Variable), true);
    };
    // Scaling is off as the device gave it: a write sends the range with nothing that uses it.
    const auto give = [&](const char* name, platform::hart::ValueGiver giver) {
        auto entry = db->ReadObject(DDObjectRef(name, DDObjectKind::Variable));
        ASSERT_TRUE(entry);
        entry->MakeVariable().SetGiver(giver);
        db->WriteObject(*entry);
    };
    for (const char* name : {"scaling_mode", "scaled_unit", "scaled_lower"})
        give(name, platform::hart::ValueGiver::Device);
    write(kTag, "scaled_upper", Variant(50.0f));
    mark("scaled_upper");
    frame->log().clear();
    EXPECT_FALSE(diagnosis(kTag).Verify());
    EXPECT_THAT(errorMessages(),
                testing::ElementsAre("VARIABLE scaled_upper: the change cannot be written: it is "
                                     "not valid with the other values of the data set",
                                     invalid("scaled_upper")));

    mark("scaling_mode");
    frame->log().clear();
    EXPECT_TRUE(diagnosis(kTag).Verify());
    EXPECT_TRUE(errorMessages().empty());

    // A new instance's scaling mode is nobody's: a write sends the device's, with which the DD
    // may use the range. The write decides, not the verification.
    db->SetVariableToBeWritten(DDObjectRef("scaling_mode", DDObjectKind::Variable), false);
    give("scaling_mode", platform::hart::ValueGiver::Nobody);
    EXPECT_TRUE(diagnosis(kTag).Verify());
    EXPECT_TRUE(errorMessages().empty());
}

TEST_F(DiagnosisTest, ANewDataSetVerifiesAndUnavailableValuesAreNeverInvalid) {
    const platform::registry::ScopedRegistry settings(
        withSettings("\"ShowInvalidVariables\"=dword:00000001\r\n"));
    frame->createInstance(kTag);
    EXPECT_TRUE(diagnosis(kTag).Verify());
    write(kTag, "pv_damping", Variant(50.0));
    business(frame->dtm(kTag))
        ->OfflineComponentsObject()
        ->DDWorkerDB()
        ->SetVariableAvailable(DDObjectRef("pv_damping", DDObjectKind::Variable), false);
    EXPECT_TRUE(diagnosis(kTag).Verify());
    EXPECT_TRUE(errorMessages().empty());
}

} // namespace
} // namespace dtmtest
