/*
 * Checks an error handler that answers 1 to each report it is given here and holds two separate
 * flags: one that an object error can set, and one that changes only through its setter.
 */
#include "Lib/kernel/CEmptyErrorHandler.h"

#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDTransactionDef.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using lib::CEmptyErrorHandler;

TEST(CEmptyErrorHandler, HandlesEveryErrorAndNotesCriticalObjectErrors) {
    CEmptyErrorHandler handler;
    const platform::hart::WorkerDBEntry entry;
    const struct {
        std::int32_t itemIndex;
        bool criticalAfter;
    } steps[] = {{3, false}, {0, false}, {-1, true}, {3, true}};
    // All steps share one handler, so their order matters: index 0 leaves the flag clear, -1 sets
    // it, and the final 3 shows that a later ordinary error does not clear it again.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.itemIndex);
        EXPECT_EQ(handler.ObjectError(entry, step.itemIndex), 1);
        EXPECT_EQ(handler.CriticalErrors(), step.criticalAfter);
    }
    EXPECT_FALSE(handler.RaiseCriticalErrors()) << "only the kernel sets it";
}

TEST(CEmptyErrorHandler, ResponseCodeAndEvaluationErrorsChangeNothing) {
    CEmptyErrorHandler handler;
    handler.SetRaiseCriticalErrors(true);
    const platform::hart::StatusByteArray status{0x20, 0x40, 0x00};
    const platform::hart::DDTransactionDef transaction;
    EXPECT_EQ(handler.ResponseCodeError(status, transaction), 1);
    EXPECT_EQ(handler.EvaluationError("division by zero"), 1);
    EXPECT_EQ(handler.EvaluationError(""), 1);
    EXPECT_FALSE(handler.CriticalErrors());
    EXPECT_TRUE(handler.RaiseCriticalErrors());
}

} // namespace
