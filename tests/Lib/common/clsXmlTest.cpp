/*
 * Drives the XML wrapper from text to answers: a document goes in through SetXmlStream, the
 * schemas its x-schema namespaces name are read from a folder into a cache shared by the thread,
 * and attributes and elements are then asked for by path. The fixture writes a schema folder and
 * empties the thread's cache around each test, so a test may delete or add schema files without
 * touching the next one. Failures are watched in two places, the number of the raised ComError and
 * the message boxes recorded by a test double.
 */
#include "Lib/common/clsXml.h"

#include "Lib/common/LibraryInfo.h"
#include "platform/win/MessageBox.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/XdrSchema.h"
#include "tests/platform/xml/XdrTestSchemas.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lib::clsXml;
using platform::com::ComError;
using platform::com::HRESULT;
using platform::com::Variant;
using platform::xml::Node;
using platform::xml::SchemaCache;
namespace win = platform::win;

using testsupport::RecordedMessageBoxes;

// Turns a raised ComError into its number, so that a failure can be compared in one expectation. A
// result of 0 means the call returned normally; an exception of another type passes through and
// fails the test.
template <class Call> HRESULT errorOf(Call&& call) {
    try {
        call();
    } catch (const ComError& e) {
        return e.number();
    }
    return 0;
}

class clsXmlTest : public ::testing::Test {
protected:
    // The cache outlives a wrapper and the tests of a process share one thread. Without this reset
    // a schema left by an earlier test would answer lookups that a later test expects to go to its
    // own folder.
    clsXmlTest() { SchemaCache::resetForThread(); }
    ~clsXmlTest() override { SchemaCache::resetForThread(); }

    std::filesystem::path folder = xdrtest::writeSchemaFolder();
    RecordedMessageBoxes messageBoxes;

    // Each call gives a new wrapper on the same folder, so whatever two wrappers of one test have
    // in common can come only from the thread's cache.
    std::unique_ptr<clsXml> wrapper() {
        auto xml = std::make_unique<clsXml>();
        xml->SetSchemaPath(folder.string());
        return xml;
    }
};

TEST_F(clsXmlTest, SchemasAreLoadedOnDemandOnceForTheThread) {
    auto first = wrapper();
    first->SetXmlStream(xdrtest::validDocument());
    EXPECT_EQ(first->DomObj().documentElement().nodeName(), "Root");
    // One document fills the cache with two schemas, because it needs D.xml as well as T.xml; the
    // test with a missing D.xml relies on the same fact.
    EXPECT_EQ(SchemaCache::forThread()->length(), 2);

    // The files are gone: a second document of the thread must not need them.
    std::filesystem::remove(folder / "T.xml");
    std::filesystem::remove(folder / "D.xml");
    auto second = wrapper();
    second->SetXmlStream(xdrtest::validDocument());
    EXPECT_EQ(second->GetInformation("Root/version", Node()), "3");
    EXPECT_EQ(second->GetInformation("Root/d:Item/d:tag", Node()), "a");
    EXPECT_TRUE(messageBoxes.boxes.empty());
}

TEST_F(clsXmlTest, MalformedTextIsReportedInABoxAndFails) {
    auto xml = wrapper();
    // Open is still unclosed when the end tag of Root arrives, so the text is not well formed. The
    // failure has to show up twice, as one box and as an error for the caller.
    EXPECT_EQ(errorOf([&] { xml->SetXmlStream("<Root>\n<Open></Root>"); }), platform::com::E_FAIL);
    ASSERT_EQ(messageBoxes.boxes.size(), 1u);
    const auto& box = messageBoxes.boxes.front();
    EXPECT_EQ(box.title, lib::LibraryInfo::name());
    EXPECT_EQ(box.style, win::MB_OK | win::MB_ICONINFORMATION);
    // The reason is taken from the document's own parse error, so the check ties the box to that
    // error without fixing the parser's wording. Nothing follows "File: " for a document given as
    // text.
    const auto& error = xml->DomObj().parseError();
    EXPECT_EQ(box.text,
              "XML Parser Error\r\n\r\nError: C00CE501\r\nDesc: " + error.reason + "\r\nFile: ");
    // A failed load leaves no half-built tree: the part read before the mistake is not reachable.
    EXPECT_FALSE(xml->DomObj().documentElement());
}

TEST_F(clsXmlTest, InvalidDocumentIsReportedWithTheValidatorsReason) {
    auto xml = wrapper();
    // This text is well formed, so only validation against T.xml can refuse it. The box must quote
    // the refused value 300.
    EXPECT_EQ(errorOf([&] {
                  xml->SetXmlStream(
                      "<Root xmlns='x-schema:T.xml' version='300'><Head>1</Head></Root>");
              }),
              platform::com::E_FAIL);
    ASSERT_EQ(messageBoxes.boxes.size(), 1u);
    EXPECT_NE(messageBoxes.boxes.front().text.find("Error: C00CE014\r\nDesc: The value '300'"),
              std::string::npos)
        << messageBoxes.boxes.front().text;
}

TEST_F(clsXmlTest, MissingSchemaFileRaisesTheCacheErrorWithoutABox) {
    std::filesystem::remove(folder / "D.xml");
    auto xml = wrapper();
    // The error of the schema cache reaches the caller with its own number, whereas parse and
    // validation failures come back as E_FAIL after a box.
    EXPECT_EQ(errorOf([&] { xml->SetXmlStream(xdrtest::validDocument()); }),
              platform::xml::INET_E_RESOURCE_NOT_FOUND);
    EXPECT_TRUE(messageBoxes.boxes.empty());
}

TEST_F(clsXmlTest, SchemaNamesWithAPathAreRefusedWithoutFileAccess) {
    // A schema one folder up exists, so only the refusal keeps it from being read.
    testsupport::writeFile(folder.parent_path() / "x.xml", xdrtest::documentSchema());
    auto xml = wrapper();
    EXPECT_EQ(errorOf([&] { xml->SetXmlStream("<Root xmlns='x-schema:../x.xml'/>"); }),
              platform::com::E_FAIL);
    ASSERT_EQ(messageBoxes.boxes.size(), 1u);
    EXPECT_NE(messageBoxes.boxes.front().text.find("not a plain file name"), std::string::npos);
    // The refusal comes before anything is cached, so the count stays at 0.
    EXPECT_EQ(SchemaCache::forThread()->length(), 0);
}

// Names no schema, so its attributes are untyped and no schema file is read. The third Item has no
// name attribute, which lets a search by name meet an element that lacks it.
constexpr const char* kDeviceType = "<FDT xmlns:fdt='urn:fdt' version='1'>"
                                    "<fdt:DtmDeviceType subDeviceType='HART' manufacturerId='26'>"
                                    "<Item name='a' id='1'/><Item name='b' id='2'/><Item id='3'/>"
                                    "</fdt:DtmDeviceType></FDT>";

TEST_F(clsXmlTest, GetInformationReadsAttributesByPath) {
    auto xml = wrapper();
    xml->SetXmlStream(kDeviceType);
    const auto deviceType = xml->DomObj().selectSingleNode("FDT/fdt:DtmDeviceType");
    // The last step of a path names the attribute and the steps before it name elements. An empty
    // root means that the path starts at the document; with a root it starts below that node, so
    // "Item/id" finds the id of the first Item, 1. A backslash or a doubled slash before the
    // attribute name is accepted too.
    const struct {
        const char* path;
        Node root;
        const char* expected;
    } cases[] = {
        {"FDT/fdt:DtmDeviceType/subDeviceType", {}, "HART"},
        {"FDT/fdt:DtmDeviceType/Item/name", {}, "a"},
        {"FDT/fdt:DtmDeviceType/Item\\name", {}, "a"},
        {"FDT/fdt:DtmDeviceType//manufacturerId", {}, "26"},
        // A plain attribute name without root names no element, not the document element.
        {"version", {}, ""},
        {"FDT/fdt:DtmDeviceType/missing", {}, ""},
        {"FDT/Nothing/subDeviceType", {}, ""},
        {"FDT/[/x", {}, ""},
        {"subDeviceType", deviceType, "HART"},
        {"Item/id", deviceType, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A default is passed in each case, yet no expected value contains it: a missing
        // attribute, a missing element and the malformed step "[" all answer the empty string.
        EXPECT_EQ(xml->GetInformation(c.path, c.root, Variant("default")), c.expected);
    }
}

TEST_F(clsXmlTest, TypedAttributesAreReadAsTheDocumentWritesThem) {
    // Adds a schema with one attribute for each of four types. It must be in the folder before
    // SetXmlStream, which looks it up when it meets the namespace.
    testsupport::writeFile(
        folder / "A.xml",
        xdrtest::schemaText(
            "<ElementType name='R'><AttributeType name='on' dt:type='boolean'/>"
            "<AttributeType name='data' dt:type='bin.hex'/>"
            "<AttributeType name='n' dt:type='ui1'/><AttributeType name='r' dt:type='r8'/>"
            "<attribute type='on'/><attribute type='data'/><attribute type='n'/>"
            "<attribute type='r'/></ElementType>"));
    auto xml = wrapper();
    xml->SetXmlStream("<R xmlns='x-schema:A.xml' on='1' data='0a0B' n='007' r='2.50'/>");
    auto root = xml->DomObj().documentElement();
    EXPECT_EQ(xml->GetInformationByElement(root, "on"), "1");
    EXPECT_EQ(xml->GetInformationByElement(root, "data"), "0a0B");
    // The small integer goes through its number, so the written "007" comes back as "7". The
    // boolean and the hex data above keep the text of the document, including the mixed case of
    // "0a0B".
    EXPECT_EQ(xml->GetInformationByElement(root, "n"), "7");
    // An absent attribute and an empty element give the empty string even though a default is
    // passed. The default is for a value that is present but cannot be read.
    EXPECT_EQ(xml->GetInformationByElement(root, "missing", Variant("d")), "");
    EXPECT_EQ(xml->GetInformationByElement(Node(), "n", Variant("d")), "");

    // A value that no longer reads as its type gives the default.
    root.setAttribute("n", "many");
    EXPECT_EQ(xml->GetInformationByElement(root, "n", Variant(5)), "5");
    EXPECT_EQ(xml->GetInformationByElement(root, "n"), "");

    // The document writes "2.50" and the search asks for "2.5", so the match is made on the typed
    // value and not on the written text.
    EXPECT_EQ(xml->SearchNodeWithAttrValue("R", "r", "2.5"), root);
}

TEST_F(clsXmlTest, GetFirstElementStartsAtTheDocumentWhenNoRootIsGiven) {
    auto xml = wrapper();
    xml->SetXmlStream(kDeviceType);
    // The root is passed by reference and filled in: an empty node becomes the document, and the
    // later calls with the same variable start from there.
    Node root;
    const auto deviceType = xml->GetFirstElement("FDT/fdt:DtmDeviceType", root);
    EXPECT_EQ(deviceType.nodeName(), "fdt:DtmDeviceType");
    EXPECT_EQ(root.nodeType(), platform::xml::NodeType::Document);
    EXPECT_EQ(xml->GetFirstElement("", root).nodeName(), "FDT");
    EXPECT_FALSE(xml->GetFirstElement("FDT/Missing", root));

    // A separate copy is needed because the root parameter is not const, while deviceType is.
    Node element = deviceType;
    EXPECT_EQ(xml->GetFirstElement("Item", element).getAttribute("name").toString(), "a");
    // An empty path asks the root for its document element. That works for a document, as the FDT
    // answer above shows, but an element has no such member, so the call raises an error.
    EXPECT_EQ(errorOf([&] { xml->GetFirstElement("", element); }),
              platform::com::kMemberNotSupported);
    // The path does select a node, but an attribute cannot be handed back as an element, which is
    // a different failure from finding nothing.
    EXPECT_EQ(errorOf([&] { xml->GetFirstElement("FDT/@version", root); }),
              platform::com::kTypeMismatch);
}

TEST_F(clsXmlTest, FindsElementsAndSiblings) {
    auto xml = wrapper();
    xml->SetXmlStream(kDeviceType);
    // The search goes by tag name at any depth, since the Items lie two levels below the document
    // element. A prefixed name is matched with its prefix.
    const auto items = xml->FindElements("Item");
    ASSERT_EQ(items.length(), 3);
    EXPECT_EQ(xml->GetNextElement(items.item(0)), items.item(1));
    // The last sibling has no successor, and the answer is an empty node rather than an error.
    EXPECT_FALSE(xml->GetNextElement(items.item(2)));
    EXPECT_EQ(xml->FindElements("fdt:DtmDeviceType").length(), 1);
}

TEST_F(clsXmlTest, SearchNodeWithAttrValueAnswersTheFirstMatch) {
    auto xml = wrapper();
    xml->SetXmlStream(kDeviceType);
    const auto items = xml->FindElements("Item");
    EXPECT_EQ(xml->SearchNodeWithAttrValue("//Item", "id", "2"), items.item(1));
    EXPECT_EQ(xml->SearchNodeWithAttrValue("//Item", "id", "3"), items.item(2));
    // No Item is called "c", and the third has no name at all; the search has to pass over it
    // without failing.
    EXPECT_FALSE(xml->SearchNodeWithAttrValue("//Item", "name", "c"));
    EXPECT_FALSE(xml->SearchNodeWithAttrValue("//Other", "id", "1"));
    // A malformed query and, below, a query that selects attributes instead of elements both count
    // as no match, so the caller needs no error handling for them.
    EXPECT_FALSE(xml->SearchNodeWithAttrValue("//[", "id", "1"));
    EXPECT_FALSE(xml->SearchNodeWithAttrValue("//Item/@id", "id", "1"));
}

} // namespace
