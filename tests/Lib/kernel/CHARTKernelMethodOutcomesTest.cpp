// How a DD method's run ended, asked of the kernel as a value: runs of the sample DD's methods
// whose questions the user answers, and edits the user declines at the question before them.
#include "Lib/kernel/CHARTKernel.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/MethodOutcomes.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/Lib/kernel/KernelFixture.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/ScriptedGuiBridge.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kerneltest::itemEntry;
using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

/// The texts of the messages the user saw, in order.
std::vector<std::string> prompts(const testsupport::RecordingGuiBridge& user) {
    std::vector<std::string> shown;
    for (const auto& message : user.userMessages)
        shown.push_back(message.prompt);
    return shown;
}

constexpr std::int32_t kOk = lib::kMessageAnswerOk;
constexpr std::int32_t kCancel = lib::kMessageAnswerCancelled;
const std::string kLoopManual = "Loop should be removed from automatic control";
const std::string kLoopAuto = "Loop may be returned to automatic control";

/// The sample DD's offline set of the library's own parts, its messages answered by a script.
class MethodOutcomesTest : public testsupport::VirtualTimeTest {
protected:
    MethodOutcomesTest() {
        // The user sees the messages and holds the values a view would hold.
        const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(set->DDGUI());
        bridge->SetMessageControl(user);
        bridge->SetActiveControl(user);
        bridge->SetLanguageID("en");
        // An unlocked data set and a user with a level: items are editable.
        set->DDWorkerDB()->WriteValue(var("__TSY__DATASETLOCKSTATE"),
                                      Variant(std::int16_t{lib::kDataSetUnlocked}));
        set->DDWorkerDB()->WriteValue(var("__TSY__FDTUserLevel"), Variant(std::int32_t{2}));
    }
    ~MethodOutcomesTest() override { set->PrepareTermination(); }

    static DDObjectRef var(const std::string& name) { return {name, DDObjectKind::Variable}; }
    /// The guarded kernel, as the views and the jobs reach it.
    lib::MethodOutcomes& outcomes() const {
        return dynamic_cast<lib::MethodOutcomes&>(*set->DDKernelExtension());
    }
    platform::hart::DDVariable stored(const std::string& name) const {
        return set->DDWorkerDB()->ReadObject(var(name))->MakeVariable();
    }

    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CDDComponents> set = testsupport::makeSampleOfflineSet();
    std::shared_ptr<testsupport::ScriptedGuiBridge> user =
        std::make_shared<testsupport::ScriptedGuiBridge>();
};

TEST_F(MethodOutcomesTest, ARunAnswersTheAbortThatEndedItAndNoneWhenItWentThrough) {
    const struct {
        const char* method;
        std::deque<testsupport::ScriptedGuiBridge::Reply> answers;
        std::optional<lib::MethodAbort> outcome;
    } rows[] = {
        {"warn_loop_manual", {{kOk, {}}}, std::nullopt},
        {"warn_loop_manual",
         {{kCancel, {}}},
         lib::MethodAbort{"warn_loop_manual", kLoopManual, true}},
        // Cancelled at its choice, the loop test ends aborted; its abort method, which runs
        // after it and ends aborted on its own (the offline set reaches no device), is another
        // run and does not stand for it.
        {"loop_test",
         {{kOk, {}}, {kCancel, {}}},
         lib::MethodAbort{"loop_test", "Choose the analog output level", true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method);
        user->replies = row.answers;
        WorkerDBEntry context;
        const auto outcome = outcomes().RunMethod({row.method, DDObjectKind::Method}, context);
        ASSERT_EQ(outcome.has_value(), row.outcome.has_value());
        if (!outcome)
            continue;
        EXPECT_EQ(outcome->method, row.outcome->method);
        EXPECT_EQ(outcome->message, row.outcome->message);
        EXPECT_EQ(outcome->cancelledByUser, row.outcome->cancelledByUser);
    }
    // No run is left open to take a later run's outcome.
    EXPECT_EQ(set->CurrentMethodRun(), 0U);
}

/// Cancel at the question before an edit (of a menu's variable, or of an edit display) declines
/// the edit: leaving the item stores nothing and asks no question after it; the next entering
/// asks again, and answered OK, the edit goes through.
TEST_F(MethodOutcomesTest, AnEditDeclinedAtItsQuestionStoresNothingAndIsAskedAgain) {
    const auto kernel = set->DDKernelExtension();
    const struct {
        const char* menu;
        const char* item;
        const char* questionAfter; // the post-edit action's question, when there is one
    } rows[] = {{"signal_condition_menu", "upper_range_value", ""},
                {"basic_setup_menu", "range_edit_display", "Loop may be returned"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        const auto menu = kernel->StartMenu({row.menu, DDObjectKind::Menu});
        ASSERT_TRUE(menu);
        user->userMessages.clear();
        const double before = stored("upper_range_value").Value().toDouble();
        const bool pendingBefore = stored("upper_range_value").ToBeWritten();
        user->objectValues["upper_range_value"] = Variant(900.0f);

        user->replies = {{kCancel, {}}};
        WorkerDBEntry entry = itemEntry(*menu, row.item);
        kernel->ExecuteMenu(*menu, entry, /*IsEntered=*/true);
        const auto declined = outcomes().DeclinedEdit(entry.ObjectDefinition());
        ASSERT_TRUE(declined);
        EXPECT_TRUE(declined->cancelledByUser);
        EXPECT_EQ(declined->message, kLoopManual);
        kernel->ExecuteMenu(*menu, entry, /*IsEntered=*/false);
        EXPECT_THAT(prompts(*user), testing::ElementsAre(kLoopManual)) << "nothing after it";
        EXPECT_DOUBLE_EQ(stored("upper_range_value").Value().toDouble(), before);
        EXPECT_EQ(stored("upper_range_value").ToBeWritten(), pendingBefore);

        entry = itemEntry(*menu, row.item);
        kernel->ExecuteMenu(*menu, entry, /*IsEntered=*/true);
        EXPECT_FALSE(outcomes().DeclinedEdit(entry.ObjectDefinition()));
        ASSERT_EQ(user->userMessages.size(), 2U) << "asked again";
        kernel->ExecuteMenu(*menu, entry, /*IsEntered=*/false);
        if (*row.questionAfter)
            EXPECT_THAT(prompts(*user).back(), testing::StartsWith(row.questionAfter));
        else
            EXPECT_NEAR(stored("upper_range_value").Value().toDouble(), 900.0, 1e-3);
    }
}

} // namespace
