// Feeds arbitrary request and answer documents to the frame host's readers, and arbitrary tags,
// references, command numbers and data to the writers on both sides of the HART channel; the
// arbitrary documents also go to the frame's user-dialog reader as a DTM's dialogs.
// Besides the sanitizers' findings it stops on an error other than the documented ones, when
// what one side writes does not read back on the other side as it was written, and when a
// dialog's reply loses the button pressed, shows other texts than the dialog, or changes when it
// is answered once more.
//
// Input: a selector, then the values or the document.

#include "Lib/comm/HartDocuments.h"
#include "Lib/common/ValueCodec.h"
#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/SimReply.h"
#include "frame/HartDocuments.h"
#include "frame/UserDialogReply.h"
#include "fuzz/FuzzSupport.h"
#include "platform/com/ComError.h"
#include "platform/win/Utf8.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzsupport::check;

/// Only the errors the readers document may come out of them, with a text unless it is the
/// communication error's own (E_FAIL), which may be empty.
template <class Step> void documented(Step step) {
    const auto error = fuzzsupport::onlyDocumentedErrors(
        {platform::com::E_INVALIDARG, platform::com::E_FAIL}, step);
    check(!error || error->number() == platform::com::E_FAIL || !error->description().empty());
}

/// A text an XML attribute can carry: UTF-8 of characters from `lowest` up to `highest`.
bool carriable(std::string_view text, char32_t lowest, char32_t highest) {
    if (!platform::win::isValidUtf8(text))
        return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = platform::win::nextCodePoint(text, pos);
        if (c < lowest || c > highest || c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return true;
}

/// The button the reply to a user dialog carries; empty when it carries none.
std::string buttonOf(const std::string& reply) {
    pugi::xml_document doc;
    check(static_cast<bool>(doc.load_string(reply.c_str())));
    const auto message = doc.find_node([](pugi::xml_node node) {
        const std::string_view name = node.name();
        const auto colon = name.find(':');
        return node.type() == pugi::node_element &&
               (colon == std::string_view::npos ? name : name.substr(colon + 1)) ==
                   "FDTUserMessage";
    });
    return message.attribute("resultMessage").value();
}

void answerDialog(std::string_view document) {
    for (const frame::DialogAnswer& answer :
         {frame::DialogAnswer{"buttonCancel", std::nullopt},
          frame::DialogAnswer{"buttonOk", "1, 4 8"}, frame::DialogAnswer{"buttonOk", ""}}) {
        std::string reply;
        const auto error = fuzzsupport::onlyDocumentedErrors({platform::com::E_INVALIDARG}, [&] {
            reply = frame::userDialogReply(document, answer);
        });
        if (error) {
            check(!error->description().empty());
            return;
        }
        check(buttonOf(reply) == answer.button);
        check(frame::userDialogReply(reply, answer) == reply);
        if (!answer.input)
            check(frame::dialogText(reply) == frame::dialogText(document));
    }
}

void readAnything(std::string_view document) {
    answerDialog(document);
    documented([&] { frame::parseConnectRequest(document); });
    documented([&] { frame::parseDataExchangeRequest(document); });
    documented([&] { frame::parseDisconnectRequest(document); });
    documented([&] { frame::readConnectResponse(document); });
    documented([&] { frame::readDataExchangeResponse(document); });
    lib::HartDocuments::ReadConnectResponse(document);
}

void frameRequests(FuzzedDataProvider& input) {
    const std::string reference = input.ConsumeRandomLengthString(64);
    const std::string tag = input.ConsumeRandomLengthString(64);
    const int command = input.ConsumeIntegralInRange(0, 255);
    const int address = input.ConsumeIntegralInRange(-2147483647, 2147483647);
    const auto data = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 255));
    if (!carriable(reference, 0x20, 0x10FFFF) || !carriable(tag, 0x20, 0x10FFFF) ||
        reference.empty())
        return;
    const auto exchange =
        frame::parseDataExchangeRequest(frame::dataExchangeRequest(reference, command, data));
    check(exchange.communicationReference == reference);
    check(exchange.commandNumber == command);
    check(exchange.data == data);
    const auto connect = frame::parseConnectRequest(frame::connectRequest(tag, address));
    check(connect.tag == tag && connect.shortAddress == address);
    check(
        frame::parseDisconnectRequest(frame::disconnectRequest(reference)).communicationReference ==
        reference);
}

void frameAnswers(FuzzedDataProvider& input) {
    const std::string reference = input.ConsumeRandomLengthString(64);
    const std::string tag = input.ConsumeRandomLengthString(64);
    devices::sim::SimReply reply;
    reply.kind =
        input.ConsumeBool() ? devices::sim::ReplyKind::Data : devices::sim::ReplyKind::CommError;
    reply.responseCode = input.ConsumeIntegral<std::uint8_t>();
    reply.deviceStatus = input.ConsumeIntegral<std::uint8_t>();
    const int command = input.ConsumeIntegralInRange(0, 255);
    const int address = input.ConsumeIntegralInRange(0, 63);
    reply.data = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 255));
    if (reply.kind == devices::sim::ReplyKind::CommError) {
        reply.responseCode |= 0x80;
        reply.deviceStatus = 0;
        reply.data.clear();
    }
    if (!carriable(reference, 0x20, 0x10FFFF) || !carriable(tag, 0x20, 0x10FFFF) ||
        reference.empty())
        return;
    const auto read =
        frame::readDataExchangeResponse(frame::dataExchangeResponse(reference, command, reply));
    check(read.kind == reply.kind && read.responseCode == reply.responseCode);
    check(read.deviceStatus == reply.deviceStatus && read.data == reply.data);
    const auto connect =
        frame::connectResponse(tag, reference, devices::sim::DeviceIdentity{}, address);
    check(frame::readConnectResponse(connect) == reference);
    // The DTM reads the same answer.
    const auto dtm = lib::HartDocuments::ReadConnectResponse(connect);
    check(dtm.complete && dtm.tag == tag && dtm.communicationReference == reference);
    check(dtm.pollingAddress == address);
}

/// The DTM's requests read by the frame. The DTM writes texts as single-byte characters, so
/// only those travel unchanged.
void dtmRequests(FuzzedDataProvider& input) {
    const std::string reference = input.ConsumeRandomLengthString(64);
    const std::string tag = input.ConsumeRandomLengthString(64);
    const auto address = input.ConsumeIntegral<std::int32_t>();
    if (!carriable(reference, 0x20, 0xFF) || !carriable(tag, 0x20, 0xFF) || reference.empty() ||
        address == INT32_MIN)
        return;
    const auto connect =
        frame::parseConnectRequest(lib::HartDocuments::BuildConnectRequest(tag, address));
    // The blanks that fill a tag to its size are no part of it: the request leaves them out.
    check(connect.tag == lib::UnfilledText(tag) && connect.shortAddress == address);
    check(frame::parseDisconnectRequest(lib::HartDocuments::BuildDisconnectRequest(reference))
              .communicationReference == reference);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        readAnything(input.ConsumeRemainingBytesAsString());
        break;
    case 1:
        frameRequests(input);
        break;
    case 2:
        frameAnswers(input);
        break;
    default:
        dtmRequests(input);
        break;
    }
    return 0;
}
