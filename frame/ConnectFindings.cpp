#include "frame/ConnectFindings.h"

#include "frame/FdtXml.h"
#include "frame/HartChannel.h"
#include "frame/HartDocuments.h"

#include "platform/com/ComError.h"

#include <pugixml.hpp>

#include <cctype>
#include <sstream>
#include <tuple>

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

std::string hex(unsigned value) {
    std::ostringstream text;
    text << "0x" << std::uppercase << std::hex << value;
    return text.str();
}

/// What a connect answer says, whether it refuses the connect, and the device that took it.
std::tuple<std::string, bool, std::string> readAnswer(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return {"an answer the frame could not read", true, ""};
    const auto root = doc.document_element();
    if (const auto error = element(root, "CommunicationError")) {
        std::string said = attribute(error, "descriptor");
        if (!said.empty())
            said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(said[0])));
        return {said.empty() ? attribute(error, "communicationError") : said, true, ""};
    }
    const auto response = element(root, "ConnectResponse");
    if (!response)
        return {"an answer that is no connect response", true, ""};
    auto tag = attribute(response, "tag");
    tag.erase(tag.find_last_not_of(' ') + 1);
    const auto id = element(response, "LongAddress");
    const auto number = [&](const char* name) { return id.attribute(name).as_uint(); };
    std::string device = "tag '" + tag + "'";
    if (id)
        device +=
            ", manufacturer " + hex(number("manufacturerId")) + ", device type " +
            hex(number("deviceTypeId")) + ", device id " +
            std::to_string(number("address1") << 16 | number("address2") << 8 | number("address3"));
    return {"a device answered: " + device + ", which the DTM did not take", false, device};
}

} // namespace

ConnectFindings connectFindings(const HartChannel& channel) {
    ConnectFindings findings;
    for (const auto& call : channel.calls()) {
        if (call.kind != HartChannel::Kind::Connect || !call.accepted)
            continue;
        ++findings.requests;
        platform::com::ignoreErrors([&] {
            const auto request = parseConnectRequest(call.document);
            findings.address = request.shortAddress;
            findings.tag = request.tag;
            findings.tag.erase(findings.tag.find_last_not_of(' ') + 1);
        });
    }
    for (const auto& response : channel.responses()) {
        if (response.kind != HartChannel::Kind::Connect)
            continue;
        ++findings.answers;
        std::tie(findings.found, findings.refused, findings.device) = readAnswer(response.document);
    }
    return findings;
}

std::string ConnectFindings::text() const {
    if (requests == 0)
        return "the DTM asked the frame for no connection";
    std::string text = "the DTM asked for the device at polling address " +
                       (address ? std::to_string(*address) : std::string("?"));
    if (!tag.empty())
        text += " with the tag '" + tag + "'";
    if (requests > 1)
        text += " (" + std::to_string(requests) + " attempts)";
    return text + "; " + (found.empty() ? std::string("no answer came") : found);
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
