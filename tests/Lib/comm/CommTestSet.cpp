/*
 * Builds the data the command tests share: item lists, byte and hex conversions, and exchange
 * records tied to the fixture's recording channel. Messages shown on that channel are kept for
 * later checks, and a severe one also changes its last result.
 */
#include "tests/Lib/comm/CommTestSet.h"

#include "platform/hart/ByteBuffer.h"

namespace testsupport {

using namespace platform::hart;
using platform::com::Variant;

void RecordingChannel::ShowDDErrorMessage(std::int32_t textId, std::int16_t severity,
                                          const platform::com::Collection<Variant>* arguments) {
    std::string name;
    if (arguments)
        if (const auto* s = arguments->find("s"))
            name = s->toString();
    messages.push_back({textId, severity, name});
    // Severity 2 and above counts as a failure and overwrites the last result; severity 1 is
    // recorded and leaves it as it was.
    if (severity >= 2)
        lastResult = -1;
}

DDDataItem constant(std::int32_t value, std::int32_t mask) {
    DDDataItem result{Variant(value)};
    result.SetMask(mask);
    return result;
}

DDDataItemList listOf(const Items& items) {
    DDDataItemList list;
    for (const auto& item : items)
        list.Add(item);
    return list;
}

DDDataItemList statusItems() {
    DDDataItemList items;
    items.Add(item(variable("response_code", ddvTUnsigned, 1, 0)));
    items.Add(item(variable("device_status", ddvTUnsigned, 1, 0)));
    return items;
}

std::vector<std::uint8_t> bytes(const std::string& hex) {
    ByteBuffer buffer;
    buffer.putHex(0, -1, hex);
    return buffer.bytes();
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    return ByteBuffer(bytes).getHex(0, -1);
}

std::unique_ptr<lib::CCommunicationObject> CommTest::exchange(std::int16_t number,
                                                              DDTransaction transaction) {
    auto record = std::make_unique<lib::CCommunicationObject>();
    record->InitializeSync(set, "invoke-1", lib::CCommunicationObject::kTransaction, number,
                           std::move(transaction));
    record->SetComParent(set->channel);
    return record;
}

// Positions count from 1, so data begin at 3 when the list opens with statusItems. The item must
// hold a variable, because the result is dereferenced directly.
const DDVariable& CommTest::replyVariable(const lib::CCommunicationObject& record,
                                          std::int32_t position) {
    return *record.Transaction()->ReplyItems().Item(position).Variable();
}

} // namespace testsupport
