#pragma once

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/CommandChannel.h"
#include "Lib/comm/HartDocuments.h"
#include "platform/hart/DDDataItem.h"
#include "platform/hart/DDTransaction.h"
#include "tests/support/ChannelSet.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubCommWrapper.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubWorkerDB.h"
#include "tests/support/VirtualTimeTest.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// The command channel as the codec and the documents see it: records LastResult changes, DD
/// messages and audit calls; its LastStatus is the documents' status bytes.
class RecordingChannel : public StubCommWrapper, public lib::CommandChannel {
public:
    struct DDMessage {
        std::int32_t textId = 0;
        std::int16_t severity = 0;
        std::string name; ///< the "s" argument; empty without one
        bool operator==(const DDMessage&) const = default;
    };

    RecordingChannel() : documents(*this) {}

    std::int32_t LastResult() override { return lastResult; }
    void SetLastResult(std::int32_t result) override { lastResult = result; }
    platform::hart::StatusByteArray LastStatus() override { return documents.LastStatus(); }
    void
    ShowDDErrorMessage(std::int32_t textId, std::int16_t severity,
                       const platform::com::Collection<platform::com::Variant>* arguments) override;
    std::string LanguageText(std::string_view text) override { return std::string(text); }
    void AuditTrail4Transaction(lib::CCommunicationObject&) override { ++auditCalls; }

    lib::HartDocuments documents;
    std::int32_t lastResult = 100;
    std::vector<DDMessage> messages;
    std::int32_t auditCalls = 0;
};

/// A component set with a recording GUI bridge, a map worker database and a recording channel.
class TestComponents : public StubComponents {
public:
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return db; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override { return channel; }

    std::shared_ptr<MapWorkerDB> db = std::make_shared<MapWorkerDB>();
    std::shared_ptr<RecordingGuiBridge> gui = std::make_shared<RecordingGuiBridge>();
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
};

/// A constant item, with an optional mask.
platform::hart::DDDataItem constant(std::int32_t value, std::int32_t mask = 0);
using Items = std::vector<platform::hart::DDDataItem>;
/// The items as a transaction's item list.
platform::hart::DDDataItemList listOf(const Items& items);
/// Reply items 1 and 2: "response_code" and "device_status", one unsigned byte each.
platform::hart::DDDataItemList statusItems();
/// Bytes of a hex text with or without blanks.
std::vector<std::uint8_t> bytes(const std::string& hex);
/// The bytes as upper-case hex pairs separated by blanks.
std::string hex(const std::vector<std::uint8_t>& bytes);

/// Fixture: virtual time, a component set and a fresh exchange record of it.
class CommTest : public VirtualTimeTest {
protected:
    /// A synchronous transaction exchange of command `number` for `transaction`.
    std::unique_ptr<lib::CCommunicationObject> exchange(std::int16_t number,
                                                        platform::hart::DDTransaction transaction);
    /// The variable of reply item `position` of `record`.
    static const platform::hart::DDVariable& replyVariable(const lib::CCommunicationObject& record,
                                                           std::int32_t position);

    std::shared_ptr<TestComponents> set = std::make_shared<TestComponents>();
};

} // namespace testsupport
