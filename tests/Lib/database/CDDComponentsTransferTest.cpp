// The synchronous upload, download and write of changes of a component set built from the
// library's own parts on the sample DD, whose command channel talks to the simulated device
// through the frame's HART channel.
#include "Lib/database/CDDComponents.h"

#include "Lib/jobs/CDDDTMGUI.h"
#include "tests/support/RecordingBuiltinLib.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleOnlineSet.h"
#include "tests/support/ScopedClassRegistration.h"

#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDKernel.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace std::chrono_literals;
using namespace platform::hart;
using platform::com::Variant;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kBuiltinClass = "TransferTest.Builtins";

DDObjectRef var(const std::string& name) {
    return {name, DDObjectKind::Variable};
}
DDObjectRef menu(const std::string& name) {
    return {name, DDObjectKind::Menu};
}

/// A control on the GUI bridge that keeps the values the progress items showed, in order.
/// The kernel shows a variable several times for one write (also with its old value before it
/// stores the new one), so each value is kept once: from the value held when `start` is called
/// on, a value is kept when it differs from the one kept before.
class ProgressRecorder : public testsupport::RecordingGuiBridge {
public:
    std::vector<double> values;
    std::vector<std::string> titles;
    /// Asked at every progress value shown: are the views frozen and the UI locked?
    std::function<bool()> viewsHeld;
    bool progressWhileViewsFree = false;

    void start(double value, std::string title) {
        m_value = value;
        m_title = std::move(title);
        values.clear();
        titles.clear();
    }
    void ShowObject(const WorkerDBEntry& object) override {
        RecordingGuiBridge::ShowObject(object);
        if (object.ObjectDefinition().Kind() != DDObjectKind::Variable)
            return;
        const auto& name = object.ObjectDefinition().Name();
        const auto& value = object.MakeVariable().Value();
        if (name == "__TSY__ProgressValue" && value.toDouble() != m_value) {
            m_value = value.toDouble();
            values.push_back(m_value);
            if (m_value > 0 && viewsHeld && !viewsHeld())
                progressWhileViewsFree = true;
        } else if (name == "__TSY__ProgressTitle" && value.toString() != m_title) {
            m_title = value.toString();
            titles.push_back(m_title);
        }
    }

private:
    double m_value = 0;
    std::string m_title;
};

class CDDComponentsTransfer : public testsupport::SampleOnlineSetTest {
protected:
    CDDComponentsTransfer() {
        set->SetDDBuitlinLibName(kBuiltinClass);
        // A user who may change the device (at level 0 every menu item is read-only).
        workerDB()->WriteValue(var("__TSY__FDTUserLevel"), Variant(3));
        gui()->SetMessageControl(messages);
        gui()->RegisterCtrl(progress);
        progress->viewsHeld = [this] { return gui()->LockUpdate() && gui()->IsUILocked(); };
        EXPECT_TRUE(connect());
        startRecording();
    }
    ~CDDComponentsTransfer() override {
        if (const auto bridge = gui())
            bridge->UnregisterCtrl(nullptr);
    }

    /// A text variable's value without the blanks that pad it to its size.
    std::string text(const std::string& name) const {
        auto value = stored(name).Value().toString();
        value.erase(value.find_last_not_of(' ') + 1);
        return value;
    }
    void startRecording() {
        progress->start(stored("__TSY__ProgressValue").Value().toDouble(),
                        stored("__TSY__ProgressTitle").Value().toString());
    }
    /// Uploads the device's configuration and forgets what that sent.
    void uploadFirst() {
        set->Upload(std::nullopt);
        frame.device().clearLog();
        startRecording();
    }
    std::size_t sent(int command) {
        const auto commands = commandsSent();
        return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
    }
    /// The views are live again and the progress items are back at rest.
    void expectTransferEnded() const {
        EXPECT_FALSE(gui()->LockUpdate());
        EXPECT_FALSE(gui()->IsUILocked());
        EXPECT_EQ(stored("__TSY__ProgressValue").Value().toDouble(), -1.0);
        EXPECT_EQ(stored("__TSY__ProgressTitle").Value().toString(), "");
    }

    std::shared_ptr<testsupport::RecordingBuiltinLib::Script> script =
        std::make_shared<testsupport::RecordingBuiltinLib::Script>();
    testsupport::ScopedClassRegistration builtins{
        kBuiltinClass, [this] {
            return platform::com::ObjectPtr(
                std::make_shared<testsupport::RecordingBuiltinLib>(script));
        }};
    std::shared_ptr<testsupport::RecordingGuiBridge> messages =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<ProgressRecorder> progress = std::make_shared<ProgressRecorder>();
};

bool hookRan(const testsupport::RecordingBuiltinLib::Script& script, const std::string& hook) {
    return std::any_of(script.calls.begin(), script.calls.end(),
                       [&](const std::string& call) { return call.find(hook) != call.npos; });
}

TEST_F(CDDComponentsTransfer, UploadReadsTheUploadMenuFromTheDeviceWithItsProgress) {
    auto& device = frame.device().state();
    device.message = "UPLOADED MESSAGE";
    device.upperRangeValue = 750.0;
    device.damping = 2.5f;

    set->Upload(std::nullopt);

    EXPECT_EQ(text("message"), "UPLOADED MESSAGE");
    EXPECT_EQ(stored("upper_range_value").Value().toDouble(), 750.0);
    EXPECT_FLOAT_EQ(static_cast<float>(stored("pv_damping").Value().toDouble()), 2.5f);
    EXPECT_TRUE(stored("tag").Available());
    // The DD names its menu with the control that shows it: the name alone is the menu read,
    // so variables outside it stay unread.
    EXPECT_FALSE(stored("sv_upper_sensor_limit").Available());
    EXPECT_TRUE(workerDB()->IsSynchronized());
    EXPECT_TRUE(hookRan(*script, "__TSY__pre_upload"));
    EXPECT_TRUE(hookRan(*script, "__TSY__post_upload"));

    // Every progress value is (available items + 1) x 100 / (items + 1): on the first pass each
    // read finds the items before it available, so the values climb in steps of 100/(n+1)
    // (by more than one where items were already read along with others).
    const auto upload = workerDB()->ReadObject(menu("upload_variables"))->MakeMenu();
    const double step = 100.0 / (upload.Items().Count() + 1);
    ASSERT_GE(progress->values.size(), 3u);
    EXPECT_GE(progress->values.front(), step);
    for (std::size_t i = 0; i + 1 < progress->values.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(progress->values[i], progress->values[i - 1]);
        }
        SCOPED_TRACE(i);
        const double units = progress->values[i] / step;
        EXPECT_NEAR(units, std::round(units), 1e-9);
        EXPECT_LE(progress->values[i], 100.0);
    }
    EXPECT_EQ(progress->values.back(), -1.0);
    ASSERT_FALSE(progress->titles.empty());
    EXPECT_THAT(progress->titles.front(), ::testing::StartsWith("Load from Device|de|"));
    EXPECT_EQ(progress->titles.back(), "");
    EXPECT_FALSE(progress->progressWhileViewsFree);
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, UploadReadsAVariableAgainThoughItWasAvailable) {
    set->Upload(std::nullopt);
    frame.device().state().descriptor = "CHANGED";
    frame.device().clearLog();

    set->Upload(std::nullopt);

    EXPECT_GE(sent(13), 1u); // tag, descriptor, date
    EXPECT_EQ(text("descriptor"), "CHANGED");
}

TEST_F(CDDComponentsTransfer, UploadOfAMenuTheSetDoesNotHoldReadsEveryStaticDeviceVariable) {
    // Not in the upload menu, but readable, static and not local.
    ASSERT_FALSE(stored("sv_upper_sensor_limit").Available());

    set->Upload(menu("no_such_menu"));

    EXPECT_TRUE(stored("sv_upper_sensor_limit").Available());
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, FailedUploadLeavesNeitherFrozenViewsNorALockNorProgress) {
    // Without a builtin library the DD's hooks cannot run: the upload ends with that error.
    set->SetDDBuitlinLibName("TransferTest.NoSuchBuiltins");

    EXPECT_THROW(set->Upload(std::nullopt), platform::com::ComError);

    expectTransferEnded();
    // It failed before its first read: the progress never left its resting value -1.
    EXPECT_TRUE(progress->values.empty());
}

TEST_F(CDDComponentsTransfer, DownloadWritesTheMenusWritableItemsAndTheDeviceHoldsThem) {
    uploadFirst();
    const auto db = workerDB();
    db->WriteValue(var("message"), Variant(std::string("DOWNLOADED")));
    db->WriteValue(var("pv_damping"), Variant(3.0f));
    db->WriteValue(var("final_assembly_number"), Variant(424242));

    set->Download(menu("download_variables"));

    auto& device = frame.device().state();
    EXPECT_EQ(device.message.substr(0, 10), "DOWNLOADED");
    EXPECT_FLOAT_EQ(device.damping, 3.0f);
    EXPECT_EQ(device.finalAssemblyNumber, 424242u);
    for (const char* name : {"message", "pv_damping", "final_assembly_number", "tag"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(stored(name).ToBeWritten());
    }
    // Every writable item is written, also those that did not change.
    EXPECT_EQ(sent(18), 1u); // tag, descriptor, date
    EXPECT_EQ(sent(44), 1u); // pressure unit
    EXPECT_TRUE(hookRan(*script, "__TSY__pre_download"));
    EXPECT_TRUE(hookRan(*script, "__TSY__post_download"));
    // The writing keeps the download's title.
    ASSERT_EQ(progress->titles.size(), 2u);
    EXPECT_THAT(progress->titles.front(), ::testing::StartsWith("Save to Device|de|"));
    EXPECT_EQ(progress->titles.back(), "");
    ASSERT_GE(progress->values.size(), 2u);
    EXPECT_EQ(progress->values.back(), -1.0);
    EXPECT_FALSE(progress->progressWhileViewsFree);
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, DownloadMarksNoReadOnlyItem) {
    uploadFirst();
    // Every answer is garbled: the first write fails and ends the writing, so the marks stay
    // to be looked at.
    frame.device().commError(0x10, devices::sim::SimHartDevice::kForever);

    set->Download(menu("download_variables"));

    EXPECT_TRUE(stored("message").ToBeWritten());
    EXPECT_TRUE(stored("pv_damping").ToBeWritten());
    EXPECT_FALSE(stored("device_id").ToBeWritten());         // read-only item
    EXPECT_FALSE(stored("transfer_function").ToBeWritten()); // read-only item
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, DownloadOfAMenuTheSetDoesNotHoldDoesNothing) {
    set->Download(menu("no_such_menu"));
    EXPECT_TRUE(frame.device().requestLog().empty());
    EXPECT_TRUE(progress->titles.empty());
}

TEST_F(CDDComponentsTransfer, WriteChangesWritesAVariableOnlyAfterTheOnesItDependsOn) {
    // Of two marked variables, the one earlier in the database waits for the later one.
    uploadFirst();
    const auto db = workerDB();
    std::int32_t messagePosition = 0;
    std::int32_t dampingPosition = 0;
    for (std::int32_t i = 1; i <= db->Count(); ++i) {
        const std::string name = db->Object(i).ObjectDefinition().Name();
        if (name == "message")
            messagePosition = i;
        else if (name == "pv_damping")
            dampingPosition = i;
    }
    ASSERT_TRUE(messagePosition && dampingPosition);
    const auto first = messagePosition < dampingPosition ? var("message") : var("pv_damping");
    const auto second = messagePosition < dampingPosition ? var("pv_damping") : var("message");
    const int firstCommand = first.Name() == "message" ? 17 : 34;
    const int secondCommand = first.Name() == "message" ? 34 : 17;
    db->WriteValue(var("message"), Variant(std::string("ORDERED")));
    db->WriteValue(var("pv_damping"), Variant(1.5f));
    // A relation run after the write of `second` makes `first` depend on it.
    db->SetRefresh(first, second);

    set->WriteChanges();

    EXPECT_THAT(commandsSent(), ElementsAre(secondCommand, firstCommand));
    EXPECT_EQ(frame.device().state().message.substr(0, 7), "ORDERED");
    EXPECT_FLOAT_EQ(frame.device().state().damping, 1.5f);
    ASSERT_FALSE(progress->titles.empty());
    EXPECT_THAT(progress->titles.front(), ::testing::StartsWith("Write Changes to Device|de|"));
    ASSERT_GE(progress->values.size(), 2u);
    EXPECT_GT(progress->values.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(progress->values.begin(), progress->values.end() - 1));
    EXPECT_LE(*(progress->values.end() - 2), 100.0);
    EXPECT_EQ(progress->values.back(), -1.0);
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, VariablesWaitingForEachOtherAreNeverWritten) {
    uploadFirst();
    const auto db = workerDB();
    // Each relation runs after a write of the variable it watches.
    db->WriteValue(var("pv_damping"), Variant(1.5f));
    db->SetRefresh(var("message"), var("pv_damping"));
    db->WriteValue(var("message"), Variant(std::string("NEVER")));
    db->SetRefresh(var("pv_damping"), var("message"));

    set->WriteChanges();

    EXPECT_TRUE(frame.device().requestLog().empty());
    EXPECT_TRUE(stored("message").ToBeWritten());
    EXPECT_TRUE(stored("pv_damping").ToBeWritten());
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, WriteChangesWithNothingMarkedOnlyResetsTheProgress) {
    uploadFirst(); // which clears every mark
    set->WriteChanges();

    EXPECT_TRUE(frame.device().requestLog().empty());
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, FailedWriteEndsThePassAndKeepsTheOtherMarks) {
    uploadFirst();
    const auto db = workerDB();
    db->WriteValue(var("message"), Variant(std::string("LOST")));
    db->WriteValue(var("pv_damping"), Variant(1.5f));
    // Every answer is garbled (a framing error).
    frame.device().commError(0x10, devices::sim::SimHartDevice::kForever);

    set->WriteChanges();

    // Only the first variable was tried (and read back); the other one keeps its mark.
    const bool messageFirst = commandsSent().front() == 17;
    EXPECT_EQ(sent(messageFirst ? 34 : 17), 0u);
    EXPECT_TRUE(stored(messageFirst ? "pv_damping" : "message").ToBeWritten());
    EXPECT_NE(frame.device().state().message.substr(0, 4), "LOST");
    EXPECT_NE(frame.device().state().damping, 1.5f);
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, UnansweredWriteIsAFailureThatEndsThePass) {
    uploadFirst();
    const auto db = workerDB();
    db->WriteValue(var("message"), Variant(std::string("UNHEARD")));
    db->WriteValue(var("pv_damping"), Variant(1.5f));
    frame.device().silent();

    set->WriteChanges();

    // The first write timed out on every attempt; nothing took that for a success, so the
    // other variable was not written and keeps its mark.
    const bool messageFirst = commandsSent().front() == 17;
    EXPECT_EQ(sent(messageFirst ? 34 : 17), 0u);
    EXPECT_TRUE(stored(messageFirst ? "pv_damping" : "message").ToBeWritten());
    EXPECT_NE(set->HARTComm()->LastResult(), 0);
    EXPECT_NE(frame.device().state().message.substr(0, 7), "UNHEARD");
    EXPECT_NE(frame.device().state().damping, 1.5f);
    expectTransferEnded();
}

TEST_F(CDDComponentsTransfer, HostItemsWrittenBeforeTheirFirstUseAreNeverWrittenToTheDevice) {
    // A fresh set: no attribute of the host items has been computed yet.
    const auto db = workerDB();
    db->WriteValue(var("message"), Variant(std::string("FIRST")));

    set->WriteChanges();

    // Computing the variable's attributes reads others first; one write goes out.
    EXPECT_EQ(sent(17), 1u);
    EXPECT_EQ(commandsSent().back(), 17);
    // One variable to write: its write alone completes the progress.
    ASSERT_EQ(progress->values.size(), 2u);
    EXPECT_EQ(progress->values.front(), 100.0);
    expectTransferEnded();
    for (const char* name :
         {"__TSY__ProgressTitle", "__TSY__ProgressValue", "__TSY__LASTCOMMUNICATIONSTATUS"}) {
        SCOPED_TRACE(name);
        db->WriteValue(var(name), Variant(std::string("7")));
        EXPECT_FALSE(stored(name).ToBeWritten());
    }
}

TEST_F(CDDComponentsTransfer, TerminatedSetRefusesTheTransfers) {
    gui()->UnregisterCtrl(nullptr);
    set->PrepareTermination();
    EXPECT_THROW(set->Upload(std::nullopt), platform::com::ComError);
    EXPECT_THROW(set->Download(std::nullopt), platform::com::ComError);
    EXPECT_THROW(set->WriteChanges(), platform::com::ComError);
}

} // namespace
