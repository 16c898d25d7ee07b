/*
 * Checks the XML documents of HART communication between a DTM and the frame, in both directions.
 * Request texts go through the parse functions, which return the fields or throw ComError.
 * Responses are built from a simulated reply or device identity and, apart from the protocol list,
 * compared as whole texts, so the order of attributes and the escaping count too.
 */
#include "frame/HartDocuments.h"

#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/SimReply.h"
#include "platform/com/ComError.h"

#include <gtest/gtest.h>

namespace {

using namespace frame;
using devices::sim::ReplyKind;
using devices::sim::SimReply;

// Declares the default namespace and the `fdt` prefix that the `fdt:` names in the cases need.
// Each case adds the closing FDT tag itself. Responses must start with exactly this text.
const std::string kHead =
    "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

TEST(HartDocuments, ReadsRequestsAsTheDtmWritesThem) {
    // The blank before the number and the one before the closing bracket are accepted: \" 3\"
    // reads as 3. The byte array holds two hexadecimal digits per byte, so 0102 gives 1 and 2.
    const auto exchange = parseDataExchangeRequest(
        kHead + "<DataExchangeRequest commandNumber=\" 3\" communicationReference=\"R-1\" >"
                "<fdt:CommunicationData byteArray=\"0102\"/></DataExchangeRequest></FDT>");
    EXPECT_EQ(exchange.commandNumber, 3);
    EXPECT_EQ(exchange.communicationReference, "R-1");
    EXPECT_EQ(exchange.data, (std::vector<std::uint8_t>{1, 2}));

    // A request without a CommunicationData element is valid and carries no bytes.
    const auto bare = parseDataExchangeRequest(
        kHead + "<DataExchangeRequest commandNumber=\"31\" communicationReference=\"R-1\"/></FDT>");
    EXPECT_EQ(bare.commandNumber, 31);
    EXPECT_TRUE(bare.data.empty());

    // The tag comes back with its entity resolved, and the padded address reads as 0.
    const auto connect = parseConnectRequest(
        kHead + "<ConnectRequest fdt:tag=\"A&amp;B\"><ShortAddress shortAddress=\" 0\"/>"
                "</ConnectRequest></FDT>");
    EXPECT_EQ(connect.tag, "A&B");
    EXPECT_EQ(connect.shortAddress, 0);

    EXPECT_EQ(
        parseDisconnectRequest(kHead + "<DisconnectRequest communicationReference=\"R-1\"/></FDT>")
            .communicationReference,
        "R-1");
}

TEST(HartDocuments, MalformedRequestsAreRefusedWithAReason) {
    // Besides broken XML, a foreign root element and another kind of request, these cover the
    // edges of each field: 256 is one more than a byte holds, \"3x\" has a character after the
    // number, \"ABC\" has an odd count of digits, and 512 digits make 256 bytes, one too many for
    // a HART frame.
    const std::string cases[] = {
        "",
        "<FDT",
        "<Other><DataExchangeRequest commandNumber=\"3\" communicationReference=\"R\"/></Other>",
        kHead + "<ConnectRequest/></FDT>",
        kHead + "<DataExchangeRequest communicationReference=\"R\"/></FDT>",
        kHead + "<DataExchangeRequest commandNumber=\"256\" communicationReference=\"R\"/></FDT>",
        kHead + "<DataExchangeRequest commandNumber=\"3x\" communicationReference=\"R\"/></FDT>",
        kHead + "<DataExchangeRequest commandNumber=\"3\"/></FDT>",
        kHead + "<DataExchangeRequest commandNumber=\"3\" communicationReference=\"R\">"
                "<fdt:CommunicationData byteArray=\"ABC\"/></DataExchangeRequest></FDT>",
        kHead +
            "<DataExchangeRequest commandNumber=\"3\" communicationReference=\"R\">"
            "<fdt:CommunicationData byteArray=\"" +
            std::string(512, '0') + "\"/></DataExchangeRequest></FDT>",
    };
    for (const auto& document : cases) {
        SCOPED_TRACE(document);
        EXPECT_THROW(parseDataExchangeRequest(document), platform::com::ComError);
    }
    // This request has an empty tag and no ShortAddress element.
    EXPECT_THROW(parseConnectRequest(kHead + "<ConnectRequest fdt:tag=\"\"/></FDT>"),
                 platform::com::ComError);
    EXPECT_THROW(parseDisconnectRequest(kHead + "<DisconnectRequest/></FDT>"),
                 platform::com::ComError);
}

TEST(HartDocuments, DataExchangeResponseCarriesStatusAndBytes) {
    // The status values are written in decimal and the data in hexadecimal: device status 0x40
    // becomes 64, while the bytes become FEE30A.
    SimReply reply{ReplyKind::Data, 0, 0x40, {0xFE, 0xE3, 0x0A}, {}};
    EXPECT_EQ(dataExchangeResponse("R-1", 0, reply),
              kHead + "<DataExchangeResponse commandNumber=\"0\" communicationReference=\"R-1\">"
                      "<Status deviceStatus=\"64\"><CommandResponse value=\"0\"/></Status>"
                      "<fdt:CommunicationData byteArray=\"FEE30A\"/></DataExchangeResponse></FDT>");

    // Without data the CommunicationData element is left out, not written empty.
    SimReply busy{ReplyKind::Data, 32, 0, {}, {}};
    EXPECT_EQ(dataExchangeResponse("R-1", 1, busy),
              kHead + "<DataExchangeResponse commandNumber=\"1\" communicationReference=\"R-1\">"
                      "<Status deviceStatus=\"0\"><CommandResponse value=\"32\"/></Status>"
                      "</DataExchangeResponse></FDT>");

    // For a communication error, CommunicationStatus takes the place of CommandResponse. The top
    // bit, which marks such an error in HART, is dropped: 0x90 without 0x80 is 0x10, written as
    // 16.
    SimReply garbled{ReplyKind::CommError, 0x90, 0, {}, {}};
    EXPECT_EQ(dataExchangeResponse("R-1", 1, garbled),
              kHead + "<DataExchangeResponse commandNumber=\"1\" communicationReference=\"R-1\">"
                      "<Status deviceStatus=\"0\"><CommunicationStatus value=\"16\"/></Status>"
                      "</DataExchangeResponse></FDT>");
}

TEST(HartDocuments, DataExchangeResponseEscapesItsReference) {
    // A reference as GUID text and one that the document must escape come out alike.
    SimReply reply{ReplyKind::Data, 0, 0, {0x01}, {}};
    const struct {
        std::string reference;
        std::string written;
    } cases[] = {
        {"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"},
        {"R&\"1", "R&amp;&quot;1"},
        {"R<1", "R&lt;1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(dataExchangeResponse(c.reference, 3, reply),
                  kHead + "<DataExchangeResponse commandNumber=\"3\" communicationReference=\"" +
                      c.written +
                      "\"><Status deviceStatus=\"0\"><CommandResponse value=\"0\"/></Status>"
                      "<fdt:CommunicationData byteArray=\"01\"/></DataExchangeResponse></FDT>");
    }
}

TEST(HartDocuments, ConnectResponseSplitsTheUniqueId) {
    // The long address takes only the low six bits of the manufacturer byte: 0xE3 & 0x3F is 0x23,
    // written as 35. The device type 0xA7 becomes 167, and the three bytes of the device's own
    // number, 1A 2B 3C, become 26, 43 and 60. In the tag only the opening bracket is escaped.
    const auto response = connectResponse("PT-<1>", "R-1", devices::sim::DeviceIdentity{}, 0);
    EXPECT_EQ(response,
              kHead + "<ConnectResponse fdt:tag=\"PT-&lt;1>\" communicationReference=\"R-1\">"
                      "<LongAddress manufacturerId=\"35\" deviceTypeId=\"167\" address1=\"26\" "
                      "address2=\"43\" address3=\"60\"/><ShortAddress shortAddress=\"0\"/>"
                      "</ConnectResponse></FDT>");
}

TEST(HartDocuments, CommunicationErrorAndOtherResponses) {
    // The error code is written in hexadecimal without a prefix, and quotes in the descriptor are
    // escaped.
    EXPECT_EQ(communicationError("noDevice", "No \"device\"", 0x1FF),
              kHead + "<fdt:CommunicationError communicationError=\"noDevice\" "
                      "descriptor=\"No &quot;device&quot;\" errorCode=\"1FF\"/></FDT>");
    // Without an error code the attribute is left out.
    EXPECT_EQ(communicationError("noDevice", "none"),
              kHead + "<fdt:CommunicationError communicationError=\"noDevice\" "
                      "descriptor=\"none\"/></FDT>");
    EXPECT_EQ(disconnectResponse("R-1"),
              kHead + "<DisconnectResponse communicationReference=\"R-1\"/></FDT>");
    // Only the bus category is checked here, not the whole document.
    EXPECT_NE(supportedProtocols().find("busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\""),
              std::string::npos);
}

} // namespace
