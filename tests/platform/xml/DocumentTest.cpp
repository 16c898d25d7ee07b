/*
 * Loads XML texts into a Document and checks what can be reached, changed and written back. Most
 * tests take one path: loadXML builds the tree or records a parse error, nodes are then found by
 * XPath, by name or by walking, and xml() writes the text again. Refused texts must leave an error
 * with a line and no root element. Nodes are handles that may be empty, which is why many checks
 * just test them as true or false. Later tests build a document in code and load one nested very
 * deeply.
 */
#include "platform/xml/Document.h"

#include "platform/xml/NamedNodeMap.h"
#include "platform/xml/NodeList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::com::ComError;
using platform::com::HRESULT;
using platform::com::Variant;
using platform::xml::Document;
using platform::xml::Node;
using platform::xml::NodeType;

// Runs the call and gives the number of the ComError it raises, or 0 if it returns normally. Other
// exceptions pass through and fail the test.
template <class Call> HRESULT errorOf(Call&& call) {
    try {
        call();
    } catch (const ComError& e) {
        return e.number();
    }
    return 0;
}

// The sample has indentation between its elements, a prefix on both an element and an attribute,
// and a text followed directly by a CDATA section. The tests below rely on each of these.
constexpr const char* kResponse =
    "<?xml version=\"1.0\"?>\r\n"
    "<FDT xmlns:fdt=\"urn:t\" fdt:state=\"on\">\r\n"
    "  <DataExchangeResponse communicationReference=\"r1\">\r\n"
    "    <Status deviceStatus=\"64\"><CommandResponse value=\"0\"/></Status>\r\n"
    "    <fdt:CommunicationData byteArray=\"0A0B\"/>\r\n"
    "  </DataExchangeResponse>\r\n"
    "  <Note>a &amp; b<![CDATA[<c>]]></Note>\r\n"
    "</FDT>\r\n";

// Collects node names in list order, so that a whole list can be compared at once and a failure
// prints it.
std::vector<std::string> names(const platform::xml::NodeList& list) {
    std::vector<std::string> out;
    for (const auto node : list)
        out.push_back(node.nodeName());
    return out;
}

TEST(Document, SelectsByPathsWithPrefixesAsWritten) {
    Document doc;
    ASSERT_TRUE(doc.loadXML(kResponse)) << doc.parseError().reason;
    EXPECT_EQ(doc.parseError().errorCode, 0);

    // The prefix is matched as it is written in the text; no namespace has to be registered before
    // the query.
    const auto data = doc.selectSingleNode("FDT/DataExchangeResponse/fdt:CommunicationData");
    ASSERT_TRUE(data);
    EXPECT_EQ(data.getAttribute("byteArray").toString(), "0A0B");

    const auto attribute = doc.selectSingleNode("FDT/@fdt:state");
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute.nodeType(), NodeType::Attribute);
    EXPECT_EQ(attribute.nodeName(), "fdt:state");
    EXPECT_EQ(attribute.nodeValue().toString(), "on");

    EXPECT_TRUE(doc.selectSingleNode("//CommandResponse"));
    EXPECT_FALSE(doc.selectSingleNode("FDT/Missing"));
    // A path given to a node starts at that node, so it names the children of FDT and not FDT
    // itself.
    const auto status = doc.documentElement().selectSingleNode("DataExchangeResponse/Status");
    EXPECT_EQ(status.selectSingleNode("CommandResponse/@value").text(), "0");
    EXPECT_EQ(doc.selectNodes("FDT/*").length(), 2);
}

TEST(Document, MalformedXPathIsAnError) {
    Document doc;
    ASSERT_TRUE(doc.loadXML("<a/>"));
    EXPECT_EQ(errorOf([&] { doc.selectNodes("a[["); }), platform::com::E_FAIL);
    // This is correct XPath, but it yields a number and not a set of nodes, so it is refused like
    // the broken path above.
    EXPECT_EQ(errorOf([&] { doc.selectNodes("count(a)"); }), platform::com::E_FAIL);
}

TEST(Document, WalksChildrenSiblingsAndAttributes) {
    Document doc;
    ASSERT_TRUE(doc.loadXML(kResponse));
    const auto root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "FDT");
    // The line breaks and indentation between the elements do not appear as text nodes.
    EXPECT_EQ(names(root.childNodes()), (std::vector<std::string>{"DataExchangeResponse", "Note"}));
    // The XML declaration is a child of the document, under the name "xml".
    EXPECT_EQ(names(doc.childNodes()), (std::vector<std::string>{"xml", "FDT"}));

    const auto response = root.firstChild();
    EXPECT_EQ(response.nextSibling().nodeName(), "Note");
    EXPECT_FALSE(response.nextSibling().nextSibling());
    EXPECT_EQ(response.parentNode(), root);

    const auto attributes = root.attributes();
    // The namespace declaration counts as an attribute and comes first, so fdt:state has index 1
    // and index 2 is past the end, which gives an empty node.
    EXPECT_EQ(attributes.length(), 2);
    EXPECT_EQ(attributes.item(1).nodeName(), "fdt:state");
    EXPECT_FALSE(attributes.item(2));
    EXPECT_EQ(attributes.getNamedItem("fdt:state").text(), "on");
    // The name must include the prefix; the local part alone finds nothing.
    EXPECT_FALSE(attributes.getNamedItem("state"));

    // A missing attribute is null when asked for as a value and an empty node when asked for as a
    // node; neither raises an error.
    EXPECT_TRUE(root.getAttribute("missing").isNull());
    EXPECT_FALSE(root.getAttributeNode("missing"));
    EXPECT_EQ(root.getAttributeNode("fdt:state").nodeTypedValue().toString(), "on");
}

TEST(Document, TextJoinsTextAndCDataAndDecodesReferences) {
    Document doc;
    ASSERT_TRUE(doc.loadXML(kResponse));
    const auto note = doc.selectSingleNode("//Note");
    EXPECT_EQ(note.text(), "a & b<c>");
    EXPECT_EQ(note.firstChild().nodeType(), NodeType::Text);
    EXPECT_EQ(note.lastChild().nodeType(), NodeType::CData);
    // An element has no value of its own; its text comes from text() or nodeTypedValue().
    EXPECT_TRUE(note.nodeValue().isNull());
    EXPECT_EQ(note.nodeTypedValue().toString(), "a & b<c>");
}

TEST(Document, ElementsByTagNameComeInDocumentOrder) {
    Document doc;
    ASSERT_TRUE(
        doc.loadXML("<r><a i='1'><a i='2'/></a><b><a i='3'/></b><fdt:a xmlns:fdt='u'/></r>"));
    std::vector<std::string> order;
    // The nested a comes between its parent and the a in the next branch, which is document order
    // and not level by level.
    for (const auto node : doc.getElementsByTagName("a"))
        order.push_back(node.getAttribute("i").toString());
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(doc.getElementsByTagName("fdt:a").length(), 1);
    // The star counts the root as well: r, three a, b and fdt:a make 6. The plain name "a" above
    // does not take in fdt:a.
    EXPECT_EQ(doc.getElementsByTagName("*").length(), 6);
    // Called on an element, the search covers just its descendants, so b finds one of the three.
    EXPECT_EQ(doc.selectSingleNode("r/b").getElementsByTagName("a").length(), 1);
    EXPECT_FALSE(doc.getElementsByTagName("a").item(3));
}

TEST(Document, RefusesTextsThatAreNotWellFormed) {
    const struct {
        const char* text;
        long line;
    } cases[] = {
        {"", 1},
        {"<a>\n<b></a>", 2},
        {"<a/><b/>", 1},
        {"<a/>text", 1},
        {"<a x='1' x='2'/>", 1},
        {"<a>\n<p:b/></a>", 2},
        {"<a p:x='1'/>", 1},
        {"<a>&unknown;</a>", 1},
        {"<a x='&#xZ;'/>", 1},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>", 1},
        {"<!DOCTYPE a SYSTEM 'http://example.org/a.dtd'><a/>", 1},
        {"<a/><?xml version='1.0'?>", 1},
        // A reference outside the root, or to NUL, once loaded: the value was cut at the NUL.
        {"<a/>\n&#32;", 2},
        {"&#x20;<a/>", 1},
        {"<a b=\"x&#0;y\"/>", 1},
        {"<a>&#xD800;</a>", 1},
        {"<a>&#99999999999999999999;</a>", 1},
        {"<a b=\"<\"/>", 1},
        {"<a>]]></a>", 1},
        {"<a><!-- a -- b --></a>", 1},
        {"<?xml?><a/>", 1},
        {"<?xml version='1.0' standalone='maybe'?><a/>", 1},
        // Ended by "/>", the declaration would hide the markup up to the next "?>" from the
        // checks: here a reference to a character XML does not allow.
        {"<?xml version=\"1.0\"/>\n<a b='x&#1;y'>?></a>", 1},
        {"<?xmL version=\"1.0\"/>\n<a b='x&#1;y'>?></a>", 1},
        {"<a>\x01</a>", 1},
        {"<a>\xC3</a>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Document doc;
        EXPECT_FALSE(doc.loadXML(c.text));
        EXPECT_EQ(doc.parseError().errorCode, platform::xml::kXmlNotWellFormed);
        EXPECT_FALSE(doc.parseError().reason.empty());
        EXPECT_EQ(doc.parseError().line, c.line);
        // No partial tree may remain, even where the fault comes after a complete root element
        // such as "<a/>text".
        EXPECT_FALSE(doc.documentElement());
    }
}

TEST(Document, ARepeatedAttributeIsFoundAmongManyWhereverItStands) {
    // Builds one element with the attributes a0, a1 and so on, followed by the extra text. With
    // 20000 of them, comparing each pair would take about 200 million steps.
    const auto element = [](int count, const std::string& more) {
        std::string text = "<a";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "='1'";
        return text + more + "/>";
    };
    // Totals of eight and nine attributes are each tried with and without a repeat: element(7, "
    // a6='2'") has eight, element(8, " a0='2'") nine. The repeated name must be the one reported.
    // An x on a neighbouring element is no repeat.
    const struct {
        std::string text;
        const char* repeated; ///< nullptr: the text loads
    } cases[] = {
        {element(20000, ""), nullptr},
        {element(20000, " a0='2'"), "a0"},
        {element(20000, " a19999='2'"), "a19999"},
        // Few attributes are compared with each other, more go through a table.
        {element(8, ""), nullptr},
        {element(7, " a6='2'"), "a6"},
        {element(8, " a0='2'"), "a0"},
        {element(9, ""), nullptr},
        {"<a x='1' y='2' x='3'/>", "x"},
        {"<r><a x='1'/><a y='1' x='1' y='2'/></r>", "y"},
        {"<a xmlns:p='u' xmlns:p='v'/>", "xmlns:p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Document doc;
        EXPECT_EQ(doc.loadXML(c.text), !c.repeated);
        if (c.repeated) {
            EXPECT_EQ(doc.parseError().reason,
                      "Duplicate attribute '" + std::string(c.repeated) + "'.");
        }
    }
}

TEST(Document, NulIsRefusedWhereverItStands) {
    using namespace std::string_literals;
    // The s suffix keeps the whole literal; as a plain C string each text would end at its NUL,
    // and "<a/>" would then load.
    for (const std::string& text : {"<a>x\0y</a>"s, "<a b='x\0y'/>"s, "<a/>\0</b>"s}) {
        Document doc;
        EXPECT_FALSE(doc.loadXML(text));
        EXPECT_EQ(doc.parseError().errorCode, platform::xml::kXmlNotWellFormed);
    }
}

TEST(Document, SavedDocumentReadsBackAsItWasLoaded) {
    Document doc;
    // A parser turns a raw CR LF in text into LF, and raw line breaks or tabs in an attribute into
    // blanks. Characters given as references escape this, so saving must write them as references
    // again or they would change on the next load.
    ASSERT_TRUE(doc.loadXML("<?xml version='1.0' encoding='UTF-8'?>\n<a b='x&#13;&#10;&#9;y'>"
                            "1&#13;2\r\n3<![CDATA[<]]><!--c--><?p d?>\xC3\xBC</a>"))
        << doc.parseError().reason;
    const std::string saved = doc.xml();
    Document reread;
    ASSERT_TRUE(reread.loadXML(saved)) << reread.parseError().reason;
    EXPECT_EQ(reread.xml(), saved);
    // "1&#13;2" keeps its CR, while the raw CR LF before the 3 has become a single LF.
    EXPECT_EQ(reread.documentElement().text(), "1\r2\n3<\xC3\xBC");
    EXPECT_EQ(reread.documentElement().getAttribute("b").toString(), "x\r\n\ty");

    // A text of blanks made by references is text, not layout, also after saving.
    ASSERT_TRUE(doc.loadXML("<a>&#9;<b> &#10;</b></a>"));
    // The second load is the real test: had the tab been saved as a plain character, it would now
    // be taken for layout and dropped.
    ASSERT_TRUE(reread.loadXML(doc.xml())) << reread.parseError().reason;
    EXPECT_EQ(reread.xml(), doc.xml());
    EXPECT_EQ(reread.documentElement().text(), "\t \n");
}

TEST(Document, ReferencesInCommentsAndCDataAreText) {
    Document doc;
    // Neither x nor y is a declared entity, so the load would fail if references were looked for
    // in these places.
    EXPECT_TRUE(doc.loadXML("<a><!-- &x; --><![CDATA[&y;]]></a>")) << doc.parseError().reason;
    EXPECT_EQ(doc.documentElement().text(), "&y;");
}

TEST(Document, FailedLoadEmptiesTheDocumentAndSuccessClearsTheError) {
    Document doc;
    ASSERT_TRUE(doc.loadXML("<a/>"));
    EXPECT_FALSE(doc.loadXML("<a>"));
    EXPECT_NE(doc.parseError().errorCode, 0);
    // The root of the earlier successful load is gone too, not kept as a fallback.
    EXPECT_FALSE(doc.documentElement());
    EXPECT_TRUE(doc.loadXML("<b/>"));
    EXPECT_EQ(doc.parseError().errorCode, 0);
    EXPECT_EQ(doc.documentElement().nodeName(), "b");
}

TEST(Document, NodesOutliveTheNextLoadAndCopiesShareTheDocument) {
    Document doc;
    ASSERT_TRUE(doc.loadXML("<old x='1'/>"));
    const auto old = doc.documentElement();
    // The copy refers to the same document and not to a snapshot, so it shows the root loaded
    // afterwards. The node taken before keeps its old tree alive.
    const Document alias = doc;
    ASSERT_TRUE(doc.loadXML("<new/>"));
    EXPECT_EQ(old.getAttribute("x").toString(), "1");
    EXPECT_EQ(alias.documentElement().nodeName(), "new");
}

TEST(Document, MembersOfTheWrongKindOfNodeRaise) {
    Document doc;
    ASSERT_TRUE(doc.loadXML("<a x='1'>t</a>"));
    const auto element = doc.documentElement();
    const auto text = element.firstChild();
    // The member exists on Node but is meant for the document node, as the last check of this test
    // shows.
    EXPECT_EQ(errorOf([&] { element.documentElement(); }), platform::com::kMemberNotSupported);
    EXPECT_EQ(errorOf([&] { text.getAttribute("x"); }), platform::com::kMemberNotSupported);
    EXPECT_EQ(errorOf([&] { text.asElement(); }), platform::com::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { Node().nodeName(); }), 91);
    // Converting an empty node gives an empty node, whereas reading its name raises an error, as
    // does converting a text node.
    EXPECT_FALSE(Node().asElement());
    EXPECT_EQ(element.asElement(), element);
    EXPECT_EQ(doc.node().documentElement(), element);
}

TEST(Document, WritesXmlWithoutAddedWhiteSpace) {
    Document doc;
    ASSERT_TRUE(doc.loadXML(
        "<?xml version=\"1.0\"?>\n<a q='&quot;&lt;'>\n  <b>x &amp; y</b>\n  <c/>\n</a>"));
    // The indentation was dropped on loading and is not put back. Attribute values are written in
    // double quotes, so a quote inside one has to be escaped.
    EXPECT_EQ(doc.documentElement().xml(), "<a q=\"&quot;&lt;\"><b>x &amp; y</b><c/></a>");
    // The whole document gets CR LF after the declaration and after the root; the text of a single
    // element has neither.
    EXPECT_EQ(doc.xml(),
              "<?xml version=\"1.0\"?>\r\n<a q=\"&quot;&lt;\"><b>x &amp; y</b><c/></a>\r\n");
    EXPECT_EQ(doc.documentElement().getAttributeNode("q").xml(), "q=\"&quot;&lt;\"");
}

TEST(Document, BuildsDocumentsInCode) {
    Document doc;
    doc.appendXmlDeclaration();
    // The second call adds nothing: the text expected below has one declaration.
    doc.appendXmlDeclaration();
    auto root = doc.appendElement("FDT");
    root.setAttribute("xmlns:fdt", "x-schema:FDTDataTypesSchema.xml");
    auto child = root.appendElement("fdt:Item");
    // Values are passed in unescaped; the escaping happens when the document is written.
    child.setAttribute("name", "a<b");
    child.setText("1 & 2");
    root.appendElement("Empty").setAttribute("x", "1");
    root.selectSingleNode("Empty").removeAttribute("x");
    // A document holds one root element, so a second is refused, and the text below shows that
    // nothing of it was added.
    EXPECT_EQ(errorOf([&] { doc.appendElement("Second"); }), platform::com::E_FAIL);
    EXPECT_EQ(doc.xml(),
              "<?xml version=\"1.0\"?>\r\n<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
              "<fdt:Item name=\"a&lt;b\">1 &amp; 2</fdt:Item><Empty/></FDT>\r\n");

    Document reread;
    EXPECT_TRUE(reread.loadXML(doc.xml())) << reread.parseError().reason;
    EXPECT_EQ(reread.selectSingleNode("FDT/fdt:Item").text(), "1 & 2");
}

TEST(Document, DeepNestingNeitherCrashesNorOverflows) {
    std::string text;
    // A routine that called itself once per level would need 100000 frames here and could exhaust
    // the stack, so loading, searching, writing and freeing must manage without that.
    constexpr int kDepth = 100000;
    for (int i = 0; i < kDepth; ++i)
        text += "<a>";
    for (int i = 0; i < kDepth; ++i)
        text += "</a>";
    Document doc;
    ASSERT_TRUE(doc.loadXML(text)) << doc.parseError().reason;
    EXPECT_EQ(doc.getElementsByTagName("a").length(), kDepth);
    // The innermost "<a></a>" shrinks from 7 characters to 4 and the line end adds 2, so 700000
    // characters become 699999.
    EXPECT_EQ(doc.xml().size(), text.size() - 1); // innermost "<a/>", then CR LF
}

} // namespace
