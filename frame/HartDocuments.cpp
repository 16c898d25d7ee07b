/*
 * Turns HART communication documents into plain values and back, for both ends of a transaction.
 * On the answering side, the parse functions load a request, find its element under the FDT root
 * and check its fields, and the response writers build the matching answers. On the requesting
 * side, the request writers build the documents and the read functions take the answers apart. The
 * reference in a ConnectResponse is what the data exchange and disconnect requests must carry.
 * Writers and readers share a convention for communication statuses, so they must change together.
 * Nothing is kept between calls; unusable input ends in a ComError.
 */
#include "frame/HartDocuments.h"

#include "frame/FdtXml.h"
#include "frame/HexText.h"

#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/SimReply.h"
#include "platform/com/ComError.h"
#include "platform/fdt/ProtocolIds.h"
#include "platform/xml/AttributeText.h"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

namespace frame {

using platform::com::ComError;
using platform::com::E_INVALIDARG;

namespace {

constexpr char kSource[] = "HartDocuments";
// Held without the "x-schema:" prefix, unlike the types namespace below, so text assembled by hand
// has to add the prefix itself.
constexpr char kHartSchema[] = "FDTHARTCommunicationSchema.xml";
constexpr char kTypesNamespace[] = "x-schema:FDTDataTypesSchema.xml";
constexpr std::size_t kMaxRequestBytes = 255;

// Does not return, so callers may use a value directly after their check without an else branch.
[[noreturn]] void malformed(const std::string& what) {
    throw ComError(E_INVALIDARG, kSource, what);
}

// Looks at direct child elements only, and the first match wins. A missing element comes back as a
// null node, on which pugixml lookups find nothing, so calls can be chained and checked once at
// the end.
pugi::xml_node child(pugi::xml_node parent, std::string_view name) {
    for (auto node = parent.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element && localName(node.name()) == name)
            return node;
    return {};
}

// Keeps an absent attribute (nullopt) apart from an empty one (""), which lets each caller decide
// whether the two mean the same.
std::optional<std::string> attribute(pugi::xml_node element, std::string_view name) {
    for (auto a = element.first_attribute(); a; a = a.next_attribute())
        if (localName(a.name()) == name)
            return std::string(a.value());
    return std::nullopt;
}

/// Parses `document` and answers its request element, which must be the one child `request`
/// of the root FDT element.
pugi::xml_node requestElement(pugi::xml_document& doc, std::string_view document,
                              std::string_view request) {
    // The returned node is only a handle into `doc`, so the caller owns the document and must keep
    // it alive while it reads the element.
    const auto parsed = doc.load_buffer(document.data(), document.size());
    if (!parsed)
        malformed(std::string("not an XML document: ") + parsed.description() + " at offset " +
                  std::to_string(parsed.offset));
    const auto root = doc.document_element();
    if (localName(root.name()) != "FDT")
        malformed("the root element is '" + std::string(root.name()) + "', not FDT");
    const auto element = child(root, request);
    if (!element)
        malformed("no " + std::string(request) + " element");
    return element;
}

// For " 12 " the first kept character is at 1 and the last at 2, so the length is 2 - 1 + 1 = 2.
// Text that is all blanks gives an empty string, caught early because there is no first position
// to count from.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads a whole decimal number within `low`..`high`, both included, or throws with `what` naming
// the field. Surrounding blanks are allowed; a leading plus sign is not.
int decimal(const std::optional<std::string>& text, const std::string& what, int low, int high) {
    if (!text)
        malformed("no " + what);
    const auto digits = trimmed(*text);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that does not fit, so the end position must be
    // checked too: "0x1F" would otherwise pass as 0 and "12x" as 12. A number too large for int is
    // reported through `error`.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        value < low || value > high)
        malformed(what + " '" + *text + "' is no number from " + std::to_string(low) + " to " +
                  std::to_string(high));
    return value;
}

// An empty value counts as missing here, since an empty reference could not name a connection.
std::string required(const std::optional<std::string>& text, const std::string& what) {
    if (!text || text->empty())
        malformed("no " + what);
    return *text;
}

/// A new document with the envelope of every HART communication document.
pugi::xml_node envelope(pugi::xml_document& doc) {
    return fdtRoot(doc, kHartSchema);
}

} // namespace

// The tag is optional, while the ShortAddress element and its number are not.
ConnectRequestDoc parseConnectRequest(std::string_view document) {
    pugi::xml_document doc;
    const auto request = requestElement(doc, document, "ConnectRequest");
    ConnectRequestDoc result;
    result.tag = attribute(request, "tag").value_or("");
    const auto address = child(request, "ShortAddress");
    if (!address)
        malformed("no ShortAddress element");
    // These bounds admit every int but the lowest, so the result is a well-formed number and not
    // yet a proven polling address.
    result.shortAddress =
        decimal(attribute(address, "shortAddress"), "shortAddress", -2147483647, 2147483647);
    return result;
}

DataExchangeRequestDoc parseDataExchangeRequest(std::string_view document) {
    pugi::xml_document doc;
    const auto request = requestElement(doc, document, "DataExchangeRequest");
    DataExchangeRequestDoc result;
    result.commandNumber = decimal(attribute(request, "commandNumber"), "commandNumber", 0, 255);
    result.communicationReference =
        required(attribute(request, "communicationReference"), "communicationReference");
    // A request without this element is valid and leaves the data empty, as for a command that
    // takes no request bytes.
    if (const auto data = child(request, "CommunicationData")) {
        result.data = parseHex(attribute(data, "byteArray").value_or(""));
        // For command 31 the two bytes of the real number count towards this limit as well.
        if (result.data.size() > kMaxRequestBytes)
            malformed(std::to_string(result.data.size()) +
                      " request bytes; a HART frame carries at most 255");
    }
    return result;
}

DisconnectRequestDoc parseDisconnectRequest(std::string_view document) {
    pugi::xml_document doc;
    const auto request = requestElement(doc, document, "DisconnectRequest");
    return {required(attribute(request, "communicationReference"), "communicationReference")};
}

std::string connectResponse(const std::string& tag, const std::string& communicationReference,
                            const devices::sim::DeviceIdentity& identity, int shortAddress) {
    pugi::xml_document doc;
    auto response = envelope(doc).append_child("ConnectResponse");
    response.append_attribute("fdt:tag") = tag.c_str();
    response.append_attribute("communicationReference") = communicationReference.c_str();
    // The HART 7 unique id: the low 14 bits of the expanded device type, then the device id.
    auto longAddress = response.append_child("LongAddress");
    // Device type 0xE3A7 gives 0xE3 & 0x3F = 35 here and 0xA7 = 167 below; device id 0x1A2B3C
    // gives 26, 43 and 60. Masking off the top two bits makes the manufacturer part fit the six
    // bits it has in a long address.
    longAddress.append_attribute("manufacturerId") = (identity.expandedDeviceType >> 8) & 0x3F;
    longAddress.append_attribute("deviceTypeId") = identity.expandedDeviceType & 0xFF;
    longAddress.append_attribute("address1") = (identity.deviceId >> 16) & 0xFF;
    longAddress.append_attribute("address2") = (identity.deviceId >> 8) & 0xFF;
    longAddress.append_attribute("address3") = identity.deviceId & 0xFF;
    response.append_child("ShortAddress").append_attribute("shortAddress") = shortAddress;
    return documentText(doc);
}

// Written directly rather than through a document tree: the channel answers every transaction
// with one, and building a tree for it costs more than the device's answer. The text is the one
// the document writer gives.
std::string dataExchangeResponse(const std::string& communicationReference, int commandNumber,
                                 const devices::sim::SimReply& reply) {
    // The namespaces and the element order repeat what the tree-based writers produce, so a change
    // to the common envelope has to be made here too. A reply of kind None must be handled before
    // this call, because any kind other than CommError is written as an ordinary device answer.
    std::string out;
    // Each data byte takes two hex digits; the constant is room for the markup around them, to
    // avoid regrowing the string.
    out.reserve(320 + 2 * reply.data.size());
    out += "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:";
    out += kHartSchema;
    out += "\" xmlns:fdt=\"";
    out += kTypesNamespace;
    out += "\"><DataExchangeResponse commandNumber=\"";
    out += std::to_string(commandNumber);
    out += "\" communicationReference=\"";
    // The one value here that is free text and so needs escaping; the others are constants,
    // decimal numbers and hex digits.
    out += platform::xml::attributeValueText(communicationReference);
    out += "\"><Status deviceStatus=\"";
    if (reply.kind == devices::sim::ReplyKind::CommError) {
        // The reader puts the 0x80 bit back on.
        out += "0\"><CommunicationStatus value=\"";
        // Status 0x88 is written as 8, and readDataExchangeResponse restores it as 0x80 | 8. The
        // device status is written as 0 in this branch and that reader ignores it.
        out += std::to_string(reply.responseCode & 0x7F);
        out += "\"/></Status>";
    } else {
        out += std::to_string(reply.deviceStatus);
        out += "\"><CommandResponse value=\"";
        out += std::to_string(reply.responseCode);
        out += "\"/></Status>";
        if (!reply.data.empty()) {
            out += "<fdt:CommunicationData byteArray=\"";
            out += hexText(reply.data);
            out += "\"/>";
        }
    }
    out += "</DataExchangeResponse></FDT>";
    return out;
}

std::string disconnectResponse(const std::string& communicationReference) {
    pugi::xml_document doc;
    envelope(doc).append_child("DisconnectResponse").append_attribute("communicationReference") =
        communicationReference.c_str();
    return documentText(doc);
}

std::string communicationError(const std::string& error, const std::string& descriptor,
                               std::optional<int> errorCode) {
    pugi::xml_document doc;
    auto element = envelope(doc).append_child("fdt:CommunicationError");
    element.append_attribute("communicationError") = error.c_str();
    element.append_attribute("descriptor") = descriptor.c_str();
    if (errorCode) {
        std::ostringstream code;
        // Streaming an int in hex prints its two's complement bits, so a negative HRESULT comes
        // out in its usual form: -2147467259 becomes 80004005, with no 0x in front.
        code << std::uppercase << std::hex << *errorCode;
        // The temporary string lives only to the end of the statement, which is enough because
        // pugixml copies the value.
        element.append_attribute("errorCode") = code.str().c_str();
    }
    return documentText(doc);
}

// This document has BusCategories as its root instead of the FDT envelope, so it declares the fdt
// prefix itself.
std::string supportedProtocols() {
    pugi::xml_document doc;
    auto root = doc.append_child("fdt:BusCategories");
    root.append_attribute("xmlns:fdt") = kTypesNamespace;
    root.append_child("fdt:BusCategory").append_attribute("busCategory") =
        std::string(platform::fdt::kProtocolIdHart).c_str();
    return documentText(doc);
}

// The counterpart of parseConnectRequest. The tag attribute is written even when empty, which that
// parser treats the same as a missing one.
std::string connectRequest(const std::string& tag, int shortAddress) {
    pugi::xml_document doc;
    auto request = envelope(doc).append_child("ConnectRequest");
    request.append_attribute("fdt:tag") = tag.c_str();
    request.append_child("ShortAddress").append_attribute("shortAddress") = shortAddress;
    return documentText(doc);
}

// `commandNumber` is the command byte and is not range-checked here. Extended command 512
// therefore goes in as 31, with data starting 02 00.
std::string dataExchangeRequest(const std::string& communicationReference, int commandNumber,
                                const std::vector<std::uint8_t>& data) {
    pugi::xml_document doc;
    auto request = envelope(doc).append_child("DataExchangeRequest");
    request.append_attribute("commandNumber") = commandNumber;
    request.append_attribute("communicationReference") = communicationReference.c_str();
    // Leaving the element out for empty data matches the parser, which takes its absence to mean
    // no request bytes.
    if (!data.empty())
        request.append_child("fdt:CommunicationData").append_attribute("byteArray") =
            hexText(data).c_str();
    return documentText(doc);
}

std::string disconnectRequest(const std::string& communicationReference) {
    pugi::xml_document doc;
    envelope(doc).append_child("DisconnectRequest").append_attribute("communicationReference") =
        communicationReference.c_str();
    return documentText(doc);
}

namespace {

/// The root of an answer; a communication error document becomes an E_FAIL with its text.
pugi::xml_node answerRoot(pugi::xml_document& doc, std::string_view document) {
    if (!doc.load_buffer(document.data(), document.size()))
        malformed("the answer is no XML document");
    const auto root = doc.document_element();
    // Checked before the caller looks for its own response element, so a reported failure surfaces
    // as E_FAIL with its text and not as a document of the wrong kind. The descriptor is
    // preferred; the error name stands in when it is empty or absent.
    if (const auto error = child(root, "CommunicationError")) {
        const auto descriptor = attribute(error, "descriptor").value_or("");
        throw ComError(platform::com::E_FAIL, kSource,
                       descriptor.empty() ? attribute(error, "communicationError").value_or("")
                                          : descriptor);
    }
    return root;
}

} // namespace

// Only the reference is taken; the addresses in the answer are not read.
std::string readConnectResponse(std::string_view document) {
    pugi::xml_document doc;
    const auto response = child(answerRoot(doc, document), "ConnectResponse");
    if (!response)
        malformed("the answer is no ConnectResponse");
    return required(attribute(response, "communicationReference"), "communicationReference");
}

devices::sim::SimReply readDataExchangeResponse(std::string_view document) {
    pugi::xml_document doc;
    const auto response = child(answerRoot(doc, document), "DataExchangeResponse");
    // If the response element is missing, `response` is null and so is `status`, so the one check
    // below covers both.
    const auto status = child(response, "Status");
    if (!status)
        malformed("the answer is no DataExchangeResponse with a Status");
    devices::sim::SimReply reply;
    reply.kind = devices::sim::ReplyKind::Data;
    // The element found under Status decides the kind of reply: CommandResponse means the device
    // answered, otherwise a CommunicationStatus is expected.
    if (const auto code = child(status, "CommandResponse")) {
        reply.responseCode =
            static_cast<std::uint8_t>(decimal(attribute(code, "value"), "response code", 0, 255));
        reply.deviceStatus = static_cast<std::uint8_t>(
            decimal(attribute(status, "deviceStatus"), "device status", 0, 255));
    } else {
        reply.kind = devices::sim::ReplyKind::CommError;
        // Limiting the value to 127 keeps bit 7 free, so the OR can only add the marker bit: 8
        // becomes 0x88. Without a CommunicationStatus element the lookup yields nullopt and
        // decimal() throws.
        reply.responseCode = static_cast<std::uint8_t>(
            0x80 | decimal(attribute(child(status, "CommunicationStatus"), "value"),
                           "communication status", 0, 127));
    }
    if (const auto data = child(response, "CommunicationData"))
        reply.data = parseHex(attribute(data, "byteArray").value_or(""));
    return reply;
}

} // namespace frame
