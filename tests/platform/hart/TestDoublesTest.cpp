/*
 * Tests the test doubles themselves, so that a failure elsewhere can be traced to the code under
 * test. The stubs are created and called directly, and the sampled calls have to raise E_NOTIMPL.
 * The recording bridge is checked in both directions: it supplies a prepared answer to a message
 * and keeps what it was given for later inspection.
 */
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/RecordingExternalTracer.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubBuiltinLib.h"
#include "tests/support/StubCommWrapper.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubDataModel.h"
#include "tests/support/StubKernel.h"
#include "tests/support/StubWorkerDB.h"

#include <gtest/gtest.h>

namespace {

using platform::com::E_NOTIMPL;
using platform::com::Variant;
using namespace platform::hart;
using testsupport::throwsComError;

TEST(StubBases, EveryStubIsCompleteAndRaisesNotImplemented) {
    const DDObjectRef pv("PV", DDObjectKind::Variable);
    // Creating the stubs is already a check: a pure virtual method left without an implementation
    // would make its class abstract, and this would not compile.
    auto kernel = std::make_shared<testsupport::StubKernel>();
    auto db = std::make_shared<testsupport::StubWorkerDB>();
    auto set = std::make_shared<testsupport::StubComponents>();
    auto channel = std::make_shared<testsupport::StubCommWrapper>();
    auto model = std::make_shared<testsupport::StubDataModel>();
    auto builtins = std::make_shared<testsupport::StubBuiltinLib>();

    EXPECT_THAT([&] { kernel->GetVariable(pv); }, throwsComError(E_NOTIMPL));
    EXPECT_THAT([&] { kernel->AsyncStartMenu(pv); }, throwsComError(E_NOTIMPL));
    EXPECT_THAT([&] { db->ReadObject(pv); }, throwsComError(E_NOTIMPL));
    EXPECT_THAT([&] { set->DDWorkerDB(); }, throwsComError(E_NOTIMPL));
    EXPECT_THAT([&] { channel->LastResult(); }, throwsComError(E_NOTIMPL));
    EXPECT_THAT([&] { model->GetCompilerAttrs(); }, throwsComError(E_NOTIMPL));
    EXPECT_THAT([&] { builtins->Func1(4010, Variant()); }, throwsComError(E_NOTIMPL));
}

TEST(RecordingGuiBridge, AnswersMessagesAndKeepsTheSignalledTransaction) {
    testsupport::RecordingGuiBridge bridge;
    // Has to be set before the message is shown, because ShowUserMessage writes this value into
    // the input variable.
    bridge.enteredValue = Variant(42);
    auto input = std::make_shared<DDVariable>(testsupport::DDVariableBuilder("input").build());

    std::int32_t displayId = 0;
    // displayId is passed in as 0 and comes back as 1, while the result 0 is separate from it. The
    // input variable is recorded by its name.
    EXPECT_EQ(bridge.ShowUserMessage(displayId, 80, "Title", "Prompt", "", -1, input), 0);
    EXPECT_EQ(displayId, 1);
    EXPECT_EQ(input->Value(), Variant(42));
    ASSERT_EQ(bridge.userMessages.size(), 1u);
    EXPECT_EQ(bridge.userMessages[0].inputVariable, "input");

    const auto trans = std::make_shared<DDTransactionDef>();
    // The first signal carries a transaction inside a Variant, and the bridge has to keep that
    // same object. The second carries an empty Variant, which must be recorded as a null
    // transaction and still count as a signal.
    bridge.LifeSignal(3, Variant(trans));
    bridge.LifeSignal(1, Variant());
    ASSERT_EQ(bridge.lifeSignals.size(), 2u);
    EXPECT_EQ(bridge.lifeSignals[0].transaction, trans);
    EXPECT_EQ(bridge.lifeSignals[1].transaction, nullptr);
}

} // namespace
