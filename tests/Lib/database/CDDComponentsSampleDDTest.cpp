// A component set built from the library's own parts on the sample DD library, loaded by its
// class name like any outside DD; only the command channel is a double.
#include "Lib/database/CDDComponents.h"

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "tests/support/QuietChannel.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/VirtualTimeTest.h"

#include "platform/hart/KernelInformation.h"

#include <gmock/gmock.h>

namespace {

using namespace platform::hart;

// The fixture registers its double under this name and passes the same name to the set, which
// creates its channel from it.
constexpr const char* kChannelClass = "CompSetSampleTest.CommWrapper";

class CDDComponentsOnSampleDD : public testsupport::VirtualTimeTest {
protected:
    // Member initialisers run before this body, so the sample DD and the channel class are
    // registered by the time Initialize creates parts by name. The class names must be set before
    // Initialize, and the message control after it, because the bridge does not exist earlier.
    CDDComponentsOnSampleDD() {
        set->SetDataModelClass("SamplePT7.DDDataModel");
        set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        set->SetCommWrapperClass(kChannelClass);
        set->Initialize(true);
        gui()->SetMessageControl(messages);
    }
    // A test may already have released the set, hence the check. Otherwise termination is needed
    // here, since the parts refer back to the set.
    ~CDDComponentsOnSampleDD() override {
        if (set)
            set->PrepareTermination();
    }

    // The set hands out the interface, but the message control and the error handler are reached
    // through the library's own class.
    std::shared_ptr<lib::CDDDTMGUI> gui() const {
        return std::dynamic_pointer_cast<lib::CDDDTMGUI>(set->DDGUI());
    }

    testsupport::SampleDDRegistry registry;
    testsupport::ScopedClassRegistration channel{
        kChannelClass,
        [] { return platform::com::ObjectPtr(std::make_shared<testsupport::QuietChannel>()); }};
    std::shared_ptr<testsupport::RecordingGuiBridge> messages =
        std::make_shared<testsupport::RecordingGuiBridge>();
    // Declared last and therefore destroyed first, while the class registrations and the message
    // recorder still exist.
    std::shared_ptr<lib::CDDComponents> set = std::make_shared<lib::CDDComponents>();
};

TEST_F(CDDComponentsOnSampleDD, LoadsTheDDItsDefaultsAndItsOptimisationData) {
    const auto kernel = std::dynamic_pointer_cast<lib::CHARTKernel>(set->DDKernel());
    const auto workerDB = std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB());
    ASSERT_TRUE(kernel && workerDB && gui());
    EXPECT_TRUE(std::dynamic_pointer_cast<lib::clsSecureKernel>(set->DDKernelExtension()));
    EXPECT_EQ(set->KernelInformation()->Name(), "TPX-700");

    // The object reference is resolved against the loaded DD, so an entry proves that the data
    // model was really read. Its variable is not available yet, because building the set marks the
    // variables as unavailable.
    const auto entry = workerDB->ReadObject(DDObjectRef("pressure_value", DDObjectKind::Variable));
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->MakeVariable().Available());
    // Menu number 1 of the DD's own information serves as the upload and download menu.
    EXPECT_EQ(set->UpDownloadMenuName(), set->KernelInformation()->MenuName(1));
    EXPECT_TRUE(workerDB->StaticObjectsList()->contains("manufacturer_id"));
    EXPECT_EQ(kernel->ArrayCommands()->count(), 2);
    EXPECT_TRUE(messages->userMessages.empty());
}

// The guard stands between the caller and the kernel: an unknown item makes the kernel raise an
// error, which the guard turns into one message and an empty answer.
TEST_F(CDDComponentsOnSampleDD, KernelErrorThroughTheGuardBecomesOneEvaluationError) {
    const auto guard = set->DDKernelExtension();
    // Declared outside the macro so that the value can still be looked at after the call has been
    // checked for exceptions.
    std::optional<DDVariable> answer;
    EXPECT_NO_THROW(answer =
                        guard->GetVariable(DDObjectRef("no_such_item", DDObjectKind::Variable)));
    EXPECT_FALSE(answer);
    ASSERT_EQ(messages->userMessages.size(), 1u);
    EXPECT_EQ(messages->userMessages[0].title, "DD - Evaluation Error");
    EXPECT_THAT(messages->userMessages[0].prompt,
                ::testing::EndsWith("\r\nPlease report this Error!"));
    EXPECT_EQ(gui()->ErrorHandler(), nullptr);
}

TEST_F(CDDComponentsOnSampleDD, TerminationEndsEveryPartAndTheSet) {
    // Weak pointers are used because a shared one held by the test would itself keep the part
    // alive and hide a leak.
    const std::weak_ptr<IDDKernel> kernel = set->DDKernel();
    const std::weak_ptr<IDDKernel> guard = set->DDKernelExtension();
    const std::weak_ptr<IDDWorkerDB> workerDB = set->DDWorkerDB();
    const std::weak_ptr<IDDDTMGUI> bridge = set->DDGUI();
    const std::weak_ptr<IDDCommWrapper> channel = set->HARTComm();
    gui()->SetMessageControl(nullptr);
    set->PrepareTermination();
    // The second call must do no harm; the fixture's destructor relies on that too when a test
    // ends the set itself.
    set->PrepareTermination();
    EXPECT_TRUE(kernel.expired());
    EXPECT_TRUE(guard.expired());
    EXPECT_TRUE(workerDB.expired());
    EXPECT_TRUE(bridge.expired());
    EXPECT_TRUE(channel.expired());
    const std::weak_ptr<lib::CDDComponents> ended = set;
    // This drops the test's own reference. If a part still held the set, the weak pointer would
    // not expire.
    set.reset();
    EXPECT_TRUE(ended.expired());
}

} // namespace
