// Every kind of FDT document the business object answers, read against the FDT schemas as a
// validating frame reads it.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/kernel/clsFdtDialogProvider.h"
#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/fdt/IDtmInformation.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/fdt/IDtmParameter.h"
#include "platform/fdt/IFdtChannel.h"
#include "platform/fdt/IFdtChannelCollection.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtTestSchemas.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace dtmtest {
namespace {

using namespace std::chrono_literals;

/// One document the DTM answered: what it answers, the schema its root names, its text.
struct Answer {
    std::string what;
    std::string schema;
    std::string text;
};

/// The document with the first element below its root renamed, as a writer with a wrong
/// element name would write it.
std::string withWrongElementName(const std::string& text) {
    pugi::xml_document doc;
    // parse_declaration keeps the XML declaration, which the default options drop, so the copy
    // differs from the original in the element name. Text that cannot be parsed is returned
    // unchanged.
    if (!doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_declaration))
        return text;
    auto element = doc.document_element().first_child();
    // Comments or text may come before the first element, and only an element can be renamed.
    while (element && element.type() != pugi::node_element)
        element = element.next_sibling();
    if (!element)
        return text;
    // pugixml copies the name into the document, so the temporary string may end with this
    // statement.
    element.set_name((std::string(element.name()) + "Wrong").c_str());
    std::ostringstream out;
    // format_raw writes no indentation or line breaks, so no white space is added that a schema
    // could object to.
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

// Tests collect answers with add() while they move the device and the instance from state to
// state, and check them all in one loop afterwards. upload() and the comparisons need a connected
// instance.
class BusinessObjectDocumentsTest : public ConnectedBusinessObjectTest {
protected:
    void add(const std::string& what, const std::string& schema, const std::string& text) {
        answers.push_back({what, schema, text});
    }
    template <class I> I& as(const std::shared_ptr<platform::fdt::IDtm>& instance) {
        // The cast to a reference throws std::bad_cast when the instance lacks the interface, so
        // callers need no null check.
        return dynamic_cast<I&>(*instance);
    }
    bool upload() {
        auto& online = as<platform::fdt::IDtmOnlineParameter>(dtm);
        // The three steps are tied by short circuit: the request is accepted, its result arrives
        // within 120 s, and that result is success. The optional is dereferenced only once it is
        // known to hold a value.
        return online.UploadRequest("UP", "") &&
               dispatcher.runUntil([&] { return frame->finished("UP").has_value(); }, 120s) &&
               *frame->finished("UP");
    }
    // Clears the three conditions under which the tests want no status reported. It is called
    // again after a test has set configChanged or a malfunction, since these stay set on the
    // device.
    void quietDevice() {
        link.device().state().coldStart = false;
        link.device().state().configChanged = false;
        link.device().setMalfunction(false);
    }
    /// The user-dialog document of a question with a value to enter, as the instance's dialog
    /// provider hands it the frame.
    std::string dialogDocument() {
        const auto provider = std::make_shared<lib::clsFdtDialogProvider>();
        provider->Initialize(business(dtm));
        provider->SetComponentModel(business(dtm)->GetOfflineComponents());
        const auto input = std::make_shared<platform::hart::DDVariable>(
            testsupport::DDVariableBuilder("pv_damping").value(2.5f).build());
        std::int32_t displayId = 0;
        // The reply is scripted before the question is asked, so that the frame has an answer
        // ready during ShowUserMessage.
        frame->scriptDialog({"buttonOk", std::string("3.5")});
        provider->ShowUserMessage(displayId, 32, "Damping", "Enter the damping", "", -1, input);
        // The provider lets go of the instance's components before it goes out of scope.
        provider->SetComponentModel(nullptr);
        const auto dialogs = frame->log().callsOf("UserDialog");
        // The document is the second argument of the last UserDialog call. If no dialog was shown
        // the text is empty, which the check for empty answers reports.
        return dialogs.empty() ? std::string() : dialogs.back().arguments.at(1);
    }

    std::vector<Answer> answers;
};

// The order of the steps matters: offline documents come first, then the connection, then device
// status, and comparisons only after an upload.
TEST_F(BusinessObjectDocumentsTest, EveryDocumentIsValidUnderTheFdtSchemas) {
    add("information", "DTMInformationSchema.xml",
        as<platform::fdt::IDtmInformation>(dtm).GetInformation());
    add("parameters", "DTMParameterSchema.xml",
        as<platform::fdt::IDtmParameter>(dtm).GetParameters("FDT"));
    add("functions offline", "DTMFunctionsSchema.xml",
        dtm->GetFunctions(frame::operationStateDocument("engineering")));
    add("documentation", "DTMDocumentationSchema.xml",
        as<platform::fdt::IDtmDocumentation>(dtm).GetDocumentation(frame::functionCallDocument(1)));
    const auto channels = as<platform::fdt::IDtmChannel>(dtm).GetChannels();
    ASSERT_TRUE(channels);
    // The channel collection counts from 1, so the loop runs up to and including Count().
    for (std::int32_t i = 1; i <= channels->Count(); ++i)
        add("channel " + std::to_string(i), "FDTBasicChannelParameterSchema.xml",
            channels->Item(i)->GetChannelParameters("", ""));
    add("user dialog", "FDTUserMessageSchema.xml", dialogDocument());

    // An instance that never had a channel knows no connection.
    const auto unconnected = frame->createInstance("PT-102");
    // The state is set directly, with no communication behind it, to get a status answer from an
    // instance that has no connection.
    business(unconnected)->SetDtmState(7);
    add("device status without connection", "DTMDeviceStatusSchema.xml",
        as<platform::fdt::IDtmOnlineDiagnosis>(unconnected).GetDeviceStatus());

    ASSERT_TRUE(connect());
    add("functions online", "DTMFunctionsSchema.xml",
        dtm->GetFunctions(frame::operationStateDocument("engineering")));
    auto& diagnosis = as<platform::fdt::IDtmOnlineDiagnosis>(dtm);
    // One device is taken through three levels: no condition gives ok, a changed configuration
    // gives the warning, and a malfunction on top gives the error. configChanged is still set for
    // the last one.
    quietDevice();
    add("device status ok", "DTMDeviceStatusSchema.xml", diagnosis.GetDeviceStatus());
    link.device().state().configChanged = true;
    add("device status warning", "DTMDeviceStatusSchema.xml", diagnosis.GetDeviceStatus());
    link.device().setMalfunction(true);
    add("device status error", "DTMDeviceStatusSchema.xml", diagnosis.GetDeviceStatus());

    quietDevice();
    // The upload brings the offline data in line with the device, which the equal comparison
    // relies on.
    ASSERT_TRUE(upload());
    add("online compare equal", "DTMOnlineCompareSchema.xml", diagnosis.Compare());
    link.device().state().configChanged = true;
    // The descriptor is changed in the offline data only, so it no longer matches what was
    // uploaded from the device.
    business(dtm)->GetOfflineComponents()->DDWorkerDB()->WriteValue(
        platform::hart::DDObjectRef("descriptor", platform::hart::DDObjectKind::Variable),
        platform::com::Variant("OTHER"));
    add("online compare not equal", "DTMOnlineCompareSchema.xml", diagnosis.Compare());
    // A last communication result of -3 makes the comparison report an error in place of a result;
    // the next test reads the value it carries. It comes last, as the comparisons before it need
    // working communication.
    business(dtm)->GetOnlineComponents()->HARTComm()->SetLastResult(-3);
    add("online compare communication error", "DTMOnlineCompareSchema.xml", diagnosis.Compare());

    testsupport::FdtTestSchemas schemas;
    // A number attribute holds the number alone, in the invariant form of the FDT number type.
    const std::regex paddedNumber("\\bnumber=\"(\\s[^\"]*|[^\"]*\\s)\"");
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.what);
        // The checks below mean nothing for an empty text, so the test ends at the first one, and
        // the trace names it.
        ASSERT_FALSE(answer.text.empty());
        EXPECT_NE(answer.text.find("xmlns=\"x-schema:" + answer.schema + "\""), std::string::npos)
            << answer.text;
        // refusal() returns the reason, so an empty string means that the schemas accept the
        // document.
        EXPECT_EQ(schemas.refusal(answer.text), "") << answer.text;
        // This catches white space at either end of the value: number=" 2.5" and number="2.5 " are
        // found, number="2.5" is not.
        EXPECT_FALSE(std::regex_search(answer.text, paddedNumber)) << answer.text;
        // The counter-check: the same document with one wrong element name must be refused.
        // Without it, schemas that accept everything would let the check above pass.
        EXPECT_NE(schemas.refusal(withWrongElementName(answer.text)), "")
            << "a wrong element name passes: " << withWrongElementName(answer.text);
    }
    // The frame also records its own complaints about documents it received during the test, such
    // as the dialog document.
    EXPECT_EQ(frame->violations(), std::vector<std::string>())
        << "the frame refuses a document it was handed";
}

TEST_F(BusinessObjectDocumentsTest, StatusAndCompareDocumentsCarryTheirOutcome) {
    ASSERT_TRUE(connect());
    auto& diagnosis = as<platform::fdt::IDtmOnlineDiagnosis>(dtm);
    quietDevice();
    // With the other conditions cleared, the changed configuration alone decides the status, so
    // the flag is a warning.
    link.device().state().configChanged = true;
    testsupport::FdtTestSchemas schemas;
    const auto status = schemas.document(diagnosis.GetDeviceStatus());
    ASSERT_TRUE(status);
    const auto deviceStatus = status.selectSingleNode("DtmDeviceStatus");
    EXPECT_EQ(deviceStatus.getAttribute("fdt:statusFlag").toString(), "warning");
    // The changed configuration, and its warning class; the schema takes the empty descriptor of
    // a class the DD gives no help.
    EXPECT_EQ(deviceStatus.selectNodes("fdt:StatusInformation/fdt:EnumeratorEntry").length(), 2);

    // The failing result is set after the status has been read, so it affects only the comparison.
    business(dtm)->GetOnlineComponents()->HARTComm()->SetLastResult(-3);
    const auto compare = schemas.document(diagnosis.Compare());
    ASSERT_TRUE(compare);
    // selectSingleNode gives an empty node when nothing matches. A document with a communication
    // error must not carry a comparison result as well.
    EXPECT_EQ(compare.selectSingleNode("CompareResult"), platform::xml::Node());
    EXPECT_EQ(compare.selectSingleNode("fdt:CommunicationError")
                  .getAttribute("communicationError")
                  .toString(),
              "noConnection");
}

} // namespace
} // namespace dtmtest
