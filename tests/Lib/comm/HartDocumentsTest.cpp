/*
 * Checks how HART communication documents are written and read. One group of tests compares the
 * request texts built for data exchange, connect and disconnect with complete expected documents.
 * Another posts response documents to a fresh exchange record and checks the status bytes, the
 * channel's last result, the reply variables and the raw bytes that follow from them. The rest
 * cover hex padding, connect responses and the search for a command by name or number, which need
 * no exchange record.
 */
#include "Lib/comm/HartDocuments.h"

#include "tests/Lib/comm/CommTestSet.h"
#include "tests/support/StubKernel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace platform::hart;
using namespace testsupport;
using lib::CCommunicationObject;
using lib::HartDocuments;
using platform::com::Variant;

// Leaves the FDT element open, so each document built on it has to end with its closing tag.
const std::string kEnvelope = "<?xml version=\"1.0\"?><FDT "
                              "xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                              "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

// The status text is placed right behind the opening of the Status tag, so it has to start either
// with a blank and attributes or with the bracket that closes the tag.
std::string dataExchangeResponse(const std::string& status, const std::string& data) {
    return kEnvelope + "<DataExchangeResponse><Status" + status + "</Status>" + data +
           "</DataExchangeResponse></FDT>";
}

/// A response with CommandResponse `code`, deviceStatus `device` and byteArray `data` (none
/// when empty).
std::string response(int code, int device, const std::string& data) {
    // Both numbers are written in decimal while the data are hex: a device status of 64 shows up
    // as 40 in the reply bytes.
    return dataExchangeResponse(
        " deviceStatus=\"" + std::to_string(device) + "\"><CommandResponse value=\"" +
            std::to_string(code) + "\"/>",
        data.empty() ? "" : "<fdt:CommunicationData byteArray=\"" + data + "\"/>");
}

std::string communicationError(const std::string& attributes) {
    return kEnvelope + "<fdt:CommunicationError " + attributes + "/></FDT>";
}

class HartDocumentsTest : public CommTest {
protected:
    /// Command 3's transaction: two request bytes and a current and a primary variable reply.
    DDTransaction command3() {
        DDTransaction transaction(0);
        transaction.RequestItems().Add(constant(1));
        transaction.RequestItems().Add(constant(2));
        // The two status items are filled from the Status element, which leaves five data bytes
        // for the items added here: four for the float at position 3 and one for the index
        // variable at position 4. Fewer bytes make the reply too short.
        auto reply = statusItems();
        reply.Add(item(variable("current", ddvTFloat, 4, 1.0f)));
        auto index = item(variable("index_var", ddvTUnsigned, 1, 1));
        index.SetIndex(true);
        reply.Add(index);
        transaction.SetReplyItems(reply);
        return transaction;
    }
    HartDocuments& documents() { return set->channel->documents; }
    bool post(CCommunicationObject& record, const std::string& document) {
        return documents().PostExecuteCommand(record, document);
    }
};

// Compares whole documents, so the order of attributes and the blanks count too. Command 300 does
// not fit a one-byte number; it goes out as 31 with the real number in the first two data bytes.
// 300 is 012C in hex, which with the request byte AB gives 012CAB. Without request bytes the
// request element closes itself and holds no data element.
TEST_F(HartDocumentsTest, DataExchangeRequestTexts) {
    const auto prefix = kEnvelope + "<DataExchangeRequest ";
    const struct {
        const char* what;
        std::int16_t number;
        Items request;
        const char* reference;
        std::string document;
    } cases[] = {
        {"command 3 with two bytes",
         3,
         {constant(1), constant(2)},
         "ref-7",
         prefix + "commandNumber=\"3\" communicationReference=\"ref-7\" "
                  "><fdt:CommunicationData byteArray=\"0102\"/></DataExchangeRequest></FDT>"},
        {"no request bytes",
         3,
         {},
         "ref-7",
         prefix + "commandNumber=\"3\" communicationReference=\"ref-7\" /></FDT>"},
        {"extended command travels as 31",
         300,
         {constant(0xAB)},
         "r",
         prefix + "commandNumber=\"31\" communicationReference=\"r\" "
                  "><fdt:CommunicationData byteArray=\"012CAB\"/></DataExchangeRequest></FDT>"},
        {"command 0",
         0,
         {},
         "r",
         prefix + "commandNumber=\"0\" communicationReference=\"r\" /></FDT>"},
        {"a reference from the frame is escaped and never filled",
         3,
         {},
         "a\"b<$DATA>&$COM",
         prefix + "commandNumber=\"3\" communicationReference=\"a&quot;b&lt;$DATA&gt;&amp;$COM\" "
                  "/></FDT>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DDTransaction transaction(0);
        transaction.SetRequestItems(listOf(c.request));
        auto record = exchange(c.number, transaction);
        // None of the expected texts holds these four bytes, so a builder that sent the buffer as
        // it stands, without encoding the request items anew, would fail here.
        record->RequestData().setBytes({0xFF, 0xFF, 0xFF, 0xFF}); // left from an earlier send
        EXPECT_EQ(HartDocuments::BuildDataExchangeRequest(*record, c.reference), c.document);
    }
}

TEST_F(HartDocumentsTest, ConnectAndDisconnectRequestTexts) {
    // The tag's filling is left out; numbers are digits alone.
    EXPECT_EQ(HartDocuments::BuildConnectRequest("PT-100  ", 0),
              kEnvelope + "<ConnectRequest fdt:tag=\"PT-100\"><ShortAddress shortAddress=\"0\"/>"
                          "</ConnectRequest></FDT>");
    // Text that looks like a placeholder is kept as part of the tag, with only the XML characters
    // escaped, and a negative polling address is written with its sign.
    EXPECT_EQ(HartDocuments::BuildConnectRequest("A&B \"$ADDR\"", -3),
              kEnvelope + "<ConnectRequest fdt:tag=\"A&amp;B &quot;$ADDR&quot;\"><ShortAddress "
                          "shortAddress=\"-3\"/></ConnectRequest></FDT>");
    EXPECT_EQ(HartDocuments::BuildDisconnectRequest("ref<1>"),
              kEnvelope + "<DisconnectRequest communicationReference=\"ref&lt;1&gt;\"/></FDT>");
}

TEST_F(HartDocumentsTest, PadHexEven) {
    EXPECT_EQ(HartDocuments::PadHexEven(""), "");
    EXPECT_EQ(HartDocuments::PadHexEven("ABC"), "0ABC");
    EXPECT_EQ(HartDocuments::PadHexEven("AB"), "AB");
}

// Each case posts one document to a fresh record of command 3. The last result tells the kinds
// apart: 0 for a decoded reply, -1 for one that is too short, too long or has a status but no
// data, and -4 for a communication error or a document that cannot be read as a response.
TEST_F(HartDocumentsTest, ResponsesOfEveryKind) {
    const std::string kilobyte(1024, '0');
    const struct {
        const char* what;
        std::string document;
        bool taken;
        // Holds response code, communication status and device status, in that order. A
        // CommunicationStatus value is stored with its top bit set, so 2 becomes 130, and 144
        // stands where no usable code was given.
        StatusByteArray status;
        std::int32_t lastResult;
        // Item 1 receives the communication status when there is one and the response code
        // otherwise; item 2 receives the device status.
        Variant item1, item2;
        // The errorCode attribute is read as hex. 1FF is 511 and stays whole here, but it does not
        // fit a byte, so the status falls back to 144; 84 is 132 and fits both. A document that
        // cannot be used gives -1.
        std::int32_t errorCode; ///< of the data reply variable
        const char* errorText;
        // The response code and device status make the first two bytes and the data follow them;
        // ABC is padded in front and ends up as 0A BC.
        const char* responseData; ///< the record's reply bytes; nullptr: untouched
    } cases[] = {
        {"data",
         response(0, 64, "0A0B0C0D0E"),
         true,
         {0, 0, 64},
         0,
         Variant(0),
         Variant(64),
         0,
         "",
         "00 40 0A 0B 0C 0D 0E"},
        {"odd hex length",
         response(0, 0, "ABC"),
         true,
         {0, 0, 0},
         -1,
         Variant(0),
         Variant(0),
         CCommunicationObject::kShortReplyError,
         "Not enough bytes received!",
         "00 00 0A BC"},
        {"blanks between bytes",
         response(0, 0, "3F 80 00 00 07"),
         true,
         {0, 0, 0},
         0,
         Variant(0),
         Variant(0),
         0,
         "",
         "00 00 3F 80 00 00 07"},
        {"response code with data",
         response(8, 0, "3F80000001"),
         true,
         {8, 0, 0},
         0,
         Variant(8),
         Variant(0),
         0,
         "",
         "08 00 3F 80 00 00 01"},
        {"communication status without data",
         dataExchangeResponse("><CommunicationStatus value=\"2\"/>", ""),
         false,
         {0, 130, 0},
         -1,
         Variant(130),
         Variant(0),
         130,
         "",
         nullptr},
        {"response code without data",
         response(5, 16, ""),
         false,
         {5, 0, 16},
         -1,
         Variant(5),
         Variant(16),
         5,
         "",
         nullptr},
        {"command response wins over communication status",
         dataExchangeResponse("><CommunicationStatus value=\"2\"/><CommandResponse value=\"0\"/>",
                              "<fdt:CommunicationData byteArray=\"0000000000\"/>"),
         true,
         {0, 0, 0},
         0,
         Variant(0),
         Variant(0),
         0,
         "",
         "00 00 00 00 00 00 00"},
        {"communication error with code 1FF",
         communicationError("communicationError=\"e\" descriptor=\"Lost\" errorCode=\"1FF\""),
         false,
         {0, 144, 0},
         -4,
         Variant(144),
         Variant(0),
         511,
         "Lost",
         nullptr},
        {"communication error without code or descriptor",
         communicationError("communicationError=\"Timeout\""),
         false,
         {0, 144, 0},
         -4,
         Variant(144),
         Variant(0),
         144,
         "Timeout",
         nullptr},
        {"communication error with small code",
         communicationError("communicationError=\"x\" errorCode=\"84\""),
         false,
         {0, 0x84, 0},
         -4,
         Variant(0x84),
         Variant(0),
         0x84,
         "x",
         nullptr},
        {"communication error with a code that is no hex number",
         communicationError("communicationError=\"x\" errorCode=\"zz\""),
         false,
         {0, 144, 0},
         -4,
         Variant(144),
         Variant(0),
         144,
         "x",
         nullptr},
        {"no XML",
         "<FDT><unclosed",
         false,
         {0, 144, 0},
         -4,
         Variant(144),
         Variant(0),
         -1,
         "Invalid XML Document",
         nullptr},
        {"well-formed but no response",
         "<FDT/>",
         false,
         {0, 144, 0},
         -4,
         Variant(144),
         Variant(0),
         -1,
         "Invalid XML Document",
         nullptr},
        {"status that is no byte",
         response(300, 0, "00"),
         false,
         {0, 144, 0},
         -4,
         Variant(144),
         Variant(0),
         -1,
         "Invalid XML Document",
         nullptr},
        {"device status that is no number",
         dataExchangeResponse(" deviceStatus=\"x\"><CommandResponse value=\"0\"/>", ""),
         false,
         {0, 144, 0},
         -4,
         Variant(144),
         Variant(0),
         -1,
         "Invalid XML Document",
         nullptr},
        {"data that are no hex",
         response(0, 0, "0G"),
         false,
         {0, 144, 0},
         -4,
         Variant(144),
         Variant(0),
         -1,
         "Invalid XML Document",
         nullptr},
        {"1025 hex characters",
         response(0, 0, kilobyte + "0"),
         false,
         {0, 144, 0},
         -1,
         Variant(144),
         Variant(0),
         -1,
         "Response data too long",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither 100 nor a status of three nines is expected in any case, so a value that was not
        // written shows up as a failure.
        set->channel->lastResult = 100;
        documents().SetLastStatus({9, 9, 9});
        auto record = exchange(3, command3());
        EXPECT_EQ(post(*record, c.document), c.taken);
        EXPECT_EQ(documents().LastStatus(), c.status);
        EXPECT_EQ(set->channel->lastResult, c.lastResult);
        EXPECT_EQ(replyVariable(*record, 1).Value(), c.item1);
        EXPECT_EQ(replyVariable(*record, 2).Value(), c.item2);
        EXPECT_EQ(replyVariable(*record, 3).ErrorCode(), c.errorCode);
        EXPECT_EQ(replyVariable(*record, 3).ErrorText(), c.errorText);
        // An INDEX item is never marked as failed; only a reply too short for it marks it.
        EXPECT_EQ(replyVariable(*record, 4).ErrorCode(),
                  c.errorCode == CCommunicationObject::kShortReplyError ? c.errorCode : 0);
        if (c.responseData) {
            EXPECT_EQ(hex(record->ResponseData().bytes()), c.responseData);
            EXPECT_EQ(documents().ResponseBuffer(), record->ResponseData().bytes());
        } else {
            EXPECT_THAT(record->ResponseData().bytes(), testing::IsEmpty());
        }
    }
}

// The data fill the limit of 1024 characters, or 512 bytes: four for the float, one for the index
// variable and 507 for the block. The 1016 characters of 4 make 508 bytes of 44 hex, the letter D;
// the index variable takes the first and the block the rest.
TEST_F(HartDocumentsTest, KilobyteOfDataIsDecoded) {
    auto transaction = command3();
    transaction.ReplyItems().Add(item(variable("block", ddvTAscii, 507)));
    auto record = exchange(3, transaction);
    EXPECT_TRUE(post(*record, response(0, 0, "3F800000" + std::string(1016, '4'))));
    EXPECT_EQ(set->channel->lastResult, 0);
    EXPECT_EQ(replyVariable(*record, 5).Value().toString(), std::string(507, 'D'));
}

TEST_F(HartDocumentsTest, DataReplyIsDecodedIntoTheVariables) {
    auto record = exchange(3, command3());
    // 40490FDB is the IEEE single for pi, most significant byte first, and 07 goes to the index
    // variable.
    EXPECT_TRUE(post(*record, response(0, 0x10, "40490FDB 07")));
    EXPECT_EQ(replyVariable(*record, 3).Value(), Variant(3.14159274f));
    EXPECT_TRUE(replyVariable(*record, 3).Available());
    EXPECT_EQ(replyVariable(*record, 4).Value(), Variant(7));
    EXPECT_EQ(set->channel->auditCalls, 1);
}

// Posts the same data twice, once with response code 0 and once with a communication status.
// Acceptance clears the pending mark of pv_unit in the request and carries this over to the reply,
// where the variable then takes the replied 2. Without acceptance the mark stays and protects the
// value 1 that is still to be written.
TEST_F(HartDocumentsTest, AcceptedRequestIsNoLongerPendingAndCarriesOverToTheReply) {
    DDTransaction transaction(0);
    auto sent = variable("pv_unit", ddvTEnumerated, 1, 1);
    sent.SetToBeWritten(true);
    auto sentInfo = variable("info_var", ddvTUnsigned, 1, 3);
    sentInfo.SetToBeWritten(true);
    sentInfo.SetErrorCode(0x84);
    auto infoItem = item(sentInfo);
    // Acceptance passes this flag on to the reply item, and an info item keeps its own value: 3
    // stays although the data say 4. In the other round the reply item lacks the flag and takes
    // the 4.
    infoItem.SetInfo(true);
    transaction.RequestItems().Add(item(sent));
    transaction.RequestItems().Add(infoItem);
    auto reply = statusItems();
    auto repliedUnit = variable("pv_unit", ddvTEnumerated, 1, 1);
    repliedUnit.SetToBeWritten(true);
    reply.Add(item(repliedUnit));
    reply.Add(item(variable("info_var", ddvTUnsigned, 1, 3)));
    transaction.SetReplyItems(reply);

    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        auto record = exchange(6, transaction);
        const auto document =
            accepted
                ? response(0, 0, "0204")
                : dataExchangeResponse(" deviceStatus=\"0\"><CommunicationStatus value=\"8\"/>",
                                       "<fdt:CommunicationData byteArray=\"0204\"/>");
        EXPECT_TRUE(post(*record, document));
        const auto& requests = record->Transaction()->RequestItems();
        EXPECT_EQ(requests.Item(1).Variable()->ToBeWritten(), !accepted);
        EXPECT_TRUE(requests.Item(2).Variable()->ToBeWritten());
        EXPECT_EQ(requests.Item(2).Variable()->ErrorCode(), 0);
        const auto& replies = record->Transaction()->ReplyItems();
        EXPECT_EQ(replies.Item(3).Variable()->Value(), Variant(accepted ? 2 : 1));
        EXPECT_EQ(replies.Item(4).Info(), accepted);
        EXPECT_EQ(replies.Item(4).Variable()->Value(), Variant(accepted ? 3 : 4));
    }
}

TEST_F(HartDocumentsTest, ReplyItemsAreBoundFromTheWorkerDatabase) {
    // The stored 99 differs from the expected 144, so the check proves that the item was both
    // found here and overwritten with the communication status.
    set->db->entries["response_code"] = variable("response_code", ddvTUnsigned, 1, 99).Entry();
    DDTransaction transaction(0);
    transaction.ReplyItems().Add(DDDataItem(DDObjectRef("response_code", DDObjectKind::Variable)));
    transaction.ReplyItems().Add(DDDataItem(DDObjectRef("not_in_db", DDObjectKind::Variable)));
    transaction.ReplyItems().Add(constant(0));
    auto record = exchange(1, transaction);
    EXPECT_FALSE(post(*record, communicationError("communicationError=\"x\"")));
    const auto& items = record->Transaction()->ReplyItems();
    ASSERT_TRUE(items.Item(1).Variable());
    EXPECT_EQ(items.Item(1).Variable()->Value(), Variant(144));
    EXPECT_FALSE(items.Item(2).Variable());
    EXPECT_EQ(items.Item(3).ConstantValue(), Variant(0));
}

TEST_F(HartDocumentsTest, MalformedDocumentsNeverTouchRequestOnlyVariables) {
    // The entries fail for different reasons, among them a missing response element, missing data
    // and data of the wrong length. The reply items need five bytes; FFFFFFFF brings four, and
    // 3000 characters exceed the limit of 1024. Error code FFFFFFFFFF is wider than 32 bits.
    const std::string documents[] = {
        "",
        "<",
        kEnvelope + "</FDT>",
        response(0, 0, ""),
        response(0, 0, "FFFFFFFF"),
        response(0, 0, std::string(3000, 'F')),
        response(255, 255, "00"),
        dataExchangeResponse(" deviceStatus=\"-1\"><CommandResponse value=\"-1\"/>", ""),
        communicationError("communicationError=\"x\" errorCode=\"FFFFFFFFFF\""),
        "<!DOCTYPE FDT [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><FDT>&e;</FDT>",
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document.substr(0, 120));
        auto transaction = command3();
        transaction.RequestItems().Add(item(variable("request_only", ddvTFloat, 4, 2.0f)));
        auto record = exchange(3, transaction);
        post(*record, document);
        const auto& untouched = *record->Transaction()->RequestItems().Item(3).Variable();
        EXPECT_EQ(untouched.Value(), Variant(2.0f));
        EXPECT_NE(set->channel->lastResult, 0) << "a failed exchange never reads as success";
    }
}

TEST_F(HartDocumentsTest, ConnectResponses) {
    using Outcome = HartDocuments::ConnectResponse::Outcome;
    const std::string full = kEnvelope +
                             "<ConnectResponse fdt:tag=\"PT-100\" communicationReference=\"c1\">"
                             "<LongAddress manufacturerId=\"26\" deviceTypeId=\"7\" address1=\"1\" "
                             "address2=\"2\" address3=\"3\"/><ShortAddress shortAddress=\"5\"/>"
                             "</ConnectResponse></FDT>";
    const struct {
        const char* what;
        std::string document;
        // In these cases an error with a non-empty text counts as refused and an empty document as
        // empty. Accepted does not tell that the document could be read: text that is not XML gets
        // it too, with no field set and complete false.
        Outcome outcome;
        // The long address is its five parts joined as written, without padding: 26, 7, 1, 2 and 3
        // give 267123. A missing part stops the reading there, so the short address behind it
        // stays unset as well.
        std::optional<std::string> tag, reference, longAddress;
        std::optional<std::int32_t> address;
        // True in the cases that gave both a communication reference and a short address; tag and
        // long address may be missing.
        bool complete;
    } cases[] = {
        {"empty", "", Outcome::Empty, {}, {}, {}, {}, false},
        {"communication error",
         communicationError("communicationError=\"busy\""),
         Outcome::Refused,
         {},
         {},
         {},
         {},
         false},
        {"complete", full, Outcome::Accepted, "PT-100", "c1", "267123", 5, true},
        {"empty communication error counts as success",
         kEnvelope + "<fdt:CommunicationError communicationError=\"\"/><ConnectResponse "
                     "communicationReference=\"c2\"><ShortAddress shortAddress=\"0\"/>"
                     "</ConnectResponse></FDT>",
         Outcome::Accepted,
         {},
         "c2",
         {},
         0,
         true},
        {"long address without a part ends before the short address",
         kEnvelope + "<ConnectResponse communicationReference=\"c3\"><LongAddress "
                     "manufacturerId=\"26\"/><ShortAddress shortAddress=\"5\"/>"
                     "</ConnectResponse></FDT>",
         Outcome::Accepted,
         {},
         "c3",
         {},
         {},
         false},
        {"no reference",
         kEnvelope + "<ConnectResponse fdt:tag=\"T\"/></FDT>",
         Outcome::Accepted,
         "T",
         {},
         {},
         {},
         false},
        {"not XML", "<<<", Outcome::Accepted, {}, {}, {}, {}, false},
        {"short address that is no number",
         kEnvelope + "<ConnectResponse communicationReference=\"c4\"><ShortAddress "
                     "shortAddress=\"x\"/></ConnectResponse></FDT>",
         Outcome::Accepted,
         {},
         "c4",
         {},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = HartDocuments::ReadConnectResponse(c.document);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.tag, c.tag);
        EXPECT_EQ(read.communicationReference, c.reference);
        EXPECT_EQ(read.longAddress, c.longAddress);
        EXPECT_EQ(read.pollingAddress, c.address);
        EXPECT_EQ(read.complete, c.complete);
    }
}

/// A kernel that computes a command by giving it the number its name ends in, and knows no
/// command whose name starts with "unknown".
class NumberingKernel : public StubKernel {
public:
    std::optional<DDCommand> GetSafeCommand(const DDObjectRef& definition) override {
        // This check comes first because the text behind the last underscore of unknown_name is no
        // number and std::stoi would throw.
        if (definition.Name().starts_with("unknown"))
            return std::nullopt;
        DDCommand command(definition);
        // Parses the text behind the last underscore, so second_read_pv_3 gives 3. A name without
        // an underscore is parsed from its start.
        command.SetNumber(static_cast<std::int16_t>(
            std::stoi(definition.Name().substr(definition.Name().find_last_of('_') + 1))));
        return command;
    }
};

/// A worker database holding commands at positions 1.. in the order given.
class CommandListDB : public MapWorkerDB {
public:
    std::vector<std::string> commands;
    // The start position is itself a candidate, so a caller has to pass the last hit plus one to
    // move on. With three commands, 3 gives 3 and 4 gives -1, the end. The kind is not looked at,
    // since the list holds commands alone.
    std::int32_t FindNextObject(std::int32_t start, std::optional<DDObjectKind>) override {
        return start <= static_cast<std::int32_t>(commands.size()) ? start : -1;
    }
    // Positions count from 1 and the vector from 0. The command is returned without a number,
    // which the kernel supplies when it computes the command from its name.
    WorkerDBEntry Object(std::int32_t index) override {
        return DDCommand(DDObjectRef(commands.at(index - 1), DDObjectKind::Command)).Entry();
    }
};

class KernelComponents : public TestComponents {
public:
    std::shared_ptr<IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<IDDWorkerDB> DDWorkerDB() override { return commands; }
    std::shared_ptr<NumberingKernel> kernel = std::make_shared<NumberingKernel>();
    std::shared_ptr<CommandListDB> commands = std::make_shared<CommandListDB>();
};

// A known name decides alone: read_tag_13 is found although 18 was asked for. An empty or unknown
// name leads to a search by number through the list, where the last match counts, so 3 gives
// second_read_pv_3 and not read_pv_3. A number that no command has gives no result.
TEST(HartDocumentsFindCommand, ByNameElseTheLastOfThatNumber) {
    KernelComponents components;
    components.commands->commands = {"read_pv_3", "second_read_pv_3", "write_tag_18"};
    const struct {
        std::int16_t number;
        const char* name;
        const char* found; ///< nullptr: none
    } cases[] = {
        {18, "read_tag_13", "read_tag_13"},
        {3, "", "second_read_pv_3"},
        {3, "unknown_name", "second_read_pv_3"},
        {18, "", "write_tag_18"},
        {48, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::to_string(c.number));
        const auto command = HartDocuments::FindCommand(components, c.number, c.name);
        ASSERT_EQ(command.has_value(), c.found != nullptr);
        if (command) {
            EXPECT_EQ(command->Definition().Name(), c.found);
        }
    }
}

} // namespace
