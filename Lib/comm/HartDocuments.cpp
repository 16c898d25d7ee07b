/*
 * Turns HART exchanges into FDT XML request documents and reads the XML answers back into a
 * command's reply items. A connect request comes first; ReadConnectResponse takes from its answer
 * the communication reference that data exchange and disconnect requests carry. For a data
 * exchange, BuildDataExchangeRequest lets the command lay out its bytes, and PostExecuteCommand
 * takes the answer for the same command. It keeps the outcome in m_LastStatus, the raw reply in
 * m_ResponseBuffer, and reports the result through m_channel. FindCommand looks up command
 * definitions, while ReadExchangeParts picks out raw attributes without touching any state.
 */
#include "Lib/comm/HartDocuments.h"

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/comm/CommandChannel.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/xmlTools.h"
#include "platform/com/HexDigits.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace lib {

using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDTransaction;

namespace {

// The DataExchangeRequest start tag is left open here: $DATA has to close it, either with
// kDataPart or with kNoDataPart.
constexpr char kDataExchangeRequest[] =
    "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DataExchangeRequest commandNumber=\"$COM\" "
    "communicationReference=\"$REF\" $DATA</FDT>";
// The leading ">" ends the start tag that kDataExchangeRequest leaves open, and the closing tag
// belongs to this part too. Change the two templates together or the document is no longer well
// formed.
constexpr char kDataPart[] = "><fdt:CommunicationData byteArray=\"$BYTE\"/></DataExchangeRequest>";
constexpr char kNoDataPart[] = "/>";
constexpr char kConnectRequest[] =
    "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><ConnectRequest fdt:tag=\"$TAG\">"
    "<ShortAddress shortAddress=\"$ADDR\"/></ConnectRequest></FDT>";
constexpr char kDisconnectRequest[] =
    "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DisconnectRequest "
    "communicationReference=\"$REF\"/></FDT>";

// These paths are compared as plain text, prefix included, so an answer must use the prefix "fdt:"
// itself. Another prefix bound to the same namespace would not match.
constexpr char kCommunicationErrorPath[] = "FDT/fdt:CommunicationError";
constexpr char kCommandResponsePath[] = "FDT/DataExchangeResponse/Status/CommandResponse";
constexpr char kCommunicationStatusPath[] = "FDT/DataExchangeResponse/Status/CommunicationStatus";
constexpr char kStatusPath[] = "FDT/DataExchangeResponse/Status";
constexpr char kDataExchangeResponsePath[] = "FDT/DataExchangeResponse";
constexpr char kCommunicationDataPath[] = "FDT/DataExchangeResponse/fdt:CommunicationData";
constexpr char kConnectResponsePath[] = "FDT/ConnectResponse";
constexpr char kLongAddressPath[] = "FDT/ConnectResponse/LongAddress";
constexpr char kShortAddressPath[] = "FDT/ConnectResponse/ShortAddress";

/// Extended commands travel as command 31 with their own number in the first data bytes.
constexpr std::int16_t kExtendedCommand = 31;
/// More hex characters than a HART reply can carry.
constexpr std::size_t kMaxDataText = 1024;
/// The communication status of a failed exchange ("no response"), with the error bit 0x80.
constexpr std::uint8_t kNoResponse = 144;
// Goes into the error code of the reply variables, not into a status byte; the status byte that
// accompanies it is kNoResponse.
constexpr std::int32_t kInvalidDocumentCode = -1;
constexpr char kInvalidDocumentText[] = "Invalid XML Document";
constexpr char kDataTooLongText[] = "Response data too long";

/// A value from outside, safe inside an XML attribute.
std::string escapeAttribute(std::string_view text) {
    return XmlEscape(Variant(text));
}

bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// The first element at a "/"-separated path of qualified names (as the document writes them).
pugi::xml_node firstElement(const pugi::xml_document& doc, std::string_view path) {
    // Takes one path step per round: for "FDT/ConnectResponse" it looks for FDT among the
    // document's children, then for ConnectResponse below it. A step without a match leaves a null
    // node, which ends the loop and is returned.
    pugi::xml_node node = doc;
    while (node && !path.empty()) {
        const auto slash = path.find('/');
        const auto name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        pugi::xml_node found;
        for (auto child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element && name == child.name()) {
                // Only the first child of a name is followed. If it lacks the next step, later
                // siblings of the same name are not tried.
                found = child;
                break;
            }
        node = found;
    }
    return node;
}

/// The attribute of the first element at `path`; none when the element or attribute is missing.
std::optional<std::string> attributeOf(const pugi::xml_document& doc, std::string_view path,
                                       const char* name) {
    // A missing attribute and an empty one stay distinct here: the first gives no value, the
    // second an empty string. GetXmlAttribute is the variant that treats both alike.
    const auto element = firstElement(doc, path);
    if (!element)
        return std::nullopt;
    const auto attribute = element.attribute(name);
    if (!attribute)
        return std::nullopt;
    return std::string(attribute.value());
}

/// GetXmlAttribute: the attribute's text, or `fallback` when it is missing or empty.
std::string GetXmlAttribute(const pugi::xml_document& doc, std::string_view path, const char* name,
                            std::string_view fallback) {
    auto value = attributeOf(doc, path, name);
    if (!value || value->empty())
        return std::string(fallback);
    return std::move(*value);
}

/// A status value of a response: a decimal number from 0 to 255, blanks around it allowed.
std::optional<std::uint8_t> statusByte(std::string_view text) {
    text = trimWhiteSpace(text);
    // std::from_chars accepts no plus sign, so one is dropped first: "+5" reads as 5.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12x" parses as 12 but stops early and gives
    // none. "-1" fails because the target is unsigned, and "256" because it exceeds a byte.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

/// An errorCode read as a hexadecimal 32-bit integer; none when it is no such number.
std::optional<std::int32_t> hexCode(const std::string& text) {
    std::optional<std::int32_t> code;
    // The assignment happens only once HexToLong has returned, so a text it throws on leaves the
    // code empty.
    ignoreErrors([&] { code = HexToLong(std::string(trimWhiteSpace(text))); });
    return code;
}

} // namespace

std::string HartDocuments::BuildConnectRequest(std::string_view Tag, std::int32_t PollingAddress) {
    // The tag as the device holds it is filled with blanks to its size; the filling is no part
    // of the tag the frame looks for.
    const auto tag = escapeAttribute(UnfilledText(Tag));
    // Numbers are written as the schema's byte type reads them: digits alone.
    const auto address = std::to_string(PollingAddress);
    return FillTemplate(kConnectRequest, {{"$TAG", tag}, {"$ADDR", address}});
}

std::string HartDocuments::BuildDisconnectRequest(std::string_view CommunicationReference) {
    const auto reference = escapeAttribute(CommunicationReference);
    return FillTemplate(kDisconnectRequest, {{"$REF", reference}});
}

std::string HartDocuments::BuildDataExchangeRequest(CCommunicationObject& command,
                                                    std::string_view CommunicationReference) {
    const auto reference = escapeAttribute(CommunicationReference);
    // Numbers from 256 on cannot stand in commandNumber: 255 is written as "255", while 256 and
    // 600 are both written as "31".
    const auto number =
        std::to_string(command.number() >= 256 ? kExtendedCommand : command.number());
    auto& requestData = command.RequestData();
    // Emptied before the build so that the length test below sees only what this request puts in.
    // Without data the request element is closed at once and has no CommunicationData child.
    requestData.setBytes({});
    command.BuildRequestData(false);
    std::string data = kNoDataPart;
    if (requestData.length() != 0) {
        const auto bytes = platform::com::hexText(requestData.bytes());
        data = FillTemplate(kDataPart, {{"$BYTE", bytes}});
    }
    return FillTemplate(kDataExchangeRequest,
                        {{"$REF", reference}, {"$COM", number}, {"$DATA", data}});
}

std::string HartDocuments::PadHexEven(std::string_view text) {
    // The zero goes in front, so "ABC" becomes "0ABC" and reads as 0A BC. An empty text is even
    // and stays empty.
    return text.size() % 2 != 0 ? "0" + std::string(text) : std::string(text);
}

// Marks the reply variables with an error. Positions count from 1, and the first two hold the
// status bytes, so marking starts at 3. Items with an index or info mark, and those without a
// variable, are left alone. An empty text skips the language lookup and clears the variables'
// error text.
void HartDocuments::SetReplyError(DDTransaction& transaction, std::int32_t code,
                                  std::string_view text) {
    auto& items = transaction.ReplyItems();
    const auto shown = text.empty() ? std::string() : m_channel.LanguageText(text);
    for (std::int32_t j = 3; j <= items.Count(); ++j) {
        DDDataItem& item = items.Item(j);
        if (!isVariableItem(item) || item.Index() || item.Info() || !item.Variable())
            continue;
        auto& variable = *item.Variable();
        variable.SetErrorCode(code);
        variable.SetErrorText(shown);
        variable.SetAvailable(true);
    }
}

// Stores a value in a reply item. A constant takes it directly; otherwise the item needs a
// variable, which is made from the worker database on first use and stays with the item for later
// calls. Without a database, a reference or an entry for it, the item remains unchanged and
// nothing is reported.
void HartDocuments::SetReplyItemValue(CCommunicationObject& command, DDDataItem& item,
                                      const Variant& value) {
    if (item.Kind() == DDDataItemKind::Constant) {
        item.SetConstantValue(value);
        return;
    }
    if (!item.Variable()) {
        const auto set = command.components();
        const auto db = set ? set->DDWorkerDB() : nullptr;
        if (!db || !item.Reference())
            return;
        auto entry = db->ReadObject(*item.Reference());
        if (!entry)
            return;
        item.SetVariable(std::move(entry->MakeVariable()));
    }
    item.Variable()->SetValue(value);
}

// Common end of an exchange that gave no usable reply: sets the status, the first two reply items,
// the error of the remaining reply variables and the channel's result. Each step has its own
// ignoreErrors, so a failure in one cannot keep the later ones, above all SetLastResult, from
// running.
void HartDocuments::failExchange(CCommunicationObject& command, std::int32_t result,
                                 std::uint8_t communicationStatus, std::int32_t code,
                                 std::string_view text) {
    // The slots are command response, communication status and device status, in that order. One
    // of the first two is always 0, because a reply's first byte means one or the other depending
    // on bit 0x80.
    m_LastStatus = {0, communicationStatus, 0};
    if (auto& transaction = command.Transaction()) {
        auto& items = transaction->ReplyItems();
        if (items.Count() >= 1)
            ignoreErrors([&] {
                SetReplyItemValue(command, items.Item(1),
                                  Variant(std::int32_t{communicationStatus}));
            });
        if (items.Count() >= 2)
            ignoreErrors([&] { SetReplyItemValue(command, items.Item(2), Variant(0)); });
        ignoreErrors([&] { SetReplyError(*transaction, code, text); });
    }
    ignoreErrors([&] { m_channel.SetLastResult(result); });
}

// Evaluates the answer to an exchange. False means there was no usable reply;
// command.ResponseData() and m_ResponseBuffer then still hold what they held before the call, so
// callers must check the result before reading them. True means that reply bytes were stored, even
// when ReadReply found them incomplete or the device returned a non-zero command response.
bool HartDocuments::PostExecuteCommand(CCommunicationObject& command, std::string_view document) {
    pugi::xml_document doc;
    // An empty text fails here too, since pugixml reports a document without a root element as an
    // error.
    if (!doc.load_buffer(document.data(), document.size())) {
        failExchange(command, kChannelNoResponse, kNoResponse, kInvalidDocumentCode,
                     kInvalidDocumentText);
        return false;
    }

    // The error counts only when its attribute has text; an empty communicationError lets the
    // answer be read as a normal response. Without a descriptor, the error's own text is what the
    // reply variables show.
    const auto communicationError =
        GetXmlAttribute(doc, kCommunicationErrorPath, "communicationError", "");
    if (!communicationError.empty()) {
        const auto descriptor =
            GetXmlAttribute(doc, kCommunicationErrorPath, "descriptor", communicationError);
        // A code that is missing, no hex number or below 1 is the usual "no response".
        auto code = hexCode(GetXmlAttribute(doc, kCommunicationErrorPath, "errorCode", "90"))
                        .value_or(kNoResponse);
        if (code < 1)
            code = kNoResponse;
        // errorCode is hexadecimal: the fallback "90" is 144, the same as kNoResponse. A code
        // below 256 also serves as communication status; "100" is 256, which fits no byte, so the
        // status becomes 144 while the reply variables still get 256.
        failExchange(command, kChannelNoResponse,
                     code < 256 ? static_cast<std::uint8_t>(code) : kNoResponse, code, descriptor);
        return false;
    }

    // Neither an error nor a response: the document answers nothing. Its missing status must not
    // read as 0, which would pass for a reply of some other device.
    if (!firstElement(doc, kDataExchangeResponsePath)) {
        failExchange(command, kChannelNoResponse, kNoResponse, kInvalidDocumentCode,
                     kInvalidDocumentText);
        return false;
    }

    // Status values that are no byte cannot be laid out as status bytes: such a response
    // cannot be used at all.
    std::optional<std::uint8_t> statusValue;
    // The command response has precedence: if it has text but is no byte, the answer is refused
    // and the communication status is not consulted. Otherwise the communication status is used
    // with bit 0x80 added, so 16 becomes 144. When neither is given, the value is 128.
    if (const auto response = GetXmlAttribute(doc, kCommandResponsePath, "value", "");
        !response.empty()) {
        statusValue = statusByte(response);
    } else if (const auto status =
                   statusByte(GetXmlAttribute(doc, kCommunicationStatusPath, "value", "0"))) {
        statusValue = static_cast<std::uint8_t>(*status | 0x80);
    }
    const auto deviceStatus = statusByte(GetXmlAttribute(doc, kStatusPath, "deviceStatus", "0"));
    if (!statusValue || !deviceStatus) {
        failExchange(command, kChannelNoResponse, kNoResponse, kInvalidDocumentCode,
                     kInvalidDocumentText);
        return false;
    }
    const auto dataText = GetXmlAttribute(doc, kCommunicationDataPath, "byteArray", "");

    auto* transaction = command.Transaction() ? &*command.Transaction() : nullptr;
    // Positions count from 1. Without a transaction, or with fewer reply items than the position,
    // nothing is written.
    auto setReplyItem = [&](std::int32_t position, std::int32_t value) {
        if (transaction && transaction->ReplyItems().Count() >= position)
            SetReplyItemValue(command, transaction->ReplyItems().Item(position), Variant(value));
    };

    // A non-zero status without data is the whole answer, and there is nothing to decode. With
    // status 6 and device status 64, m_LastStatus becomes {6, 0, 64}; with status 144 it becomes
    // {0, 144, 64}. Status 0 without data goes on below as a reply of just the two status bytes.
    if (trimWhiteSpace(dataText).empty() && *statusValue != 0) {
        if (*statusValue & 0x80)
            m_LastStatus = {0, *statusValue, *deviceStatus};
        else
            m_LastStatus = {*statusValue, 0, *deviceStatus};
        setReplyItem(1, *statusValue);
        setReplyItem(2, *deviceStatus);
        if (transaction)
            SetReplyError(*transaction, *statusValue, "");
        m_channel.SetLastResult(kChannelError);
        return false;
    }

    // The limit applies to the text as received, blanks included, and is checked before anything
    // is copied.
    if (dataText.size() > kMaxDataText) {
        failExchange(command, kChannelError, kNoResponse, kInvalidDocumentCode, kDataTooLongText);
        return false;
    }
    // Blanks go before the padding: "0A 0B" is two bytes, not "00A0B".
    std::string compact;
    compact.reserve(dataText.size());
    for (const char c : dataText)
        if (!isBlank(c))
            compact.push_back(c);
    auto data = platform::com::bytesFromHex(PadHexEven(compact));
    if (!data) {
        failExchange(command, kChannelNoResponse, kNoResponse, kInvalidDocumentCode,
                     kInvalidDocumentText);
        return false;
    }
    // Rebuilds the reply with the two status bytes in front of the data: status 0, device status
    // 64 and "0A0B" give 00 40 0A 0B.
    std::vector<std::uint8_t> reply;
    reply.reserve(data->size() + 2);
    reply.push_back(*statusValue);
    reply.push_back(*deviceStatus);
    reply.insert(reply.end(), data->begin(), data->end());

    // An error left on a sent variable by an earlier exchange must not outlive a reply that could
    // be read.
    if (transaction)
        for (DDDataItem& item : transaction->RequestItems())
            if (isVariableItem(item) && item.Variable()) {
                item.Variable()->SetErrorCode(0);
                item.Variable()->SetErrorText("");
            }

    // The command gets its bytes before the buffer takes the vector over; after the move, reply
    // can no longer be relied on to hold them.
    command.ResponseData().setBytes(reply);
    m_ResponseBuffer = std::move(reply);

    const auto first = m_ResponseBuffer[0];
    const auto second = m_ResponseBuffer[1];
    if (first & 0x80)
        m_LastStatus = {0, first, second};
    else
        m_LastStatus = {first, 0, second};
    setReplyItem(1, first);
    setReplyItem(2, second);

    // Only a communication error blocks this step. A non-zero command response still counts as the
    // device having received the request.
    if (transaction && m_LastStatus[1] == 0) {
        // The device took the request: what was sent is no longer pending, and a variable that
        // is both sent and replied keeps the request's state in the reply.
        auto& requestItems = transaction->RequestItems();
        for (DDDataItem& request : requestItems)
            if (isVariableItem(request) && request.Variable() && !request.Info())
                request.Variable()->SetToBeWritten(false);
        // Runs after the loop above, so the flag copied is the one left by it: cleared for
        // ordinary items, unchanged for those marked as info.
        for (DDDataItem& request : requestItems) {
            if (!isVariableItem(request) || !request.Variable() || !request.Reference())
                continue;
            // Request and reply are matched by name alone, and each reply item of that name is
            // updated. If two request items share a name, the later one decides. Index and info
            // are carried over even when the reply item has no variable yet.
            for (DDDataItem& replyItem : transaction->ReplyItems())
                if (isVariableItem(replyItem) && replyItem.Reference() &&
                    replyItem.Reference()->Name() == request.Reference()->Name()) {
                    if (replyItem.Variable())
                        replyItem.Variable()->SetToBeWritten(request.Variable()->ToBeWritten());
                    replyItem.SetIndex(request.Index());
                    replyItem.SetInfo(request.Info());
                }
        }
    }

    // The audit trail follows ReadReply whatever that returned. Success is then set for a complete
    // reply or a non-zero command response; for an incomplete reply with command response 0, the
    // last result is left as it was, though the function still returns true.
    const bool complete = command.ReadReply();
    m_channel.AuditTrail4Transaction(command);
    if (complete || m_LastStatus[0] != 0)
        m_channel.SetLastResult(kChannelSuccess);
    return true;
}

// Looks a command up by name first, and such a match is returned without comparing its number.
// Only when the name is empty or unknown to the kernel does the search by number begin. None is
// returned without a kernel, or when the number search has no database or finds no match.
std::optional<platform::hart::DDCommand>
HartDocuments::FindCommand(platform::hart::IDDComponents& components, std::int16_t number,
                           const std::string& name) {
    using platform::hart::DDObjectKind;
    const auto kernel = components.DDKernel();
    if (!kernel)
        return std::nullopt;
    if (!name.empty())
        if (auto command =
                kernel->GetSafeCommand(platform::hart::DDObjectRef(name, DDObjectKind::Command)))
            return command;
    const auto db = components.DDWorkerDB();
    if (!db)
        return std::nullopt;
    // The walk goes on after a match: a later command of the same number wins.
    std::optional<platform::hart::DDCommand> found;
    // Object indexes start at 1 and -1 ends the walk. Searching on from index + 1 is what moves it
    // past the entry just seen.
    for (auto index = db->FindNextObject(1, DDObjectKind::Command); index != -1;
         index = db->FindNextObject(index + 1, DDObjectKind::Command)) {
        const auto entry = db->Object(index);
        // The database entry supplies only the definition; the number is compared on the command
        // the kernel returns for it. Entries for which the kernel returns none are passed over.
        auto command = kernel->GetSafeCommand(entry.MakeCommand().Definition());
        if (command && command->Number() == number)
            found = std::move(command);
    }
    return found;
}

// Hands out the attributes as written, without judging them. A part without a value was missing
// from the document, while an empty string was present but empty; an empty or unreadable document
// leaves all parts without a value.
HartDocuments::ExchangeParts HartDocuments::ReadExchangeParts(std::string_view document) {
    ExchangeParts parts;
    pugi::xml_document doc;
    if (document.empty() || !doc.load_buffer(document.data(), document.size()))
        return parts;
    parts.byteArray = attributeOf(doc, kCommunicationDataPath, "byteArray");
    parts.communicationError = attributeOf(doc, kCommunicationErrorPath, "communicationError");
    parts.commandResponse = attributeOf(doc, kCommandResponsePath, "value");
    return parts;
}

// Fills the result step by step and returns at the first missing piece, keeping what was read so
// far. Accepted says only that no communication error was named; complete is set at the very end,
// once the reference and a usable polling address are there.
HartDocuments::ConnectResponse HartDocuments::ReadConnectResponse(std::string_view document) {
    ConnectResponse result;
    if (document.empty())
        return result;
    pugi::xml_document doc;
    doc.load_buffer(document.data(), document.size());
    if (!GetXmlAttribute(doc, kCommunicationErrorPath, "communicationError", "").empty()) {
        result.outcome = ConnectResponse::Outcome::Refused;
        return result;
    }
    result.outcome = ConnectResponse::Outcome::Accepted;
    const auto response = firstElement(doc, kConnectResponsePath);
    if (!response)
        return result;
    if (const auto tag = response.attribute("fdt:tag"))
        result.tag = tag.value();
    const auto reference = response.attribute("communicationReference");
    if (!reference)
        return result;
    result.communicationReference = reference.value();
    // The long address is optional as a whole, but once the element exists all five parts are
    // required. They are joined as written, without separator or padding: "26", "5", "1", "2", "3"
    // give "265123".
    if (const auto longAddress = firstElement(doc, kLongAddressPath)) {
        std::string joined;
        for (const char* part :
             {"manufacturerId", "deviceTypeId", "address1", "address2", "address3"}) {
            const auto attribute = longAddress.attribute(part);
            if (!attribute)
                return result;
            joined += attribute.value();
        }
        result.longAddress = std::move(joined);
    }
    const auto shortAddress = attributeOf(doc, kShortAddressPath, "shortAddress");
    if (!shortAddress)
        return result;
    const auto number =
        platform::com::parseNumber(*shortAddress, platform::com::Locale::invariant());
    // NaN has to be excluded here, because both range comparisons below would be false for it and
    // let it through to the cast.
    if (!number || !std::isfinite(*number))
        return result;
    // Halves go to the even neighbour, so "2.5" gives 2 and "3.5" gives 4. The range is checked
    // before the cast, since converting a double that does not fit into an int32 is undefined.
    const double rounded = platform::com::roundHalfEven(*number);
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return result;
    result.pollingAddress = static_cast<std::int32_t>(rounded);
    result.complete = true;
    return result;
}

} // namespace lib
