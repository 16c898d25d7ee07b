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

TEST(CheckCharacters, FindsWhatXmlDoesNotAllowWhereverItStandsInPlainText) {
    // The check reads plain text eight bytes at a time: each character stands at every place
    // of such a stretch, and at its end.
    const struct {
        std::string character;
        bool allowed;
    } cases[] = {
        {"\x01", false},
        {"\x1F", false},
        {"\xC3", false},
        {"\xEF\xBF\xBE", false},
        {std::string(1, '\0'), false},
        {"\x7F", true},
        {"\t", true},
        {"\n", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
    };
    for (const auto& c : cases) {
        for (std::size_t at = 0; at <= 17; ++at) {
            SCOPED_TRACE(testing::Message()
                         << int(static_cast<unsigned char>(c.character[0])) << " at " << at);
            const std::string text = std::string(at, 'a') + c.character + std::string(17 - at, 'b');
            const auto error = platform::xml::checkCharacters(text);
            EXPECT_EQ(!error, c.allowed);
            if (error) {
                EXPECT_EQ(error->linepos, static_cast<long>(at) + 1);
            }
        }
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

TEST(CheckTreeSize, NoTextCountsMoreThanAnElementForEachOfItsBytes) {
    // The check lets a short text pass without counting it: none of its bytes can come to more
    // than an element, whatever the text holds. The densest texts of each kind of node, at the
    // length of the largest text it lets pass so.
    constexpr std::size_t kElementBytes = 72;
    // The bound grows by four bytes for each byte of text.
    const std::size_t size = platform::xml::maxTreeBytes(0) / (kElementBytes - 4);
    ASSERT_LE(size * kElementBytes, platform::xml::maxTreeBytes(size));
    for (const std::string unit : {"<", "<a/>", "<a x=y=z=", "x<", "<!", "<?", "<a:b p:q="}) {
        SCOPED_TRACE(unit);
        std::string text;
        while (text.size() + unit.size() <= size)
            text += unit;
        const auto bytes = platform::xml::treeBytes(countMarkup(text));
        EXPECT_LE(bytes, kElementBytes * text.size());
        EXPECT_LE(bytes, platform::xml::maxTreeBytes(text.size()));
        EXPECT_FALSE(platform::xml::checkTreeSize(text));
    }
}

} // namespace
