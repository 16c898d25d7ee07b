/*
 * Drives a frame's HART channel with XML request documents and checks the answers that come back
 * through a callback object, mostly against a simulated device on virtual time. A request returns
 * only whether the channel took it; its answer waits until runFor lets the clock run, so a test
 * must call runFor before it looks for one. Transactions and disconnects name the communication
 * reference from an earlier connect answer. Answers collect in one shared event list, which has to
 * be cleared wherever a later check counts from zero.
 */
#include "frame/HartChannel.h"

#include "frame/FdtXml.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IFdtCommunicationEvents.h"
#include "platform/fdt/ProtocolIds.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kHart(platform::fdt::kProtocolIdHart);
// Opens the FDT element without closing it, so whoever appends to it must end with "</FDT>". The
// expected response below starts with the same text, which ties both directions to one header.
const std::string kHead = "<?xml version=\"1.0\"?><FDT "
                          "xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                          "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

// The request texts exactly as the DTM writes them.
std::string connectRequest(const std::string& tag, int address) {
    // The tag goes in unescaped, so it must hold no XML special characters. An empty tag is still
    // written as fdt:tag="", and a connect with it takes whatever device sits at the address.
    return kHead + "<ConnectRequest fdt:tag=\"" + tag + "\"><ShortAddress shortAddress=\"" +
           std::to_string(address) + "\"/></ConnectRequest></FDT>";
}

// The bytes are hexadecimal text, two digits for each byte, so "0200" sends two. Empty bytes close
// the request element at once and leave out the CommunicationData child, as for a command without
// data.
std::string exchangeRequest(const std::string& reference, int command, const std::string& bytes) {
    return kHead + "<DataExchangeRequest commandNumber=\"" + std::to_string(command) +
           "\" communicationReference=\"" + reference + "\" " +
           (bytes.empty()
                ? "/>"
                : "><fdt:CommunicationData byteArray=\"" + bytes + "\"/></DataExchangeRequest>") +
           "</FDT>";
}

std::string disconnectRequest(const std::string& reference) {
    return kHead + "<DisconnectRequest communicationReference=\"" + reference + "\"/></FDT>";
}

// Gives an empty string when the node or the attribute is missing, because pugixml's null handles
// can be chained. A missing attribute and an empty one therefore look the same, while a document
// that does not parse gives a text of its own. Names carry their prefix as written, such as
// "fdt:tag", since pugixml does not resolve namespaces.
std::string attributeAt(const std::string& document, const char* xpath, const char* name) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return "<unparsable>";
    return doc.select_node(xpath).node().attribute(name).value();
}

// Puts the four kinds of callback into one list in order of arrival, so a test can check the order
// across kinds as well as the content.
class RecordingEvents : public platform::fdt::IFdtCommunicationEvents {
public:
    struct Event {
        std::string kind;
        std::string invokeId;
        std::string document;
    };

    // An abort belongs to no request, so its invoke id stays empty and the bare reference takes
    // the place of the document.
    void OnAbort(const std::string& reference) override { add("Abort", "", reference); }
    void OnConnectResponse(const std::string& id, const std::string& response) override {
        add("Connect", id, response);
    }
    void OnDisconnectResponse(const std::string& id, const std::string& response) override {
        add("Disconnect", id, response);
    }
    void OnTransactionResponse(const std::string& id, const std::string& response) override {
        add("Transaction", id, response);
    }

    std::vector<Event> events;
    // While set, each callback throws after it has been recorded, which stands for a caller that
    // fails while it handles an answer.
    bool fail = false;

private:
    void add(const char* kind, const std::string& id, const std::string& document) {
        // The event is stored before the throw, so a failing callback still leaves its trace in
        // the list.
        events.push_back({kind, id, document});
        if (fail)
            throw platform::com::ComError(platform::com::E_FAIL, "RecordingEvents", "refused");
    }
};

// The clock comes from the base class and so exists before the simulated frame that is built on
// it. The test holds the owning pointer to the event object, and a test may reset it to play a
// caller that has gone.
class HartChannelTest : public testsupport::VirtualTimeTest {
protected:
    /// Connects to the device at address 0 and answers the communication reference.
    std::string connect() {
        EXPECT_TRUE(channel().ConnectRequest(events, "c1", kHart, connectRequest("", 0)));
        runFor(0ms);
        // An ASSERT would not compile here, because it returns without a value from a function
        // that has to return a string.
        EXPECT_FALSE(events->events.empty());
        const auto reference = attributeAt(events->events.back().document, "/FDT/ConnectResponse",
                                           "communicationReference");
        // The connect answer is taken out of the list, so a test that starts with connect() counts
        // only the events of its own requests. The reference is a copy and outlives the clearing.
        events->events.clear();
        return reference;
    }
    frame::HartChannel& channel() { return frame.channel(); }

    testsupport::SimulatedFrameChannel frame{clock};
    std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
};

TEST_F(HartChannelTest, ConnectAnswersLaterWithTheDeviceIdentity) {
    // The request names its device by tag and address, and the answer must carry both again.
    EXPECT_TRUE(channel().ConnectRequest(events, "c1", kHart, connectRequest("PT-101", 0)));
    EXPECT_TRUE(events->events.empty()) << "the answer never comes inside the request";
    runFor(0ms);
    ASSERT_EQ(events->events.size(), 1u);
    const auto& answer = events->events[0];
    EXPECT_EQ(answer.kind, "Connect");
    EXPECT_EQ(answer.invokeId, "c1");
    EXPECT_EQ(attributeAt(answer.document, "/FDT/ConnectResponse", "fdt:tag"), "PT-101");
    EXPECT_EQ(attributeAt(answer.document, "/FDT/ConnectResponse/LongAddress", "deviceTypeId"),
              "167");
    EXPECT_EQ(attributeAt(answer.document, "/FDT/ConnectResponse/ShortAddress", "shortAddress"),
              "0");
    EXPECT_EQ(channel().connections().size(), 1u);
    // The count for command 0 is 1: connecting costs one identity request to the device, and a
    // test that counts that command has to allow for it.
    EXPECT_EQ(frame.device().requestCount(0), 1) << "the channel identifies the device";
}

TEST_F(HartChannelTest, DataExchangeRequestGetsTheDeviceBytes) {
    const auto reference = connect();
    EXPECT_TRUE(channel().TransactionRequest("t1", exchangeRequest(reference, 0, "")));
    EXPECT_TRUE(channel().TransactionRequest("t2", exchangeRequest(reference, 31, "0200")));
    // Both requests are outstanding together before the clock moves, and the answers then arrive
    // in the order of the requests, each with its own invoke id.
    EXPECT_EQ(channel().pendingResponses(), 2u);
    runFor(0ms);
    ASSERT_EQ(events->events.size(), 2u);
    const auto& identity = events->events[0];
    EXPECT_EQ(identity.kind, "Transaction");
    EXPECT_EQ(identity.invokeId, "t1");
    // The whole text is compared, so the order of attributes and the spelling of the empty status
    // values are fixed too, beyond what a parsed comparison would notice.
    EXPECT_EQ(identity.document,
              kHead + "<DataExchangeResponse commandNumber=\"0\" communicationReference=\"" +
                  reference +
                  "\"><Status deviceStatus=\"0\"><CommandResponse value=\"0\"/></Status>"
                  "<fdt:CommunicationData byteArray=\"FEE3A705070"
                  "30C10001A2B3C050400050060F360F301\"/></DataExchangeResponse></FDT>");
    EXPECT_EQ(attributeAt(events->events[1].document, "//fdt:CommunicationData", "byteArray"),
              "0200444500");
}

TEST_F(HartChannelTest, EveryDocumentBothWaysIsValid) {
    testsupport::FdtTestSchemas schemas;
    // Every request is kept as the very text that was sent, so that the schema check further down
    // sees what the channel saw.
    std::vector<std::string> requests = {connectRequest("PT-101", 0)};
    EXPECT_TRUE(channel().ConnectRequest(events, "c1", kHart, requests.back()));
    runFor(0ms);
    ASSERT_EQ(events->events.size(), 1u);
    const auto reference =
        attributeAt(events->events[0].document, "/FDT/ConnectResponse", "communicationReference");
    EXPECT_EQ(reference.find_first_of("{}"), std::string::npos) << "a uuid has no braces";
    // Set after the connect, so that the identity request is not the one garbled. It spends itself
    // on the first of the three exchanges below.
    frame.device().commError(0x10);
    for (const auto& [command, bytes] : {std::pair{1, ""}, std::pair{0, ""}, std::pair{6, "05"}}) {
        requests.push_back(exchangeRequest(reference, command, bytes));
        EXPECT_TRUE(channel().TransactionRequest("t", requests.back()));
    }
    // Without this option the silent request would stay unanswered, and no communication error
    // document would come up for the schema check.
    channel().options().answerSilentTransaction = true;
    frame.device().silent(1);
    EXPECT_TRUE(channel().TransactionRequest("quiet", exchangeRequest(reference, 1, "")));
    // The disconnect is sent while the silent transaction still waits. Its error answer arrives
    // all the same, which the count of six relies on.
    requests.push_back(disconnectRequest(reference));
    EXPECT_TRUE(channel().DisconnectRequest("d1", requests.back()));
    // The answer for a silent device takes 500 ms of virtual time, so running for 0 ms as
    // elsewhere would miss it.
    runFor(1s);
    for (const auto& request : requests)
        EXPECT_EQ(schemas.refusal(request), "") << request;
    // The connect's answer, a garbled reply, two with data, a communication error and the
    // disconnect's answer.
    ASSERT_EQ(events->events.size(), 6u);
    for (const auto& answer : events->events)
        EXPECT_EQ(schemas.refusal(answer.document), "") << answer.document;
}

// Needs only the schemas, with neither channel nor clock, hence a plain TEST. refusal() gives an
// empty string for a document that the schemas accept.
TEST(HartCommunicationSchema, TakesTheVersionConnectionTimingAndBurstAttributes) {
    // What another DTM or channel may write besides what ours write: each attribute with its
    // type, so that a value of another type is refused.
    testsupport::FdtTestSchemas schemas;
    const std::string head = "<?xml version=\"1.0\"?><FDT schemaVersion=\"1.21\" "
                             "xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                             "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";
    const std::string reference = "9E7E2A61-1C43-4F7B-9B0A-5B6C2D3E4F50";
    const std::string documents[] = {
        head + "<ConnectRequest fdt:tag=\"PT-101\" longFrameRequired=\"1\" primaryMaster=\"0\" "
               "preambleCount=\"20\"><ShortAddress shortAddress=\"0\"/></ConnectRequest></FDT>",
        head + "<ConnectResponse communicationReference=\"" + reference +
            "\" longFrameRequired=\"0\" primaryMaster=\"1\" preambleCount=\"5\" "
            "burstModeDetected=\"1\"/></FDT>",
        head + "<DataExchangeRequest commandNumber=\"1\" communicationReference=\"" + reference +
            "\" delayTime=\"0\" sequenceTime=\"4294967295\"/></FDT>",
        head + "<DataExchangeResponse commandNumber=\"1\" communicationReference=\"" + reference +
            "\" burstFrame=\"1\"><Status deviceStatus=\"0\"><CommunicationStatus "
            "fdt:nodeId=\"status-1\" value=\"16\"/></Status></DataExchangeResponse></FDT>",
    };
    for (const auto& document : documents)
        EXPECT_EQ(schemas.refusal(document), "") << document;

    // Each pair swaps one accepted value for a bad one. 256 is one more than an unsigned byte can
    // hold, and 4294967295 is 2 to the power of 32 less 1, the top of an unsigned 32-bit range,
    // where -1 falls below the bottom.
    const std::pair<std::string, std::string> wrongTypes[] = {
        {"schemaVersion=\"1.21\"", "schemaVersion=\"new\""},
        {"preambleCount=\"20\"", "preambleCount=\"256\""},
        {"primaryMaster=\"1\"", "primaryMaster=\"yes\""},
        {"burstFrame=\"1\"", "burstFrame=\"2\""},
        {"sequenceTime=\"4294967295\"", "sequenceTime=\"-1\""},
    };
    for (const auto& [good, bad] : wrongTypes) {
        SCOPED_TRACE(bad);
        bool tried = false;
        // The document is copied on purpose: replace() changes it, and the next pair needs the
        // original. A pair is tried in each document that holds its good text, so schemaVersion is
        // tried in all four and preambleCount="20" only in the connect request.
        for (auto document : documents)
            if (const auto at = document.find(good); at != std::string::npos) {
                tried = true;
                EXPECT_NE(schemas.refusal(document.replace(at, good.size(), bad)), "");
            }
        // A good text that no longer occurs in any document would make its pair pass without a
        // check; this catches it after an edit to the documents.
        EXPECT_TRUE(tried);
    }
}

// Both the address " 0" and the command " 13" carry a leading blank. The answer says "13", so the
// channel writes the number it read and does not echo the request's text.
TEST_F(HartChannelTest, ANumberWithBlanksAroundIsStillRead) {
    EXPECT_TRUE(channel().ConnectRequest(
        events, "c1", kHart,
        kHead + "<ConnectRequest><ShortAddress shortAddress=\" 0\"/></ConnectRequest></FDT>"));
    runFor(0ms);
    ASSERT_EQ(events->events.size(), 1u);
    const auto reference =
        attributeAt(events->events[0].document, "/FDT/ConnectResponse", "communicationReference");
    ASSERT_FALSE(reference.empty()) << events->events[0].document;
    EXPECT_TRUE(channel().TransactionRequest(
        "t1", kHead + "<DataExchangeRequest commandNumber=\" 13\" communicationReference=\"" +
                  reference + "\"/></FDT>"));
    runFor(0ms);
    ASSERT_EQ(events->events.size(), 2u);
    EXPECT_EQ(attributeAt(events->events[1].document, "/FDT/DataExchangeResponse", "commandNumber"),
              "13");
}

// With a connection open, a request document that cannot be used is still taken: the call returns
// true and a communication error follows under the same invoke id, so a DTM that waits for an
// answer gets one.
TEST_F(HartChannelTest, MalformedRequestDocumentsGetACommunicationError) {
    const auto reference = connect();
    // In turn: nothing, no XML, no reference, a command that is no number, a byte with the digit
    // G, and a well-formed request of the wrong kind.
    const std::string documents[] = {
        "",
        "not xml at all",
        kHead + "<DataExchangeRequest commandNumber=\" 1\"/></FDT>",
        kHead + "<DataExchangeRequest commandNumber=\"x\" communicationReference=\"" + reference +
            "\"/></FDT>",
        exchangeRequest(reference, 1, "0G"),
        kHead + "<DisconnectRequest communicationReference=\"" + reference + "\"/></FDT>",
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        // The check below wants exactly one answer for each document, so the one from the round
        // before must go.
        events->events.clear();
        EXPECT_TRUE(channel().TransactionRequest("bad", document));
        runFor(0ms);
        ASSERT_EQ(events->events.size(), 1u);
        EXPECT_EQ(events->events[0].invokeId, "bad");
        EXPECT_FALSE(attributeAt(events->events[0].document, "/FDT/fdt:CommunicationError",
                                 "communicationError")
                         .empty());
    }
    EXPECT_EQ(channel().connections().size(), 1u) << "a bad request leaves the connection alone";
}

// A refused request returns false and sends no answer. Without a connection there is no callback
// to send an error to, which is why "garbage" is refused here but answered with an error in the
// test above.
TEST_F(HartChannelTest, RequestsWithoutAConnectionAreRefused) {
    EXPECT_FALSE(channel().TransactionRequest("t1", exchangeRequest("R", 0, "")));
    EXPECT_FALSE(channel().TransactionRequest("t2", "garbage")) << "nobody to tell";
    EXPECT_FALSE(channel().ConnectRequest(nullptr, "c1", kHart, connectRequest("", 0)));
    EXPECT_FALSE(channel().ConnectRequest(events, "c2", std::string(platform::fdt::kProtocolIdIpc),
                                          connectRequest("", 0)));
    const auto reference = connect();
    EXPECT_FALSE(channel().TransactionRequest("t3", exchangeRequest(reference + "x", 0, "")));
    EXPECT_TRUE(channel().DisconnectRequest("d1", disconnectRequest(reference)));
    // The reference is dead as soon as the disconnect has been taken, even though its answer has
    // not been delivered yet.
    EXPECT_FALSE(channel().TransactionRequest("t4", exchangeRequest(reference, 0, "")));
    EXPECT_FALSE(channel().DisconnectRequest("d2", disconnectRequest(reference)));
    runFor(0ms);
    // Of all these calls only the disconnect d1 has an answer: connect() cleared its own, and the
    // refused ones left none.
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(events->events[0].kind, "Disconnect");
    EXPECT_EQ(attributeAt(events->events[0].document, "/FDT/DisconnectResponse",
                          "communicationReference"),
              reference);
    // Refused calls are logged too: four before connect(), one inside it and four after it make
    // nine.
    EXPECT_EQ(channel().calls().size(), 9u);
}

TEST_F(HartChannelTest, DeviceDelayAndSilenceRunOnTheClock) {
    const auto reference = connect();
    frame.device().delay(300ms, {1});
    EXPECT_TRUE(channel().TransactionRequest("slow", exchangeRequest(reference, 1, "")));
    // 299 ms and then 1 ms show that the answer comes at 300 ms and not a tick earlier.
    runFor(299ms);
    EXPECT_TRUE(events->events.empty());
    runFor(1ms);
    ASSERT_EQ(events->events.size(), 1u);

    frame.device().silent(1);
    EXPECT_TRUE(channel().TransactionRequest("quiet", exchangeRequest(reference, 1, "")));
    runFor(10s);
    // The count is still 1 from the slow answer, so ten seconds of silence have added nothing.
    EXPECT_EQ(events->events.size(), 1u) << "a silent device gets no answer by default";

    channel().options().answerSilentTransaction = true;
    // The silence has to be ordered again, because the one set before was used up by the previous
    // request.
    frame.device().silent(1);
    EXPECT_TRUE(channel().TransactionRequest("quiet", exchangeRequest(reference, 1, "")));
    // The error comes 500 ms after the request: nothing at 499 ms, then "noAnswer" with the last
    // millisecond.
    runFor(499ms);
    EXPECT_EQ(events->events.size(), 1u);
    runFor(1ms);
    ASSERT_EQ(events->events.size(), 2u);
    EXPECT_EQ(attributeAt(events->events[1].document, "/FDT/fdt:CommunicationError",
                          "communicationError"),
              "noAnswer");
}

// The two faults are used up one after the other. The first request gets the garbled reply, whose
// 0x10 appears as decimal 16 under CommunicationStatus. The second gets busy, 32, under
// CommandResponse, so a DTM can tell a broken transfer from a device that replied but had no time.
TEST_F(HartChannelTest, GarbledAndBusyRepliesKeepTheirStatus) {
    const auto reference = connect();
    frame.device().commError(0x10);
    frame.device().busy(1);
    channel().TransactionRequest("t1", exchangeRequest(reference, 1, ""));
    channel().TransactionRequest("t2", exchangeRequest(reference, 1, ""));
    runFor(0ms);
    ASSERT_EQ(events->events.size(), 2u);
    EXPECT_EQ(attributeAt(events->events[0].document, "//CommunicationStatus", "value"), "16");
    EXPECT_EQ(attributeAt(events->events[1].document, "//CommandResponse", "value"), "32");
}

TEST_F(HartChannelTest, ConnectFailsWithoutAMatchingDevice) {
    // Nobody at the address, or somebody else: a DTM waits for the one only in the first case.
    const struct {
        const char* tag;
        int address;
        const char* error;
    } cases[] = {{"", 5, "noDeviceFound"}, {"OTHER", 0, "otherDeviceFound"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        events->events.clear();
        EXPECT_TRUE(channel().ConnectRequest(events, "c", kHart, connectRequest(c.tag, c.address)));
        runFor(1s);
        ASSERT_EQ(events->events.size(), 1u);
        EXPECT_EQ(attributeAt(events->events[0].document, "/FDT/fdt:CommunicationError",
                              "communicationError"),
                  c.error);
    }
    // Neither failed attempt may leave a connection behind, or a later request could go out on it.
    EXPECT_TRUE(channel().connections().empty());

    // With a device now at address 5, the address that failed before connects. The tag matches
    // without regard to case, and the answer carries "SECOND" as the device spells it, not
    // "second" as requested.
    frame.loop().addDevice(5).setTag("SECOND");
    events->events.clear();
    EXPECT_TRUE(channel().ConnectRequest(events, "c", kHart, connectRequest("second", 5)));
    runFor(0ms);
    EXPECT_EQ(attributeAt(events->events.at(0).document, "/FDT/ConnectResponse", "fdt:tag"),
              "SECOND");
}

// Only the space character counts as a blank, so "A\t" keeps its tab. A text of nothing but blanks
// becomes empty, and an empty one stays so.
TEST(FrameTrailingBlankTrim, CutsTheBlanksAfterTheLastOtherCharacterOnly) {
    // A device fills a fixed-size text with blanks; the frame's inputs read it without them,
    // and keep every other character, blanks inside and before it included.
    const std::pair<const char*, const char*> trailing[] = {
        {"PT-101 feed line pressure       ", "PT-101 feed line pressure"},
        {"PT-101", "PT-101"},
        {"  A B  ", "  A B"},
        {"A\t", "A\t"},
        {"        ", ""},
        {"", ""},
    };
    for (const auto& [text, trimmed] : trailing)
        EXPECT_EQ(frame::withoutTrailingBlanks(text), trimmed) << "'" << text << "'";
    // The second helper cuts at the front as well, so "   1.500 " becomes "1.500".
    const std::pair<const char*, const char*> bothEnds[] = {
        {"   1.500 ", "1.500"}, {"kPa", "kPa"}, {"   ", ""}};
    for (const auto& [text, trimmed] : bothEnds)
        EXPECT_EQ(frame::withoutBlanksAtEnds(text), trimmed) << "'" << text << "'";
}

// Six characters and 26 blanks make a tag of 32. A comparison without the trim would end in
// otherDeviceFound, as for the foreign tag above.
TEST_F(HartChannelTest, FrameTrailingBlankTrimLetsAFilledTagNameItsDevice) {
    // The tag of a connect request as a DTM keeps it, filled to its field: it names the device
    // whose tag it is, however many blanks fill it.
    EXPECT_TRUE(channel().ConnectRequest(events, "c", kHart,
                                         connectRequest("PT-101" + std::string(26, ' '), 0)));
    runFor(0ms);
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(attributeAt(events->events[0].document, "/FDT/ConnectResponse", "fdt:tag"), "PT-101")
        << events->events[0].document;
}

TEST_F(HartChannelTest, LostConnectionIsReportedAsAbort) {
    const auto reference = connect();
    // The connection is gone at once, but the abort comes through the clock like any answer. It
    // carries the bare reference and no XML document.
    EXPECT_TRUE(channel().loseConnection(reference));
    runFor(0ms);
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(events->events[0].kind, "Abort");
    EXPECT_EQ(events->events[0].document, reference);
    EXPECT_FALSE(channel().TransactionRequest("t", exchangeRequest(reference, 0, "")));
}

TEST_F(HartChannelTest, CallbackFailuresAndGoneCallersStayInsideTheChannel) {
    const auto reference = connect();
    events->fail = true;
    channel().TransactionRequest("t1", exchangeRequest(reference, 1, ""));
    // The exception that the callback throws must not leave the dispatcher. The channel catches it
    // and keeps it in callbackErrors() for a test to read.
    EXPECT_NO_THROW(runFor(0ms));
    ASSERT_EQ(channel().callbackErrors().size(), 1u);

    events->fail = false;
    channel().TransactionRequest("t2", exchangeRequest(reference, 1, ""));
    // Drops the only owning pointer while t2 is still unanswered. The channel must not keep its
    // caller alive, so it finds nobody there when the answer falls due.
    events.reset();
    EXPECT_NO_THROW(runFor(0ms));
    // The two are the answers to the connect and to t1; t1 counts although its callback threw, and
    // t2 is never added.
    EXPECT_EQ(channel().responses().size(), 2u) << "no answer for a caller that is gone";
}

TEST_F(HartChannelTest, ScriptedFrameMisbehaviour) {
    using Kind = frame::HartChannel::Kind;
    // Holds for the next request of that kind only: c1 uses it up, so c2 is taken and gets the
    // scripted answer.
    channel().refuseNext(Kind::Connect);
    EXPECT_FALSE(channel().ConnectRequest(events, "c1", kHart, connectRequest("", 0)));
    // A scripted connect answer without LongAddress still opens the connection it names.
    channel().answerNextWith(Kind::Connect,
                             kHead + "<ConnectResponse fdt:tag=\"T\" "
                                     "communicationReference=\"R9\"><ShortAddress "
                                     "shortAddress=\"0\"/></ConnectResponse></FDT>",
                             50ms);
    EXPECT_TRUE(channel().ConnectRequest(events, "c2", kHart, connectRequest("", 0)));
    runFor(50ms);
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(events->events[0].invokeId, "c2");

    // The scripted answers are used up in order. t1 gets an empty document, t2 a broken one, both
    // passed on as they are, and t3 gets nothing, because nullopt means that no answer is sent.
    channel().answerNextWith(Kind::Transaction, "");
    channel().answerNextWith(Kind::Transaction, "<unparsable");
    channel().answerNextWith(Kind::Transaction, std::nullopt);
    EXPECT_TRUE(channel().TransactionRequest("t1", exchangeRequest("R9", 1, "")));
    EXPECT_TRUE(channel().TransactionRequest("t2", exchangeRequest("R9", 1, "")));
    EXPECT_TRUE(channel().TransactionRequest("t3", exchangeRequest("R9", 1, "")));
    // t4 is refused, and with the scripts used up t5 goes to the device as usual.
    channel().refuseNext(Kind::Transaction);
    EXPECT_FALSE(channel().TransactionRequest("t4", exchangeRequest("R9", 1, "")));
    EXPECT_TRUE(channel().TransactionRequest("t5", exchangeRequest("R9", 1, "")));
    // Delivers an answer that nobody asked for, under an invoke id of its own. The 5 ms put it
    // after the answers due at once.
    channel().inject(Kind::Transaction, "foreign", "<x/>", 5ms);
    runFor(5ms);
    std::vector<std::string> seen;
    for (const auto& event : events->events)
        seen.push_back(event.invokeId + ":" + event.document.substr(0, 10));
    // The documents are cut to ten characters, which is why "<unparsable" appears without its last
    // letter. c2 leads because the list was not cleared after the connect, and t3 and t4 are
    // absent.
    EXPECT_EQ(seen, (std::vector<std::string>{"c2:<?xml vers", "t1:", "t2:<unparsabl",
                                              "t5:<?xml vers", "foreign:<x/>"}));
    EXPECT_EQ(frame.device().requestCount(1), 1) << "scripted answers never reach the device";
}

TEST_F(HartChannelTest, ReleasedChannelDeliversNothing) {
    {
        // The channel is destroyed with its connect answer still waiting, while the fixture's
        // clock lives on. Running that clock must not reach into the dead channel or call the
        // events object.
        testsupport::SimulatedFrameChannel other(clock);
        other.channel().ConnectRequest(events, "c1", kHart, connectRequest("", 0));
    }
    runFor(1s);
    EXPECT_TRUE(events->events.empty());
}

// No virtual clock is set up here, hence a plain TEST. An answer could never be delivered, so the
// channel must refuse rather than take a request and leave its caller waiting.
TEST(HartChannel, RefusesRequestsWhileNoDispatcherCanAnswer) {
    auto loop = std::make_shared<devices::sim::SimHartLoop>();
    frame::HartChannel channel(loop);
    auto events = std::make_shared<RecordingEvents>();
    EXPECT_FALSE(channel.ConnectRequest(events, "c1", kHart, connectRequest("", 0)));
    // The refusal comes before any work: the device has not even been asked for its identity.
    EXPECT_EQ(loop->device().requestCount(0), 0);
}

} // namespace
