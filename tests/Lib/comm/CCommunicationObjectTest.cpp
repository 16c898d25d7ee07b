/*
 * Turns the items of a device command into request bytes and reply bytes back into variable
 * values, and checks the record's time-outs and the signals at its end. Encoding cases go from an
 * item list through BuildRequestData to a hex string; decoding cases load hex bytes into the
 * record and call ReadReply, which tells whether the reply was long enough. Reply lists begin with
 * two status items, so the items of a case start at position 3. The channel and GUI doubles belong
 * to the shared set and collect across cases, so loops clear or reset them. Time-out cases move a
 * virtual clock and can register a monitor double, whose state is static.
 */
#include "Lib/comm/CCommunicationObject.h"

#include "Lib/comm/ResponseMonitor.h"
#include "platform/com/ClassRegistry.h"
#include "tests/Lib/comm/CommTestSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace platform::hart;
using namespace testsupport;
using lib::CCommunicationObject;
using platform::com::Variant;
using Message = RecordingChannel::DDMessage;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

DDTransaction requestOf(const Items& items) {
    DDTransaction transaction(1);
    transaction.SetRequestItems(listOf(items));
    return transaction;
}

// The status items come first because ReadReply fills items in order and a reply begins with the
// two status bytes. Without them the first bytes of data would be consumed by the wrong variables.
DDTransaction replyOf(const Items& items) {
    DDTransaction transaction(1);
    auto all = statusItems();
    for (const auto& item : items)
        all.Add(item);
    transaction.SetReplyItems(std::move(all));
    return transaction;
}

class CCommunicationObjectTest : public CommTest {
protected:
    // Builds a record for the command, encodes it and returns the bytes as spaced hex, so a
    // mismatch is readable in the test output.
    std::string encode(std::int16_t number, const Items& items) {
        auto record = exchange(number, requestOf(items));
        record->BuildRequestData();
        return hex(record->RequestData().bytes());
    }
    /// Decodes `reply` into `items` (after the two status items); answers the record.
    std::unique_ptr<CCommunicationObject> decode(std::int16_t number, const Items& items,
                                                 const std::string& reply) {
        auto record = exchange(number, replyOf(items));
        record->ResponseData().setBytes(bytes(reply));
        // The result goes into a member because the function already returns the record. It
        // describes the latest decode, so it has to be checked before the next one.
        complete = record->ReadReply();
        return record;
    }
    // A reference into the channel double, so clearing it really empties the channel's list.
    std::vector<Message>& messages() { return set->channel->messages; }

    bool complete = false;
};

// Packed text uses 6 bits a character. A, B, C, D are 1, 2, 3, 4, or 000001 000010 000011 000100,
// which regroups to 04 20 C4. Six characters fill 4.5 bytes: from offset 0 the end at 4.5 becomes
// 4 and the next item overwrites the half byte, from offset 1 the end at 5.5 becomes 6. The open
// half is filled from a blank, giving 68.
TEST_F(CCommunicationObjectTest, RequestFieldsFollowTheTypeTable) {
    // A mask places a value by its lowest set bit. 3 under F0 and 5 under 0F make 35. Under a
    // two-byte field, 2 under 0300 is 0200 and 1 under FC00 is 0400, which with AB under 00FF
    // gives 06 AB.
    const struct {
        const char* what;
        Items items;
        // Numbers that do not fit one byte are sent in front of the data as two bytes: 288 is 01
        // 20 and 300 is 01 2C. Command 3 adds nothing.
        std::int16_t number;
        // NaN and infinity share one pattern on the wire, 7F A0 followed by zeros. A negative time
        // value is sent by its bits: -2147479296 is 80 00 11 00, the same as the unsigned count
        // 2147488000.
        const char* request;
    } cases[] = {
        {"no items", {}, 3, ""},
        {"one-byte constant", {constant(5)}, 3, "05"},
        {"signed integers",
         {item(variable("a", ddvTInteger, 1, -2)), item(variable("b", ddvTInteger, 2, -2)),
          item(variable("c", ddvTInteger, 4, 0x01020304))},
         3,
         "FE FF FE 01 02 03 04"},
        {"unsigned, enumerated, bit-enumerated and index",
         {item(variable("a", ddvTUnsigned, 3, 0x0A0B0C)), item(variable("b", ddvTEnumerated, 1, 1)),
          item(variable("c", ddvTBitEnumerated, 1, 0x81)), item(variable("d", ddvTIndex, 2, 2))},
         3,
         "0A 0B 0C 01 81 00 02"},
        {"single", {item(variable("pv", ddvTFloat, 4, 1.5))}, 3, "3F C0 00 00"},
        {"single NaN", {item(variable("pv", ddvTFloat, 4, kNaN))}, 3, "7F A0 00 00"},
        {"single infinite", {item(variable("pv", ddvTFloat, 4, -kInf))}, 3, "7F A0 00 00"},
        {"double", {item(variable("d", ddvTDouble, 8, -2.0))}, 3, "C0 00 00 00 00 00 00 00"},
        {"double NaN", {item(variable("d", ddvTDouble, 8, kNaN))}, 3, "7F A0 00 00 00 00 00 00"},
        {"text filled with blanks", {item(variable("t", ddvTAscii, 4, "AB"))}, 3, "41 42 20 20"},
        {"password", {item(variable("p", ddvTPassword, 2, "xyz"))}, 3, "78 79"},
        {"date", {item(variable("d", ddvTDate, 3, 0x1F0C63))}, 3, "1F 0C 63"},
        {"time value", {item(variable("t", ddvTTimeValue, 4, 0x80000001u))}, 3, "80 00 00 01"},
        {"18:38:29 as earlier versions stored it",
         {item(variable("t", ddvTTimeValue, 4, -2147479296))},
         3,
         "80 00 11 00"},
        {"packed text of 8 characters takes 6 bytes",
         {item(variable("tag", ddvTPackedAscii, 8, "ABCDEFGH")), constant(0xEE)},
         3,
         "04 20 C4 14 61 C8 EE"},
        {"packed text of 6 characters moves offset 0 to 4",
         {item(variable("tag", ddvTPackedAscii, 6, "ABCDEF")), constant(0xEE)},
         3,
         "04 20 C4 14 EE"},
        {"packed text of 6 characters moves offset 1 to 6",
         {constant(0x11), item(variable("tag", ddvTPackedAscii, 6, "ABCDEF")), constant(0xEE)},
         3,
         "11 04 20 C4 14 68 EE"},
        {"masks F0 and 0F share one byte", {constant(3, 0xF0), constant(5, 0x0F)}, 3, "35"},
        {"mask 0300 opens a two-byte field",
         {constant(2, 0x0300), constant(1, 0xFC00), constant(0xAB, 0x00FF), constant(7)},
         3,
         "06 AB 07"},
        {"masked variables",
         {item(variable("hi", ddvTUnsigned, 1, 0xA), 0xF0),
          item(variable("lo", ddvTUnsigned, 1, 0xB), 0x0F)},
         3,
         "AB"},
        {"extended command number first", {constant(9)}, 288, "01 20 09"},
        {"extended command without items", {}, 300, "01 2C"},
        {"a value that cannot be written keeps its field",
         {item(variable("n", ddvTUnsigned, 2, "not a number")), constant(1)},
         3,
         "00 00 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encode(c.number, c.items), c.request);
    }
    // Not even the text that cannot be written as a number raises a message; its two-byte field
    // goes out as zeros so that later items keep their offsets.
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// What matters is where the next item lands. An unmasked item that cannot be encoded takes no
// space, so the following constant moves up. A masked one still fills its bits with 0, so A under
// 0F gives 0A.
TEST_F(CCommunicationObjectTest, DDFaultsAreReportedAndEncodingGoesOn) {
    // The item names a variable but holds none, which is how a reference that could not be
    // resolved looks to the encoder.
    DDDataItem unbound(DDObjectRef("missing_var", DDObjectKind::Variable));
    DDDataItem unboundMasked = unbound;
    unboundMasked.SetMask(0xF0);
    const struct {
        const char* what;
        Items items;
        const char* request;
        std::vector<Message> messages;
    } cases[] = {
        {"an unmasked item after an incomplete field starts the next byte",
         {constant(5, 0x0F), constant(7)},
         "05 07",
         {{1010, 1, ""}}},
        {"a missing variable writes nothing",
         {unbound, constant(1)},
         "01",
         {{1000, 2, "missing_var"}}},
        {"a missing masked variable writes 0",
         {unboundMasked, constant(0xA, 0x0F)},
         "0A",
         {{1000, 2, "missing_var"}}},
        {"an unsupported type writes nothing",
         {item(variable("bits", ddvTBitString, 1, 1)), constant(2)},
         "02",
         {{1011, 2, "bits"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The channel is shared by all rows, so messages of the previous row would otherwise be
        // counted again.
        messages().clear();
        EXPECT_EQ(encode(3, c.items), c.request);
        EXPECT_EQ(messages(), c.messages);
    }
}

// Within recursion the same kind of fault ends the encoding silently: the constant 2 behind it is
// not sent. Outside recursion it is reported and the rest follows.
TEST_F(CCommunicationObjectTest, UnsupportedTypeInRecursionEndsTheRequest) {
    auto bits = variable("bits", ddvTDuration, 6, 1);
    bits.SetInRecursion(true);
    EXPECT_EQ(encode(3, {constant(1), item(bits), constant(2)}), "01");
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// The item carries 1 and the database 7 for the same name. The request holds 07, so the item's own
// copy is passed over when the variable is marked as in recursion.
TEST_F(CCommunicationObjectTest, VariableInRecursionIsSentWithTheDatabaseValue) {
    auto stale = variable("pv_unit", ddvTUnsigned, 1, 1);
    stale.SetInRecursion(true);
    set->db->entries["pv_unit"] = variable("pv_unit", ddvTUnsigned, 1, 7).Entry();
    EXPECT_EQ(encode(3, {item(stale)}), "07");
}

// Time values count 32000 a second: noon is 43200 * 32000 = 1382400000. From 18:38:29, second
// 67109, the count 2147488000 exceeds the signed 32-bit range, so it has to be read as unsigned.
TEST_F(CCommunicationObjectTest, ReplyFieldsBecomeVariableValues) {
    // In the two-byte masked row 06 AB is one field: 0300 selects 0200, shifted by 8 to 2, FC00
    // selects 0400, shifted by 10 to 1, and 00FF leaves AB. The next unmasked item starts behind
    // both bytes. The date 00 0D 63 has day 0 and month 13 and becomes 1 January 1900, packed as
    // 010100.
    const struct {
        const char* what;
        std::int16_t number;
        Items items;
        const char* reply;
        std::vector<Variant> values; ///< of the items after the status items
    } cases[] = {
        {"command 3 layout",
         3,
         {item(variable("current", ddvTFloat, 4)), item(variable("pv_unit", ddvTEnumerated, 1)),
          item(variable("pv", ddvTFloat, 4))},
         "00 40 40 90 00 00 06 42 C8 00 00",
         {Variant(4.5f), Variant(6), Variant(100.0f)}},
        {"echo of command 288 is skipped",
         288,
         {item(variable("x", ddvTUnsigned, 1))},
         "00 00 01 20 05",
         {Variant(5)}},
        {"integers and texts",
         3,
         {item(variable("i", ddvTInteger, 2)), item(variable("u", ddvTUnsigned, 4)),
          item(variable("t", ddvTAscii, 3)), item(variable("tag", ddvTPackedAscii, 8)),
          item(variable("tv", ddvTTimeValue, 4))},
         "00 00 FF FE FF FF FF FF 41 42 43 04 20 C4 14 61 C8 FF FF FF FF",
         {Variant(-2), Variant(4294967295LL), Variant("ABC"), Variant("ABCDEFGH"),
          Variant(4294967295LL)}},
        {"a time of day from 18:38:29 is its count, not a negative number",
         3,
         {item(variable("tv", ddvTTimeValue, 4)), item(variable("noon", ddvTTimeValue, 4))},
         "00 00 80 00 11 00 52 65 C0 00",
         {Variant(2147488000LL), Variant(1382400000)}},
        {"double",
         3,
         {item(variable("d", ddvTDouble, 8))},
         "00 00 40 00 00 00 00 00 00 00",
         {Variant(2.0)}},
        {"accepted date",
         3,
         {item(variable("d", ddvTDate, 3))},
         "00 00 1F 0C 63",
         {Variant(0x1F0C63)}},
        {"rejected date is 1 January 1900",
         3,
         {item(variable("d", ddvTDate, 3))},
         "00 00 00 0D 63",
         {Variant(0x010100)}},
        {"two masked variables from one byte",
         3,
         {item(variable("hi", ddvTUnsigned, 1), 0xF0), item(variable("lo", ddvTUnsigned, 1), 0x0F),
          item(variable("next", ddvTUnsigned, 1))},
         "00 00 AB 0C",
         {Variant(0xA), Variant(0xB), Variant(0x0C)}},
        {"a two-byte masked field",
         3,
         {item(variable("a", ddvTUnsigned, 1), 0x0300),
          item(variable("b", ddvTUnsigned, 1), 0xFC00),
          item(variable("c", ddvTUnsigned, 1), 0x00FF), item(variable("d", ddvTUnsigned, 1))},
         "00 00 06 AB 07",
         {Variant(2), Variant(1), Variant(0xAB), Variant(7)}},
        {"extra bytes are ignored",
         3,
         {item(variable("x", ddvTUnsigned, 1))},
         "00 00 05 06 07",
         {Variant(5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto record = decode(c.number, c.items, c.reply);
        EXPECT_TRUE(complete);
        // The 2 stands for the status items. The check is fatal because the loop below indexes the
        // list by the number of expected values.
        ASSERT_EQ(record->Transaction()->ReplyItems().Count(),
                  static_cast<std::int32_t>(c.values.size()) + 2);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // Items count from 1 and the first two are status, so expected value 0 belongs to item
            // 3.
            const auto& var = replyVariable(*record, static_cast<std::int32_t>(i) + 3);
            SCOPED_TRACE(var.Definition().Name());
            EXPECT_EQ(var.Value(), c.values[i]);
            EXPECT_TRUE(var.Available());
        }
    }
    EXPECT_THAT(messages(), testing::IsEmpty());
}

TEST_F(CCommunicationObjectTest, StatusBytesAreTheFirstTwoItems) {
    const auto record = decode(3, {}, "40 C0");
    EXPECT_EQ(replyVariable(*record, 1).Value(), Variant(0x40));
    EXPECT_EQ(replyVariable(*record, 2).Value(), Variant(0xC0));
}

// Skipped variables must still use up their bytes, or later ones would be read from the wrong
// place. Here 00 01, 3F 80 00 00 and 07 are passed over, the old 111, 2.5 and 9 remain, and `last`
// gets 08.
TEST_F(CCommunicationObjectTest, InfoAndPendingVariablesKeepTheirValuesButTakeTheirBytes) {
    auto info = item(variable("info", ddvTUnsigned, 2, 111));
    info.SetInfo(true);
    auto pending = variable("pending", ddvTFloat, 4, 2.5f);
    pending.SetToBeWritten(true);
    auto maskedInfo = item(variable("flags", ddvTUnsigned, 1, 9), 0xFF);
    maskedInfo.SetInfo(true);
    const auto record =
        decode(3, {info, item(pending), maskedInfo, item(variable("last", ddvTUnsigned, 1))},
               "00 00 00 01 3F 80 00 00 07 08");
    EXPECT_EQ(replyVariable(*record, 3).Value(), Variant(111));
    EXPECT_EQ(replyVariable(*record, 4).Value(), Variant(2.5f));
    EXPECT_EQ(replyVariable(*record, 5).Value(), Variant(9));
    EXPECT_EQ(replyVariable(*record, 6).Value(), Variant(8));
}

// A mask of FF covers just the low byte of this two-byte variable, so AB replaces 34 and the 12
// above it remains.
TEST_F(CCommunicationObjectTest, WholeByteMaskKeepsTheHigherBitsOfTheOldValue) {
    const auto record =
        decode(3, {item(variable("wide", ddvTUnsigned, 2, 0x1234), 0xFF)}, "00 00 AB");
    EXPECT_EQ(replyVariable(*record, 3).Value(), Variant(0x12AB));
}

// After the status bytes three bytes are left. `a` takes 01 02, `b` needs two and finds one, and
// from there on variables are marked as not reached. The constant at position 5 has no variable to
// mark, and `failed` already has an error, which is kept in preference to the new one.
TEST_F(CCommunicationObjectTest, ShortReplyMarksTheVariablesItDidNotReach) {
    const struct {
        const char* what;
        const char* reply;
        std::int32_t lastResult;
    } cases[] = {
        {"response code 0: the exchange failed", "00 00 01 02 03", -1},
        {"an error response keeps the result", "05 00 01 02 03", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each row, since the first row changes it to -1.
        set->channel->lastResult = 100;
        // Takes the second hex digit of the reply's first byte as a number, so the channel's
        // status agrees with the reply. This works for the digits 0 to 9, not for A to F.
        set->channel->documents.SetLastStatus({static_cast<std::uint8_t>(c.reply[1] - '0'), 0, 0});
        auto failed = variable("failed", ddvTUnsigned, 1, 4);
        failed.SetErrorCode(0x84);
        failed.SetErrorText("earlier");
        const auto record = decode(3,
                                   {item(variable("a", ddvTUnsigned, 2, 1)),
                                    item(variable("b", ddvTUnsigned, 2, 2)), constant(0),
                                    item(failed), item(variable("c", ddvTUnsigned, 1, 3))},
                                   c.reply);
        EXPECT_FALSE(complete);
        EXPECT_EQ(replyVariable(*record, 3).Value(), Variant(0x0102));
        EXPECT_EQ(replyVariable(*record, 3).ErrorCode(), 0);
        // Positions of `b` and `c`; `failed` at 6 lies between them and is checked separately.
        for (const std::int32_t position : {4, 7}) {
            const auto& var = replyVariable(*record, position);
            SCOPED_TRACE(var.Definition().Name());
            EXPECT_EQ(var.ErrorCode(), CCommunicationObject::kShortReplyError);
            EXPECT_EQ(var.ErrorText(), "Not enough bytes received!");
        }
        EXPECT_EQ(replyVariable(*record, 6).ErrorCode(), 0x84);
        EXPECT_EQ(replyVariable(*record, 6).ErrorText(), "earlier");
        EXPECT_EQ(replyVariable(*record, 6).Value(), Variant(4));
        // With response code 0 nothing else would tell the caller of the failure, so the result
        // becomes -1. An error response already explains the short data, and the result stays at
        // 100.
        EXPECT_EQ(set->channel->lastResult, c.lastResult);
    }
}

// Command 288 is echoed in two bytes after the status bytes, and just one arrived. The variable
// keeps its 3 and gets the short-reply error.
TEST_F(CCommunicationObjectTest, ReplyTooShortForTheExtendedEchoIsAShortReply) {
    const auto record = decode(288, {item(variable("x", ddvTUnsigned, 1, 3))}, "00 00 01");
    EXPECT_FALSE(complete);
    EXPECT_EQ(replyVariable(*record, 3).ErrorCode(), CCommunicationObject::kShortReplyError);
    EXPECT_EQ(replyVariable(*record, 3).Value(), Variant(3));
}

// An unsupported type stops the decoding in both cases, and the byte 05 is not given to `x`.
// Outside recursion this counts as an incomplete reply and marks the variables; within recursion
// the reply counts as complete, and `x` keeps its 9 without an error.
TEST_F(CCommunicationObjectTest, UnsupportedReplyTypeCountsAsShortUnlessInRecursion) {
    auto record =
        decode(3, {item(variable("t", ddvTTime, 4, 1)), item(variable("x", ddvTUnsigned, 1))},
               "00 00 01 02 03 04 05");
    EXPECT_FALSE(complete);
    EXPECT_EQ(replyVariable(*record, 3).ErrorCode(), CCommunicationObject::kShortReplyError);

    auto recursive = variable("t", ddvTTime, 4, 1);
    recursive.SetInRecursion(true);
    record = decode(3, {item(recursive), item(variable("x", ddvTUnsigned, 1, 9))},
                    "00 00 01 02 03 04 05");
    EXPECT_TRUE(complete);
    EXPECT_EQ(replyVariable(*record, 4).Value(), Variant(9));
    EXPECT_EQ(replyVariable(*record, 4).ErrorCode(), 0);
}

// A mask tells how wide the field is even when the variable is missing, so one byte is skipped and
// `x` gets 02. Without a mask the width is unknown, the position of what follows is lost, and `x`
// is marked as not reached.
TEST_F(CCommunicationObjectTest, MissingReplyVariables) {
    DDDataItem unbound(DDObjectRef("missing_var", DDObjectKind::Variable));
    DDDataItem unboundMasked = unbound;
    unboundMasked.SetMask(0xFF);
    auto record = decode(3, {unboundMasked, item(variable("x", ddvTUnsigned, 1))}, "00 00 01 02");
    EXPECT_TRUE(complete);
    EXPECT_EQ(replyVariable(*record, 4).Value(), Variant(2));
    EXPECT_EQ(messages(), (std::vector<Message>{{1000, 2, "missing_var"}}));

    record = decode(3, {unbound, item(variable("x", ddvTUnsigned, 1))}, "00 00 01 02");
    EXPECT_FALSE(complete);
    EXPECT_EQ(replyVariable(*record, 4).ErrorCode(), CCommunicationObject::kShortReplyError);
}

// A round trip through both directions, so a rule changed on one side alone shows up here. The
// last two items share a byte: 5 under 70 and 9 under 8F give 59, and the two masks together cover
// it without overlap.
TEST_F(CCommunicationObjectTest, ResponseDataEncodesWhatReadReplyDecodes) {
    Items items;
    items.push_back(item(variable("f", ddvTFloat, 4, 3.25f)));
    items.push_back(item(variable("d", ddvTDouble, 8, -1.0e-3)));
    items.push_back(item(variable("i", ddvTInteger, 4, -123456)));
    items.push_back(item(variable("u", ddvTUnsigned, 3, 0xABCDEF)));
    items.push_back(item(variable("e", ddvTEnumerated, 1, 1)));
    items.push_back(item(variable("t", ddvTAscii, 5, "TAG 1")));
    items.push_back(item(variable("p", ddvTPackedAscii, 8, "PT-100 A")));
    items.push_back(item(variable("dt", ddvTDate, 3, 0x0F0672)));
    items.push_back(item(variable("tv", ddvTTimeValue, 4, 320000)));
    items.push_back(item(variable("hi", ddvTUnsigned, 1, 0x5), 0x70));
    items.push_back(item(variable("lo", ddvTUnsigned, 1, 0x9), 0x8F));
    auto transaction = replyOf(items);
    // The status items need values of their own, because the response encoder writes them like
    // other reply items.
    transaction.ReplyItems().Item(1).Variable()->SetValue(Variant(0));
    transaction.ReplyItems().Item(2).Variable()->SetValue(Variant(0x10));

    const auto record = exchange(3, transaction);
    record->BuildResponseData();
    // Emptying the record's values ensures that a match below comes from decoding and not from
    // what the record was built with.
    for (auto& item : record->Transaction()->ReplyItems())
        item.Variable()->SetValue(Variant());
    EXPECT_TRUE(record->ReadReply());
    for (std::int32_t j = 1; j <= transaction.ReplyItems().Count(); ++j) {
        const auto& expected = *transaction.ReplyItems().Item(j).Variable();
        SCOPED_TRACE(expected.Definition().Name());
        EXPECT_TRUE(
            platform::com::variantsEqual(replyVariable(*record, j).Value(), expected.Value()));
    }
}

// Feeds random bytes of random length and checks that neither value nor error code of a request
// variable changes, whatever the reply looks like. The outcome of ReadReply is not checked, as
// both results are legitimate here.
TEST_F(CCommunicationObjectTest, ArbitraryRepliesTouchOnlyReplyVariables) {
    // A fixed seed makes the sequence the same on each run, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 500; ++round) {
        const Items items{item(variable("a", ddvTPackedAscii, 6)),
                          item(variable("b", ddvTUnsigned, 1), 0x0300),
                          item(variable("c", ddvTFloat, 4)), item(variable("d", ddvTDate, 3)),
                          item(variable("e", ddvTAscii, 4))};
        auto transaction = replyOf(items);
        transaction.RequestItems().Add(item(variable("request_only", ddvTFloat, 4, 7.0f)));
        // Alternates between a one-byte command and one above 255, so that the extended echo is
        // covered as well.
        const auto number = static_cast<std::int16_t>(round % 2 ? 3 : 1000);
        const auto record = exchange(number, transaction);
        // Lengths run from 0 to 23. The items need at most 22 bytes including status and echo, so
        // empty, cut-off and complete replies can all occur.
        std::vector<std::uint8_t> reply(random() % 24);
        for (auto& byte : reply)
            byte = static_cast<std::uint8_t>(random());
        record->ResponseData().setBytes(reply);
        record->ReadReply();
        const auto& untouched = *record->Transaction()->RequestItems().Item(1).Variable();
        EXPECT_EQ(untouched.Value(), Variant(7.0f));
        EXPECT_EQ(untouched.ErrorCode(), 0);
    }
}

// The result is the shift that brings a masked field down to bit 0: F0 gives 4 and 0300 gives 8.
// An empty mask answers 0, as mask 1 does. The top bit makes the signed mask negative and must
// still give 31.
TEST_F(CCommunicationObjectTest, LowestSetBit) {
    const struct {
        std::int32_t mask;
        std::int16_t bit;
    } cases[] = {
        {0, 0}, {1, 0}, {0xF0, 4}, {0x0300, 8}, {static_cast<std::int32_t>(0x80000000u), 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(CCommunicationObject::LowestSetBit(c.mask), c.bit);
    }
}

// Equality is judged by what the variable's type and size can carry. As doubles, 2.55 and its
// single-precision form differ, yet both become the same four bytes. "AB" is filled to "AB  ", and
// packed text has no small letters. An empty value equals another empty one but not 0.
TEST_F(CCommunicationObjectTest, ValuesAreTheSameWhenTheDeviceCannotTellThemApart) {
    const struct {
        const char* what;
        DDVariable variable;
        Variant a;
        Variant b;
        bool same;
    } cases[] = {
        {"a double sent as a single", variable("d", ddvTFloat, 4, 0.0), Variant(2.55),
         Variant(static_cast<float>(2.55)), true},
        {"a single the device set to its nearest step", variable("d", ddvTFloat, 4, 0.0),
         Variant(2.55), Variant(2.5f), false},
        {"a text and its filling", variable("t", ddvTAscii, 4, ""), Variant(std::string("AB")),
         Variant(std::string("AB  ")), true},
        {"packed small letters and their capitals", variable("t", ddvTPackedAscii, 8, ""),
         Variant(std::string("tag-1")), Variant(std::string("TAG-1   ")), true},
        {"two texts", variable("t", ddvTPackedAscii, 8, ""), Variant(std::string("A")),
         Variant(std::string("B")), false},
        {"an enumeration's entry as a number of another kind", variable("e", ddvTEnumerated, 1, 0),
         Variant(std::int16_t{12}), Variant(12.0), true},
        {"no value and a value", variable("e", ddvTEnumerated, 1, 0), Variant(), Variant(0), false},
        {"no value twice", variable("e", ddvTEnumerated, 1, 0), Variant(), Variant(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CCommunicationObject::SameWhenCarried(c.variable, c.a, c.b), c.same);
        // Asked in both orders, because the comparison must not depend on which value came from
        // the device.
        EXPECT_EQ(CCommunicationObject::SameWhenCarried(c.variable, c.b, c.a), c.same);
    }
}

/// A response monitor double; `verdict` is what CheckEntry answers.
class FakeMonitor : public lib::ResponseMonitor {
public:
    // Static because the class registry creates the monitor from a factory, so a test has no
    // instance to configure or question. The values outlive a test and have to be reset before
    // use.
    static inline bool verdict = true;
    static inline std::vector<std::string> checked;
    static inline std::vector<std::string> deleted;

    bool CheckEntry(const std::string& invokeId, const std::string& name, double) override {
        checked.push_back(invokeId + " " + name);
        return verdict;
    }
    void DeleteEntry(const std::string& invokeId) override { deleted.push_back(invokeId); }
};

class TimeOutTest : public CCommunicationObjectTest {
protected:
    // The probe is set through a static function and the registry is one shared instance, so both
    // would carry over into later tests if they were not undone here.
    ~TimeOutTest() override {
        lib::ResponseMonitor::SetWindowProbe({});
        platform::com::ClassRegistry::instance().unregisterClass(lib::ResponseMonitor::ProgID);
    }
    // Clears the recorded calls and sets the answer before the class is registered, so that a
    // monitor created afterwards starts from a known state.
    void installMonitor(bool verdict) {
        FakeMonitor::verdict = verdict;
        FakeMonitor::checked.clear();
        FakeMonitor::deleted.clear();
        platform::com::ClassRegistry::instance().registerClass(
            std::string(lib::ResponseMonitor::ProgID), platform::com::factoryOf<FakeMonitor>());
    }
};

// The limit is exclusive: at exactly 20000 ms the exchange is still waiting, and at 20001 ms it
// has timed out. The label C3T2 is made from command 3 and transaction 2.
TEST_F(TimeOutTest, WithoutMonitorAnExchangeOlderThanTheTimeOutTimesOut) {
    auto record = exchange(3, DDTransaction(2));
    clock.advance(std::chrono::milliseconds(20000));
    EXPECT_FALSE(record->IsTimeOut(20000));
    EXPECT_FALSE(record->Finished());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(record->IsTimeOut(20000));
    EXPECT_TRUE(record->TimedOut());
    EXPECT_TRUE(record->Finished());
    ASSERT_EQ(set->gui->userMessages.size(), 1u);
    EXPECT_EQ(set->gui->userMessages[0], (RecordingGuiBridge::UserMessageCall{
                                             0, 16, "Communication Warning",
                                             "Transaction invoke-1:C3T2 timed out!", "", -1, ""}));
    EXPECT_EQ(set->gui->traceLog->back(),
              (TraceCall{"TraceText", -100, "Transaction invoke-1:C3T2 timed out!"}));
}

// The tick count is 32 bits wide. FFFFFF00 plus 200 hex wraps to 100, and the unsigned difference
// is still 512 ms, below the limit. After another 1000 ms it is 1512. Comparing the raw counts
// instead would get the age wrong.
TEST_F(TimeOutTest, TimeOutSurvivesTheWrapOfTheTickCount) {
    clock.setTickCount(0xFFFFFF00u);
    auto record = exchange(3, DDTransaction(0));
    clock.advance(std::chrono::milliseconds(0x200));
    EXPECT_FALSE(record->IsTimeOut(1000));
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(record->IsTimeOut(1000));
}

TEST_F(TimeOutTest, ExchangeWithoutTimeStampNeverTimesOut) {
    auto record = exchange(3, DDTransaction(0));
    // Without a start time there is no age to compare, so even an hour against a limit of 10 ms
    // does not count as a time-out.
    record->SetTimeStamp(std::nullopt);
    clock.advance(std::chrono::hours(1));
    EXPECT_FALSE(record->IsTimeOut(10));
}

// The monitor is consulted after the limit has passed, not before, as the empty list shows. Its
// true means keep waiting, so the time-out is the opposite of the verdict.
TEST_F(TimeOutTest, MonitorDecidesOnceTheTimeIsUp) {
    for (const bool verdict : {true, false}) {
        SCOPED_TRACE(verdict);
        installMonitor(verdict);
        auto record = exchange(3, DDTransaction(0));
        EXPECT_FALSE(record->IsTimeOut(100));
        EXPECT_THAT(FakeMonitor::checked, testing::IsEmpty());
        clock.advance(std::chrono::milliseconds(101));
        EXPECT_EQ(record->IsTimeOut(100), !verdict);
        EXPECT_EQ(FakeMonitor::checked, std::vector<std::string>{"invoke-1 SyncTrans"});
    }
}

// With the window open the monitor is asked on each call although the limit of 100000 ms is far
// off, so two calls leave two entries. The name passed depends on the kind of record and, for
// transactions, on whether it is asynchronous.
TEST_F(TimeOutTest, OpenMonitorWindowIsAskedAtEverySweep) {
    installMonitor(true);
    lib::ResponseMonitor::SetWindowProbe([] { return true; });
    const struct {
        std::int32_t kind;
        bool async;
        const char* name;
    } cases[] = {{CCommunicationObject::kTransaction, false, "SyncTrans"},
                 {CCommunicationObject::kTransaction, true, "ASyncTrans"},
                 {CCommunicationObject::kConnect, false, "Connect"},
                 {CCommunicationObject::kDisconnect, false, "Disconnect"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMonitor::checked.clear();
        FakeMonitor::deleted.clear();
        {
            // Confined to inner braces so that its destruction, which removes the entry from the
            // monitor by its id, happens before `deleted` is checked.
            CCommunicationObject record;
            if (c.async)
                record.InitializeASync(set, "id", c.kind, std::make_shared<DDTransactionDef>());
            else
                record.InitializeSync(set, "id", c.kind, -1, std::nullopt);
            EXPECT_FALSE(record.IsTimeOut(100000));
            EXPECT_FALSE(record.IsTimeOut(100000));
            EXPECT_EQ(FakeMonitor::checked,
                      std::vector<std::string>(2, std::string("id ") + c.name));
        }
        EXPECT_EQ(FakeMonitor::deleted, std::vector<std::string>{"id"});
    }
}

// The number after T comes from the transaction, or from the definition when there is no
// transaction. With neither, the record still times out but shows nothing, as there is nothing to
// name. Connect and disconnect requests are named by their id alone.
TEST_F(TimeOutTest, WarningTextNamesTheExchange) {
    DDCommand command;
    command.SetNumber(48);
    const struct {
        const char* what;
        std::int32_t kind;
        bool withTransaction;
        bool withDefinition;
        const char* text; ///< nullptr: nothing shown
    } cases[] = {
        {"transaction", CCommunicationObject::kTransaction, true, false,
         "Transaction id:C48T1 timed out!"},
        {"definition only", CCommunicationObject::kTransaction, false, true,
         "Transaction id:C48T4 timed out!"},
        {"neither", CCommunicationObject::kTransaction, false, false, nullptr},
        {"connect", CCommunicationObject::kConnect, false, false, "ConnectRequest id timed out!"},
        {"disconnect", CCommunicationObject::kDisconnect, false, false,
         "DisconnectRequest id timed out!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set->gui->userMessages.clear();
        CCommunicationObject record;
        record.InitializeSync(set, "id", c.kind, 48,
                              c.withTransaction ? std::optional(DDTransaction(1)) : std::nullopt);
        // Set after InitializeSync, which takes no definition, and before SetTimeOut, which builds
        // the text from it.
        if (c.withDefinition)
            record.SetTransactionDef(std::make_shared<DDTransactionDef>(command, 4));
        record.SetTimeOut(true);
        EXPECT_TRUE(record.TimedOut());
        ASSERT_EQ(set->gui->userMessages.size(), c.text ? 1u : 0u);
        if (c.text) {
            EXPECT_EQ(set->gui->userMessages[0].prompt, c.text);
        }
        set->gui->lifeSignals.clear();
    }
    set->gui->userMessages.clear();
    // Passing false still finishes the record but shows no warning.
    CCommunicationObject quiet;
    quiet.InitializeSync(set, "id", CCommunicationObject::kConnect, -1, std::nullopt);
    quiet.SetTimeOut(false);
    EXPECT_TRUE(quiet.Finished());
    EXPECT_THAT(set->gui->userMessages, testing::IsEmpty());
}

/// A user-interface lock that tells when it is released.
class ProbeLock : public platform::com::IUnknown {
public:
    explicit ProbeLock(bool& released) : m_released(released) {}
    ~ProbeLock() override { m_released = true; }

private:
    // A reference to the test's flag, which must outlive the lock because the destructor writes to
    // it.
    bool& m_released;
};

// Both effects come from the record's destruction, hence the inner braces. `definition` and
// `released` are declared outside so that they can be checked afterwards.
TEST_F(CCommunicationObjectTest, EndOfAnAsynchronousRecordSignalsItsTransactionAndUnlocks) {
    DDCommand command;
    command.SetNumber(1);
    const auto definition = std::make_shared<DDTransactionDef>(command, 0);
    bool released = false;
    {
        CCommunicationObject record;
        record.InitializeASync(set, "async-1", CCommunicationObject::kTransaction, definition);
        EXPECT_TRUE(record.IsAsync());
        EXPECT_EQ(record.number(), 1);
        // The test keeps no pointer to the lock, so its release depends on the record letting go
        // of it.
        record.SetLockObject(std::make_shared<ProbeLock>(released));
        EXPECT_FALSE(released);
    }
    EXPECT_TRUE(released);
    ASSERT_EQ(set->gui->lifeSignals.size(), 1u);
    EXPECT_EQ(set->gui->lifeSignals[0].code, 3);
    EXPECT_EQ(set->gui->lifeSignals[0].transaction, definition);

    {
        CCommunicationObject synchronous;
        synchronous.InitializeSync(set, "sync", CCommunicationObject::kTransaction, 1,
                                   DDTransaction(0));
    }
    // The count is unchanged: a synchronous record ends without a signal.
    EXPECT_EQ(set->gui->lifeSignals.size(), 1u);
}

} // namespace
