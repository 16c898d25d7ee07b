// The command channel of the sample DD's online set, built from the library's own parts, against
// the simulated device: the bus the frame is asked for, the number of sends of a command, and
// what a transaction without a reply reports.
#include "Lib/comm/CDDCommWrapper.h"

#include "Lib/kernel/modFDTDataModel.h"
#include "frame/HartChannel.h"
#include "platform/fdt/ProtocolIds.h"
#include "tests/support/SampleOnlineSet.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace {

using platform::com::Variant;
using testsupport::SampleOnlineSetTest;

class CDDCommWrapperOnlineSet : public SampleOnlineSetTest {
protected:
    /// The protocol ids of the ConnectRequests the frame received, in order.
    std::vector<std::string> connectProtocols() {
        std::vector<std::string> ids;
        for (const auto& call : frame.channel().calls())
            if (call.kind == frame::HartChannel::Kind::Connect)
                ids.push_back(call.protocolId);
        return ids;
    }
};

TEST_F(CDDCommWrapperOnlineSet, FrameIsAskedForTheBusOfTheDataSet) {
    const struct {
        std::optional<std::int16_t> category; ///< "__TSY__BUSCATEGORY"; none: as the set starts
        std::string_view protocolId;
    } cases[] = {
        {std::nullopt, platform::fdt::kProtocolIdHart},
        {2, platform::fdt::kProtocolIdProfibus},
        {3, platform::fdt::kProtocolIdIpc},
        // The one identifier with a lower-case group travels exactly as spelt.
        {5, platform::fdt::kProtocolIdP2p},
        {7, platform::fdt::kProtocolIdCdi},
        // No entry of the enumeration: the HART bus, as for a variable that cannot be read.
        {9, platform::fdt::kProtocolIdHart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category.value_or(-1));
        if (c.category)
            workerDB()->WriteValue(variableRef("__TSY__BUSCATEGORY"), Variant(*c.category));
        const auto before = connectProtocols().size();
        channel()->Connect();
        runFor(std::chrono::seconds(1));
        const auto ids = connectProtocols();
        ASSERT_EQ(ids.size(), before + 1);
        EXPECT_EQ(ids.back(), c.protocolId);
        // Whatever the frame made of it, the next row starts disconnected.
        channel()->DisConnect();
        runFor(std::chrono::seconds(1));
    }
}

TEST_F(CDDCommWrapperOnlineSet, BusyCommandIsSentAsOftenAsTheDataSetSays) {
    const struct {
        std::optional<std::int16_t> retries; ///< written into "__TSY__RETRYNO" as a DD method does
        int sends;
    } cases[] = {{std::nullopt, 5}, {0, 1}, {1, 1}, {3, 3}, {5, 5}};
    ASSERT_TRUE(connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retries.value_or(-1));
        if (c.retries)
            workerDB()->WriteValue(variableRef("__TSY__RETRYNO"), Variant(*c.retries));
        workerDB()->SetVariableAvailable(variableRef("message"), false);
        device().clearLog();
        device().busy(100, {12});
        kernel()->ReadVariable(variableRef("message"));
        EXPECT_EQ(device().requestCount(12), c.sends);
        device().clearScript();
    }
}

TEST_F(CDDCommWrapperOnlineSet, HostVariablesHoldTheirDefaultsAndTakeEveryWrite) {
    // A value the data set holds compares equal to 0 and "" only when it is one: a variable that
    // started Empty would drop those writes as "unchanged".
    for (const auto name : lib::modFDTDataModel::HostVariableNames()) {
        const std::string variable(name);
        SCOPED_TRACE(variable);
        const auto computed = kernel()->GetVariable(variableRef(variable));
        ASSERT_TRUE(computed);
        const auto initial = stored(variable).Value();
        const auto& fallback = computed->DefaultValue();
        EXPECT_EQ(initial.isEmpty(), fallback.isEmpty());
        if (fallback.isEmpty())
            continue;
        const Variant zero = fallback.isText() ? Variant(std::string()) : Variant(std::int16_t{0});
        workerDB()->WriteValue(variableRef(variable), zero);
        const auto written = stored(variable).Value();
        EXPECT_FALSE(written.isEmpty());
        EXPECT_TRUE(platform::com::compareVariants(written, zero) == 0);
    }
}

/// What the device answered just before it fell silent.
struct EarlierReply {
    const char* name;
    std::function<void(devices::sim::SimHartDevice&)> script; ///< for command 12
    std::int32_t errorCode; ///< of "message", the variable command 12 reads
};

void PrintTo(const EarlierReply& reply, std::ostream* out) {
    *out << reply.name;
}

class SilentAfterReply : public SampleOnlineSetTest,
                         public ::testing::WithParamInterface<EarlierReply> {};

TEST_P(SilentAfterReply, TransactionWithoutReplyIsReportedAsNoCommunication) {
    ASSERT_TRUE(connect());
    GetParam().script(device());
    workerDB()->SetVariableAvailable(variableRef("message"), false);
    kernel()->ReadVariable(variableRef("message"));
    EXPECT_EQ(stored("message").ErrorCode(), GetParam().errorCode);

    // From here on the device does not answer: nothing that came before counts.
    device().silent();
    workerDB()->SetVariableAvailable(variableRef("final_assembly_number"), false);
    kernel()->ReadVariable(variableRef("final_assembly_number"));

    const auto unanswered = stored("final_assembly_number");
    EXPECT_EQ(unanswered.ErrorCode(), 128);
    EXPECT_THAT(unanswered.ErrorText(),
                testing::StartsWith("impossible to communicate with device"));
    EXPECT_EQ(stored("__TSY__LastCommunicationError").Value().toString(), unanswered.ErrorText());
    EXPECT_GT(device().requestCount(16), 0);
}

INSTANTIATE_TEST_SUITE_P(
    CDDCommWrapperOnlineSet, SilentAfterReply,
    ::testing::Values(
        EarlierReply{"Success", [](auto&) {}, 0},
        EarlierReply{"UndefinedResponseCode", [](auto& d) { d.forceCode(12, 16); }, 16},
        EarlierReply{"ErrorTheDDDefines", [](auto& d) { d.forceCode(12, 6); }, 0x100000},
        EarlierReply{"CommunicationError", [](auto& d) { d.commError(0x10, 1, {12}); }, 0x90}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
