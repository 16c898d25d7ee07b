#include "platform/xml/SourceCheck.h"

#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::xml::countMarkup;

TEST(CountMarkup, CountsWhatTheParserMakesNodesOf) {
    const struct {
        std::string text;
        std::size_t elements, attributes, prefixed, others;
    } cases[] = {
        {"<a/>", 1, 0, 0, 0},
        {"<?xml version='1.0'?>\n<a x='1' p:y = \"2\">t<b/> \n <!--c--><![CDATA[d]]><?p i?></a>", 2,
         2, 1, 5},
        {"<a x='>' y=\"'\"><b z='/>'/></a>", 2, 3, 0, 0},
        {"<!DOCTYPE a><a>\n  \n</a>", 1, 0, 0, 1},
        // Broken markup is counted as far as it goes, and refused by the parser afterwards.
        {"<a<b x='1'", 2, 1, 0, 0},
        {"<a x='1", 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto count = countMarkup(c.text);
        EXPECT_EQ(count.elements, c.elements);
        EXPECT_EQ(count.attributes, c.attributes);
        EXPECT_EQ(count.prefixedAttributes, c.prefixed);
        EXPECT_EQ(count.otherNodes, c.others);
    }
}

TEST(CountMarkup, TheLongestRunIsOneValueWhateverItHolds) {
    const struct {
        std::string text;
        std::size_t longest, at;
    } cases[] = {
        {"<a b='x>y\"z'/>", 5, 6},         {"<a>x>y\"z'w</a>", 7, 3}, {"<a><!--x>y--></a>", 3, 7},
        {"<a><![CDATA[<x>]]></a>", 3, 12}, {"<abcdefg/>", 7, 1},      {"<a></abcdefgh>", 8, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto count = countMarkup(c.text);
        EXPECT_EQ(count.longestRun, c.longest);
        EXPECT_EQ(count.longestRunAt, c.at);
    }
}

TEST(CheckTreeSize, ATextOfManyTinyNodesIsRefusedBeforeItIsParsed) {
    // Of one size, the text of tiny elements would take some 18 times its size once parsed; the
    // one of elements as documents have them less than four times.
    constexpr std::size_t kSize = std::size_t{4} << 20;
    std::string tiny = "<r>";
    while (tiny.size() < kSize)
        tiny += "<a/>";
    tiny += "</r>";
    std::string usual = "<r>";
    while (usual.size() < kSize)
        usual += "<fdt:EnumeratorEntry index=\"1\" name=\"kPa\"/>";
    usual += "</r>";

    platform::xml::Document doc;
    EXPECT_FALSE(doc.loadXML(tiny));
    EXPECT_EQ(doc.parseError().errorCode, platform::xml::kXmlTooLarge);
    EXPECT_EQ(doc.parseError().reason,
              "The document holds more elements, attributes and texts than a document of its "
              "size may: they would take 73 MiB, more than 25 MiB.");
    EXPECT_FALSE(platform::xml::checkTreeSize(usual));
}

} // namespace
