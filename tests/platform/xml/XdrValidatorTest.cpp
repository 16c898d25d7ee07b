/*
 * Checks which documents a schema accepts, what the parse error says of the others, and what a
 * validated document gives back as defaults and typed values. Most tests are tables of a schema
 * body, a document and a piece of the expected reason, which expectCases runs one by one through
 * loadAgainst. That helper writes the schema to S.xml, binds a new document to a new cache and
 * loads the text. The remaining tests call loadAgainst themselves and read attributes and typed
 * values from the document it returns, or load very long ones.
 */
#include "platform/xml/XdrValidator.h"

#include "platform/xml/Document.h"
#include "platform/xml/SchemaCache.h"
#include "tests/platform/xml/XdrTestSchemas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::com::Variant;
using platform::xml::Document;
using platform::xml::SchemaCache;

/// Loads `document` (where "$NS" stands for the declaration of the namespace of S.xml) against
/// the schema S.xml made of `schemaBody`, plus D.xml; answers the document.
Document loadAgainst(const std::string& schemaBody, std::string document) {
    // The folder comes with D.xml, whose attributes the schema bodies use through the prefix "d";
    // S.xml is added to it here.
    const auto folder = xdrtest::writeSchemaFolder("validator");
    testsupport::writeFile(folder / "S.xml",
                           xdrtest::schemaText(schemaBody, " xmlns:d=\"x-schema:D.xml\""));
    auto cache = std::make_shared<SchemaCache>();
    cache->add("x-schema:S.xml", (folder / "S.xml").string());
    cache->add("x-schema:D.xml", (folder / "D.xml").string());
    // The search starts from the beginning after each replacement. It ends because the text put in
    // holds no "$NS" itself; the 3 is the length of that mark.
    for (auto at = document.find("$NS"); at != std::string::npos; at = document.find("$NS"))
        document.replace(at, 3, "xmlns='x-schema:S.xml' xmlns:d='x-schema:D.xml'");
    Document doc;
    doc.setSchemas(cache);
    // The result is not looked at here: a refused document is returned too, and callers learn the
    // outcome from parseError.
    doc.loadXML(document);
    return doc;
}

// The pointers own nothing. Where a schema is built as a std::string, that string must outlive the
// table that takes its c_str.
struct Case {
    const char* schema;
    const char* document;
    const char* fault; ///< a piece of the reason; nullptr for a valid document
};

// Takes a range of pointers so that tables of different lengths can share it. Each case gets its
// own folder, cache and document, so none depends on the one before.
void expectCases(const Case* begin, const Case* end) {
    for (auto c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->document) + " against " + c->schema);
        const auto doc = loadAgainst(c->schema, c->document);
        const auto& error = doc.parseError();
        if (!c->fault) {
            EXPECT_EQ(error.errorCode, 0) << error.reason;
            continue;
        }
        EXPECT_EQ(error.errorCode, platform::xml::kXmlNotValid) << error.reason;
        EXPECT_NE(error.reason.find(c->fault), std::string::npos) << error.reason;
        // A validation fault must carry a place in the text; lines count from 1.
        EXPECT_GE(error.line, 1);
    }
}

// R takes any number of A and then exactly one B. C is declared but not named by R, which lets the
// cases tell a declared stranger from an undeclared one. No order is given, and the cases show
// that the children are then taken in sequence.
constexpr const char* kSeq =
    "<ElementType name='A' content='empty'/><ElementType name='B' content='empty'/>"
    "<ElementType name='C' content='empty'/>"
    "<ElementType name='R' content='eltOnly' model='closed'>"
    "<element type='A' minOccurs='0' maxOccurs='*'/><element type='B'/></ElementType>";

TEST(XdrValidator, ContentModels) {
    // One A, then one or more rounds that each take a B or a C. No model is given, so R is open.
    const std::string seqGroups =
        std::string("<ElementType name='A' content='empty'/><ElementType name='B' content='empty'/>"
                    "<ElementType name='C' content='empty'/>") +
        "<ElementType name='R' content='eltOnly'><element type='A'/>"
        "<group order='one' maxOccurs='*'><element type='B'/><element type='C'/></group>"
        "</ElementType>";
    // Exactly one child, either A or B: both together are too many and none is too few.
    const std::string one =
        "<ElementType name='A' content='empty'/><ElementType name='B' content='empty'/>"
        "<ElementType name='R' content='eltOnly' order='one'><element type='A'/>"
        "<element type='B'/></ElementType>";
    // A and B in any order and number, including none at all.
    const std::string many =
        "<ElementType name='A' content='empty'/><ElementType name='B' content='empty'/>"
        "<ElementType name='R' content='eltOnly' order='many'><element type='A'/>"
        "<element type='B'/></ElementType>";
    // The group may be left out as a whole, but once its A has appeared the B must follow.
    const std::string optionalGroup =
        "<ElementType name='A' content='empty'/><ElementType name='B' content='empty'/>"
        "<ElementType name='R' content='eltOnly'><group minOccurs='0'><element type='A'/>"
        "<element type='B'/></group></ElementType>";
    // The outer group repeats an inner one that can itself match nothing, so a matcher that kept
    // repeating without taking a child would never end. One optional B may follow.
    const std::string emptyLoop =
        "<ElementType name='A' content='empty'/><ElementType name='B' content='empty'/>"
        "<ElementType name='R' content='eltOnly'>"
        "<group minOccurs='0' maxOccurs='*'><group order='many'><element type='A' minOccurs='0'/>"
        "</group></group><element type='B' minOccurs='0'/></ElementType>";
    // A schema may name its own elements with a prefix bound to its own namespace.
    const std::string ownPrefix =
        "<ElementType name='A' content='empty'/>"
        "<ElementType name='R' content='eltOnly' model='closed' xmlns:s='x-schema:S.xml'>"
        "<element type='s:A'/></ElementType>";
    // The reasons follow a pattern. A child that R names but that comes at the wrong point is
    // "unexpected"; one that a closed R does not name is "not allowed", declared or not; an
    // undeclared one of the schema's namespace is "not declared" under an open model. A missing
    // child makes the content "incomplete". The attribute xmlns='' takes X out of the schema's
    // namespace. With seqGroups, the children A, C, B, C match as the single A followed by three
    // rounds of the group.
    const Case cases[] = {
        {ownPrefix.c_str(), "<R $NS><A/></R>", nullptr},
        {ownPrefix.c_str(), "<R $NS/>", "incomplete"},
        {kSeq, "<R $NS><B/></R>", nullptr},
        {kSeq, "<R $NS><A/><A/><A/><B/></R>", nullptr},
        {kSeq, "<R $NS>\n<B/>\n<A/></R>", "Element 'A' is unexpected"},
        {kSeq, "<R $NS><A/></R>", "incomplete"},
        {kSeq, "<R $NS><A/><C/><B/></R>", "'C' is not allowed"},
        {kSeq, "<R $NS><A/><X xmlns=''/><B/></R>", "'X' is not allowed"},
        {kSeq, "<R $NS><A/><Y/><B/></R>", "'Y' is not allowed"},
        {"<ElementType name='R'/>", "<R $NS><Y/></R>", "Element 'Y' is not declared"},
        {kSeq, "<R $NS>text<B/></R>", "Text is not allowed"},
        {seqGroups.c_str(), "<R $NS><A/><C/><B/><C/></R>", nullptr},
        {seqGroups.c_str(), "<R $NS><A/></R>", "incomplete"},
        {seqGroups.c_str(), "<R $NS><A/><B/><A/></R>", "Element 'A' is unexpected"},
        // An open model lets elements it does not name stand between those it names.
        {seqGroups.c_str(), "<R $NS><A/><X xmlns=''/><B/></R>", nullptr},
        {one.c_str(), "<R $NS><B/></R>", nullptr},
        {one.c_str(), "<R $NS><A/><B/></R>", "unexpected"},
        {one.c_str(), "<R $NS/>", "incomplete"},
        {many.c_str(), "<R $NS><B/><A/><B/></R>", nullptr},
        {many.c_str(), "<R $NS/>", nullptr},
        {optionalGroup.c_str(), "<R $NS/>", nullptr},
        {optionalGroup.c_str(), "<R $NS><A/><B/></R>", nullptr},
        {optionalGroup.c_str(), "<R $NS><A/></R>", "incomplete"},
        // Repetitions of what may be empty loop without a child: each still takes one at a time.
        {emptyLoop.c_str(), "<R $NS/>", nullptr},
        {emptyLoop.c_str(), "<R $NS><A/><A/><B/></R>", nullptr},
        {emptyLoop.c_str(), "<R $NS><B/><A/></R>", "Element 'A' is unexpected"},
        {emptyLoop.c_str(), "<R $NS><A/><B/><B/></R>", "Element 'B' is unexpected"},
    };
    expectCases(std::begin(cases), std::end(cases));
}

TEST(XdrValidator, TextEmptyAndMixedContent) {
    // Blanks around a typed value are accepted, as " 12 " is a valid int. An open textOnly element
    // lets in a child of no namespace and a closed one does not, while an empty element refuses it
    // even though its model is open. In mixed content the named children may stand anywhere
    // between the texts.
    const Case cases[] = {
        {"<ElementType name='R' dt:type='int'/>", "<R $NS> 12 </R>", nullptr},
        {"<ElementType name='R' dt:type='int'/>", "<R $NS>1x</R>", "is no valid int"},
        {"<ElementType name='R' dt:type='enumeration' dt:values='a b'/>", "<R $NS>c</R>",
         "no valid enumeration"},
        {"<ElementType name='R' content='textOnly' model='closed'/>", "<R $NS>t<X xmlns=''/></R>",
         "'X' is not allowed"},
        {"<ElementType name='R' content='textOnly'/>", "<R $NS>t<X xmlns=''/></R>", nullptr},
        {"<ElementType name='R' content='empty'/>", "<R $NS/>", nullptr},
        {"<ElementType name='R' content='empty'/>", "<R $NS>t</R>", "must be empty"},
        {"<ElementType name='R' content='empty'/>", "<R $NS><X xmlns=''/></R>", "not allowed"},
        {"<ElementType name='A' content='empty'/>"
         "<ElementType name='R' content='mixed' model='closed'><element type='A'/></ElementType>",
         "<R $NS>t<A/>u<A/></R>", nullptr},
        {"<ElementType name='A' content='empty'/>"
         "<ElementType name='R' content='mixed' model='closed'><element type='A'/></ElementType>",
         "<R $NS>t<X xmlns=''/></R>", "'X' is not allowed"},
        // Elements of a namespace without schema are not checked on their own.
        {"<ElementType name='R'/>", "<R $NS><o:X xmlns:o='urn:other' any='1'/></R>", nullptr},
    };
    expectCases(std::begin(cases), std::end(cases));
}

TEST(XdrValidator, Attributes) {
    // The schema declares attribute types both at the top and inside R. D.xml makes d:tag
    // required, and the reference here lifts that with required='no', so most cases can leave it
    // out. R may contain itself, which the cases on ids need for a second element.
    const std::string schema =
        "<AttributeType name='n' dt:type='ui2' required='yes'/>"
        "<ElementType name='R' model='closed'>"
        "<AttributeType name='e' dt:type='enumeration' dt:values='on off'/>"
        "<attribute type='n'/><attribute type='e'/><attribute type='d:tag' required='no'/>"
        "<AttributeType name='i' dt:type='id'/><attribute type='i'/>"
        "<AttributeType name='r' dt:type='idrefs'/><attribute type='r'/>"
        "<element type='R'/></ElementType>";
    const auto s = schema.c_str();
    // The value 70000 is refused because ui2 ends at 65535. References may point forward: r='b a'
    // on the outer R names the id "b" of the inner one, so they can be settled only after the
    // elements that follow have been read. The closed model refuses "other", yet xml:lang and
    // attributes that D.xml declares pass without being named by R; the latter must still hold a
    // valid value, as d:flag='maybe' shows.
    const Case cases[] = {
        {s, "<R $NS n='1' e='on' d:tag='x'/>", nullptr},
        {s, "<R $NS e='on'/>", "Required attribute 'n'"},
        {s, "<R $NS n='70000'/>", "attribute 'n' is no valid ui2"},
        {s, "<R $NS n='1' e='auto'/>", "attribute 'e'"},
        {s, "<R $NS n='1' other='1'/>", "'other' is not declared for element"},
        {s, "<R $NS n='1' d:unknown='1'/>", "'d:unknown' is not declared in the schema"},
        {s, "<R $NS n='1' d:flag='maybe'/>", "'d:flag' is no valid boolean"},
        {s, "<R $NS n='1' xml:lang='de'/>", nullptr},
        {s, "<R $NS n='1' i='a' r='b a'><R n='2' i='b'/></R>", nullptr},
        {s, "<R $NS n='1' i='a'><R n='2' i='a'/></R>", "'a' is used twice"},
        {s, "<R $NS n='1' r='a'/>", "'a' is referred to"},
        // Attributes of a schema are checked wherever they stand.
        {"<ElementType name='R'/>", "<R $NS><X xmlns='' d:flag='2'/></R>", "no valid boolean"},
        {"<ElementType name='R' model='closed'/>", "<R $NS d:flag='1'/>", nullptr},
    };
    expectCases(std::begin(cases), std::end(cases));
}

TEST(XdrValidator, DefaultsOfAbsentAttributesAreAdded) {
    // Three sources of a default: the attribute type in the same schema, one in D.xml reached by
    // its prefix, and a reference inside the element.
    const auto doc = loadAgainst(
        "<AttributeType name='mode' dt:values='on off' dt:type='enumeration' default='off'/>"
        "<ElementType name='R'><attribute type='mode'/><attribute type='d:flag'/>"
        "<AttributeType name='own' default='x'/><attribute type='own' default='y'/></ElementType>",
        "<R $NS/>");
    ASSERT_EQ(doc.parseError().errorCode, 0) << doc.parseError().reason;
    const auto root = doc.documentElement();
    EXPECT_EQ(root.getAttribute("mode").toString(), "off");
    EXPECT_EQ(root.getAttribute("d:flag").toString(), "0");
    // The type says "x" and the reference to it says "y"; the reference wins.
    EXPECT_EQ(root.getAttribute("own").toString(), "y");
}

TEST(XdrValidator, TypedValuesFollowTheSchema) {
    // The reference to "plain" stands before its declaration, which is allowed within an element
    // type. That type has no dt:type.
    const auto doc = loadAgainst(
        "<AttributeType name='on' dt:type='boolean'/><AttributeType name='count' dt:type='ui1'/>"
        "<ElementType name='V' dt:type='r8'/>"
        "<ElementType name='R'><attribute type='on'/><attribute type='count'/>"
        "<attribute type='plain'/><AttributeType name='plain'/><element type='V'/></ElementType>",
        "<R $NS on='true' count='7' plain='7' d:bytes='0A0B'><V>2.5</V></R>");
    ASSERT_EQ(doc.parseError().errorCode, 0) << doc.parseError().reason;
    const auto root = doc.documentElement();
    EXPECT_EQ(root.getAttributeNode("on").nodeTypedValue(), Variant(true));
    EXPECT_EQ(root.getAttributeNode("count").nodeTypedValue(), Variant(std::uint8_t{7}));
    // Without a data type the value stays a string, although it looks like the number that "count"
    // yields just above.
    EXPECT_EQ(root.getAttributeNode("plain").nodeTypedValue(), Variant("7"));
    // R does not name d:bytes, so its type comes from the declaration in D.xml alone.
    EXPECT_EQ(root.getAttributeNode("d:bytes").nodeTypedValue(), Variant::bytes({0x0A, 0x0B}));
    EXPECT_EQ(root.firstChild().nodeTypedValue(), Variant(2.5));
    // A namespace declaration is read as a plain string too.
    EXPECT_EQ(root.getAttributeNode("xmlns").nodeTypedValue(), Variant("x-schema:S.xml"));
}

TEST(XdrValidator, TypedValuesOfNodesLoadedAtAnyDepthAndMadeSince) {
    // Nested elements, the prefix "d" bound to a namespace without schema halfway down: below
    // that, "d:bytes" is a plain text.
    constexpr int kDepth = 300;
    std::string document = "<R $NS d:bytes='0A' count='1'>";
    // The root is level 0, so this adds levels 1 to 299. At level 150 the prefix is bound anew,
    // and the elements below inherit that binding.
    for (int level = 1; level < kDepth; ++level)
        document += level == kDepth / 2 ? "<R xmlns:d='urn:none' d:bytes='0A' count='1'>"
                                        : "<R d:bytes='0A' count='1'>";
    for (int level = 0; level < kDepth; ++level)
        document += "</R>";
    auto doc = loadAgainst("<AttributeType name='count' dt:type='ui1'/>"
                           "<ElementType name='V' dt:type='r8'/>"
                           "<ElementType name='R'><attribute type='count'/>"
                           "<element type='R' minOccurs='0'/><element type='V' minOccurs='0'/>"
                           "</ElementType>",
                           document);
    ASSERT_EQ(doc.parseError().errorCode, 0) << doc.parseError().reason;
    int level = 0;
    // Each element holds at most one nested R, written without blanks, so following the first
    // child walks straight down. The innermost has no child, which ends the loop.
    for (auto element = doc.documentElement(); element; element = element.firstChild(), ++level) {
        SCOPED_TRACE(level);
        // True for levels 0 to 149. Level 150 already counts as outside, since the new binding
        // stands on the same element as the attribute.
        const bool inSchema = level < kDepth / 2;
        EXPECT_EQ(element.getAttributeNode("d:bytes").nodeTypedValue(),
                  inSchema ? Variant::bytes({0x0A}) : Variant("0A"));
        EXPECT_EQ(element.getAttributeNode("count").nodeTypedValue(), Variant(std::uint8_t{1}));

        // Values changed and attributes and elements made since the load are typed alike.
        if (level % 50 != 0)
            continue;
        element.setAttribute("count", "9");
        EXPECT_EQ(element.getAttributeNode("count").nodeTypedValue(), Variant(std::uint8_t{9}));
        // Removing the attribute first means that a new one is made, which has to find its type
        // from the prefix as bound at this element. The line above changes an existing one
        // instead.
        element.removeAttribute("d:bytes");
        element.setAttribute("d:bytes", "0B");
        EXPECT_EQ(element.getAttributeNode("d:bytes").nodeTypedValue(),
                  inSchema ? Variant::bytes({0x0B}) : Variant("0B"));
        if (level == 0) {
            // The new V is appended behind the nested R, so the first child, by which the loop
            // goes on, stays the same.
            auto value = element.appendElement("V");
            value.setText("2.5");
            EXPECT_EQ(value.nodeTypedValue(), Variant(2.5));
        }
    }
    // Guards against a walk that ended early and so checked fewer levels than were written.
    EXPECT_EQ(level, kDepth);
}

TEST(XdrValidator, ManyChildrenAreMatchedInLinearPasses) {
    std::string document = "<R $NS>";
    for (int i = 0; i < 20000; ++i)
        document += "<A/>";
    document += "<B/></R>";
    // The 20000 A all belong to the first, repeated particle, and the closing B completes the
    // sequence.
    const auto doc = loadAgainst(kSeq, document);
    EXPECT_EQ(doc.parseError().errorCode, 0) << doc.parseError().reason;

    // Each A may start a new round of the outer group or go on in the inner one: a matcher that
    // followed every start anew went through the run of A once for each of them.
    const std::string rounds =
        "<ElementType name='A' content='empty'/><ElementType name='B' content='empty'/>"
        "<ElementType name='R' content='eltOnly' model='closed' order='many'>"
        "<group order='seq'><element type='A' minOccurs='0' maxOccurs='*'/><element type='B'/>"
        "</group><element type='A'/></ElementType>";
    EXPECT_EQ(loadAgainst(rounds, document).parseError().errorCode, 0);
    // The document ends in "<B/></R>", so this position is where the last B starts, and 4 is the
    // length of "<B/>". With no B left, the group can never be completed: each of the 20001 A must
    // match as the single A, one round apiece.
    document.replace(document.size() - std::string("<B/></R>").size(), 4, "<A/>");
    EXPECT_EQ(loadAgainst(rounds, document).parseError().errorCode, 0);
}

} // namespace
