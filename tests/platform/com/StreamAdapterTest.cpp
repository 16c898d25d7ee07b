/*
 * Checks that blocks written to a stream as text or as a byte array can be read back either way.
 * Blocks follow one another, so a read must stop exactly at the end of its own. A stream that ends
 * too early must leave both the position and the caller's variable as they were.
 */
#include "platform/com/StreamAdapter.h"
#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace platform::com;

namespace {

PropertyBag sampleBag() {
    PropertyBag bag;
    bag.Write("name", Variant(std::string("PT-101 \"tank\"\n")));
    bag.Write("count", Variant(std::int32_t{-7}));
    bag.Write("raw", Variant::bytes({0, 1, 0xFF}));
    return bag;
}

} // namespace

// A block written as bytes reads back as the byte array and the other way round, each followed
// by what comes after it in the stream.
TEST(StreamAdapter, ABlockReadsTheSameAsBytesOrAsAByteArray) {
    const auto bag = sampleBag();
    for (const bool asText : {true, false}) {
        SCOPED_TRACE(asText ? "written as text" : "written as a byte array");
        const auto stream = std::make_shared<Stream>();
        if (asText)
            StreamAdapter().SaveTextToStream(stream, bag.toText());
        else
            StreamAdapter().SaveToStream(stream, bag.contents());
        StreamAdapter().SaveTextToStream(stream, "after");
        // Writing has left the position behind the last block, so it must go back before reading.
        stream->Seek(0);
        Variant block;
        StreamAdapter().LoadFromStream(stream, block);
        EXPECT_EQ(block.toBytes(), bag.contents().toBytes());
        // Comes out right only if the read above consumed exactly its own block.
        EXPECT_EQ(StreamAdapter().LoadTextFromStream(stream), "after");
        stream->Seek(0);
        PropertyBag read;
        read.setContentsText(StreamAdapter().LoadTextFromStream(stream));
        EXPECT_EQ(read.toText(), bag.toText());
    }
}

TEST(StreamAdapter, AStreamThatEndsBeforeItsBlockIsRefusedWhereItWas) {
    const auto stream = std::make_shared<Stream>();
    StreamAdapter().SaveTextToStream(stream, "whole block");
    stream->Seek(0);
    const auto cut = std::make_shared<Stream>();
    // Copies everything but the last byte.
    cut->Write(stream->Read(stream->size() - 1));
    cut->Seek(0);
    EXPECT_THROW(StreamAdapter().LoadTextFromStream(cut), ComError);
    EXPECT_EQ(cut->position(), 0u);
    // Holds 3 beforehand, so a failed load that cleared or partly filled it would show.
    Variant block(std::int32_t{3});
    EXPECT_THROW(StreamAdapter().LoadFromStream(cut, block), ComError);
    EXPECT_EQ(block.toInt32(), 3);
    // A number is not a byte array, so it cannot be saved as a block.
    EXPECT_THROW(StreamAdapter().SaveToStream(cut, Variant(std::int32_t{3})), ComError);
}
