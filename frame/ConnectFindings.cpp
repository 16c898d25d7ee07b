#include "frame/ConnectFindings.h"

#include "frame/FdtXml.h"
#include "frame/HartChannel.h"
#include "frame/HartDocuments.h"
#include "frame/HartReplyText.h"

#include "devices/sim/SimReply.h"

#include "platform/com/ComError.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <optional>
#include <sstream>

namespace frame {

namespace {

pugi::xml_node element(pugi::xml_node parent, std::string_view name) {
    for (auto node : parent.children())
        if (node.type() == pugi::node_element && localName(node.name()) == name)
            return node;
    return {};
}

std::string attribute(pugi::xml_node node, std::string_view name) {
    for (auto found : node.attributes())
        if (localName(found.name()) == name)
            return found.as_string();
    return {};
}

/// What a connect answer says, whether it refuses the connect, the tag of the device that
/// took it, and its long address as a fallback for who it is.
struct ConnectAnswer {
    std::string said;
    bool refused = true;
    std::string tag;
    std::string longAddress;
    bool otherTag = false;
};

/// An answer the frame cannot take as a connect response, for the reason `said`.
ConnectAnswer unusable(std::string said) {
    ConnectAnswer answer;
    answer.said = std::move(said);
    return answer;
}

ConnectAnswer readAnswer(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return unusable("an answer the frame could not read");
    const auto root = doc.document_element();
    if (const auto error = element(root, "CommunicationError")) {
        std::string said = attribute(error, "descriptor");
        if (!said.empty())
            said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(said[0])));
        const auto code = attribute(error, "communicationError");
        return {said.empty() ? code : said, true, {}, {}, code == "otherDeviceFound"};
    }
    const auto response = element(root, "ConnectResponse");
    if (!response)
        return unusable("an answer that is no connect response");
    const auto tag = withoutTrailingBlanks(attribute(response, "tag"));
    ConnectAnswer answer;
    answer.refused = false;
    answer.tag = "tag '" + tag + "'";
    // The five bytes of the unique address; in HART 7 the first two are the expanded device
    // type without its top bits, so they do not name the manufacturer.
    if (const auto id = element(response, "LongAddress")) {
        std::ostringstream bytes;
        bytes << std::uppercase << std::hex << std::setfill('0');
        for (const char* name :
             {"manufacturerId", "deviceTypeId", "address1", "address2", "address3"})
            bytes << std::setw(2) << (id.attribute(name).as_uint() & 0xFF);
        answer.longAddress = "long address 0x" + bytes.str();
    }
    return answer;
}

/// The identity in the latest command-0 reply the channel delivered, if any.
std::optional<CommandZeroIdentity> latestIdentity(const HartChannel& channel) {
    std::optional<CommandZeroIdentity> identity;
    for (const auto& response : channel.responses()) {
        if (response.kind != HartChannel::Kind::Transaction)
            continue;
        pugi::xml_document doc;
        if (!doc.load_string(response.document.c_str()))
            continue;
        const auto exchange = element(doc.document_element(), "DataExchangeResponse");
        if (!exchange || exchange.attribute("commandNumber").as_int(-1) != 0)
            continue;
        platform::com::ignoreErrors([&] {
            const auto reply = readDataExchangeResponse(response.document);
            if (reply.kind == devices::sim::ReplyKind::Data)
                if (const auto read = readCommandZeroIdentity(reply.data))
                    identity = read;
        });
    }
    return identity;
}

/// The command a transaction request asks for, by its full number (an extended command's own
/// number rather than 31); nullopt when the request cannot be read.
std::optional<int> requestedCommand(const std::string& document) {
    std::optional<int> command;
    platform::com::ignoreErrors([&] {
        const auto request = parseDataExchangeRequest(document);
        command = request.commandNumber;
        if (request.commandNumber == 31 && request.data.size() >= 2)
            command = (request.data[0] << 8) | request.data[1];
    });
    return command;
}

/// Whether `document` tells that the device gave no answer: a communication error of the kind
/// the channel reports for a silent device.
bool isNoAnswer(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return false;
    const auto error = element(doc.document_element(), "CommunicationError");
    return error && attribute(error, "communicationError") == "noAnswer";
}

} // namespace

std::vector<std::optional<int>> unansweredRequests(const HartChannel& channel, std::size_t from) {
    std::vector<std::optional<int>> unanswered;
    const auto& calls = channel.calls();
    const auto& responses = channel.responses();
    for (auto call = calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size()));
         call != calls.end(); ++call) {
        if (!call->accepted || call->kind != HartChannel::Kind::Transaction)
            continue;
        const auto response =
            std::find_if(responses.begin(), responses.end(), [&](const auto& response) {
                return response.kind == HartChannel::Kind::Transaction &&
                       response.invokeId == call->invokeId;
            });
        if (response == responses.end() || isNoAnswer(response->document))
            unanswered.push_back(requestedCommand(call->document));
    }
    return unanswered;
}

ConnectFindings connectFindings(const HartChannel& channel) {
    ConnectFindings findings;
    // The place each connect request asked at, by its invoke id.
    std::vector<std::pair<std::string, std::size_t>> placeOf;
    // Whether the DTM asked to disconnect after its latest connect request, and the exchanges
    // it asked for since that request: invoke id and command.
    bool disconnected = false;
    // Where the exchanges since the latest connect request begin among the calls.
    std::size_t sinceConnect = 0;
    for (std::size_t i = 0; i < channel.calls().size(); ++i) {
        const auto& call = channel.calls()[i];
        if (!call.accepted)
            continue;
        if (call.kind == HartChannel::Kind::Disconnect)
            disconnected = true;
        if (call.kind != HartChannel::Kind::Connect)
            continue;
        ++findings.requests;
        disconnected = false;
        sinceConnect = i + 1;
        platform::com::ignoreErrors([&] {
            const auto request = parseConnectRequest(call.document);
            findings.address = request.shortAddress;
            findings.tag = withoutTrailingBlanks(request.tag);
        });
        auto place = std::find_if(findings.places.begin(), findings.places.end(), [&](auto& at) {
            return at.address == findings.address && at.tag == findings.tag;
        });
        if (place == findings.places.end())
            place = findings.places.insert(place, {findings.address, findings.tag, 0, {}});
        ++place->requests;
        placeOf.emplace_back(call.invokeId,
                             static_cast<std::size_t>(place - findings.places.begin()));
    }
    const auto identity = latestIdentity(channel);
    // The first exchange since the latest connect that got no answer, with its command.
    std::optional<std::optional<int>> unanswered;
    if (const auto exchanges = unansweredRequests(channel, sinceConnect); !exchanges.empty())
        unanswered = exchanges.front();
    for (const auto& response : channel.responses()) {
        if (response.kind != HartChannel::Kind::Connect)
            continue;
        ++findings.answers;
        const auto answer = readAnswer(response.document);
        findings.refused = answer.refused;
        findings.otherDevice = answer.otherTag;
        findings.checking = false;
        findings.stoppedAnswering = false;
        findings.unansweredCommand.reset();
        if (answer.refused) {
            findings.found = answer.said;
            findings.device.clear();
        } else {
            // Who the device is comes from its own command-0 reply, which the DTM asks for to
            // check it, and only from the long address where it never answered one.
            findings.device = answer.tag;
            if (identity)
                findings.device += ", " + identity->text();
            else if (!answer.longAddress.empty())
                findings.device += ", " + answer.longAddress;
            // A device that stopped answering is no other device: it is named as it is, and
            // the DTM's next attempt may find it again.
            findings.otherDevice = disconnected && !unanswered;
            findings.checking = !disconnected;
            findings.stoppedAnswering = unanswered.has_value();
            findings.unansweredCommand = unanswered.value_or(std::nullopt);
            findings.found = "a device answered: " + findings.device;
            if (unanswered)
                findings.found += "; then it gave no answer to " +
                                  (*unanswered ? "command " + std::to_string(**unanswered)
                                               : std::string("a request of the DTM"));
            else if (disconnected)
                findings.found += ", which the DTM did not take";
            else
                findings.found += ", which the DTM had not taken yet";
        }
        for (const auto& [invokeId, place] : placeOf)
            if (invokeId == response.invokeId)
                findings.places[place].found = findings.found;
    }
    return findings;
}

std::string ConnectFindings::text() const {
    if (requests == 0)
        return "the DTM asked the frame for no connection";
    const auto where = [](const std::optional<int>& at, const std::string& with,
                          std::size_t count) {
        std::string text = "at polling address " + (at ? std::to_string(*at) : std::string("?"));
        if (!with.empty())
            text += " with the tag '" + with + "'";
        if (count > 1)
            text += " (" + std::to_string(count) + " attempts)";
        return text;
    };
    const auto said = [](const std::string& text) {
        return text.empty() ? std::string("no answer came") : text;
    };
    if (places.size() <= 1)
        return "the DTM asked for the device " + where(address, tag, requests) + "; " + said(found);
    std::string text = "the DTM asked for the device ";
    for (const auto& place : places) {
        if (&place != &places.front())
            text += "; ";
        text += where(place.address, place.tag, place.requests) + ": " + said(place.found);
    }
    return text;
}

std::string ConnectFindings::progressTitle() const {
    std::string title =
        "Connecting to polling address " + (address ? std::to_string(*address) : std::string("?"));
    if (!tag.empty())
        title += ", tag '" + tag + "'";
    if (requests > 1)
        title += " (attempt " + std::to_string(requests) + ")";
    return title;
}

} // namespace frame
