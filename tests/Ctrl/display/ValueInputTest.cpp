#include "Ctrl/display/ValueInput.h"

#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ctrl::ValueInput;
using platform::com::dateSerial;
using platform::com::Variant;

const char* kDateRange = "2..93503"; // 1900-01-01 to 2155-12-31

Rules rules(std::int32_t kind, const char* allowed = "", std::int32_t maxLength = 0,
            const char* format = "", const char* hint = "") {
    return Rules{kind, allowed, maxLength, format, hint};
}

TEST(ValueInput, ReadsAndChecksEntriesByKind) {
    const struct {
        const char* name;
        Rules rules;
        const char* text;
        Variant value;
        std::int32_t error;
    } cases[] = {
        {"integer", rules(kInteger), " 42 ", Variant(42), kNoError},
        {"integer fraction", rules(kInteger), "4.5", Variant("4.5"), kTypeError},
        {"integer letters", rules(kInteger), "4a", Variant("4a"), kTypeError},
        {"integer malformed", rules(kInteger), "--4", Variant("--4"), kSyntaxError},
        {"integer empty", rules(kInteger), "", Variant(""), kSyntaxError},
        {"integer beyond 32 bits", rules(kInteger), "3000000000", Variant(3000000000.0), kNoError},
        {"number", rules(kNumber), "1.5e3", Variant(1500.0), kNoError},
        {"between ranges", rules(kNumber, "", 0, "", "0..100;200..300"), "150", Variant(150.0),
         kRangeError},
        {"second range", rules(kNumber, "", 0, "", "0..100;200..300"), "300", Variant(300.0),
         kNoError},
        {"open maximum", rules(kInteger, "", 0, "", "0.."), "-1", Variant(-1), kRangeError},
        {"date", rules(kDate, "", 0, "", kDateRange), "2005-12-24",
         Variant::date(dateSerial(2005, 12, 24)), kNoError},
        {"no such date", rules(kDate), "2005-13-01", Variant("2005-13-01"), kSyntaxError},
        {"date before range", rules(kDate, "", 0, "", kDateRange), "1899-12-01",
         Variant::date(dateSerial(1899, 12, 1)), kRangeError},
        {"packed ascii", rules(kText, "@-_ !-?", 8), "TAG 1", Variant("TAG 1"), kNoError},
        {"lower case packed", rules(kText, "@-_ !-?", 8), "tag", Variant("tag"), kCharacterError},
        {"too long", rules(kText, "", 3), "ABCD", Variant("ABCD"), kLengthError},
        {"characters counted", rules(kText, "", 3), "\xC3\xA4\xC3\xB6\xC3\xBC", Variant("äöü"),
         kNoError},
        {"bit string", rules(kText, "01"), "0120", Variant("0120"), kCharacterError},
        {"time", rules(kTimeText, "", 0, "%H:%M"), "12:30", Variant("12:30"), kNoError},
        {"not a time", rules(kTimeText, "", 0, "%H:%M"), "half past", Variant("half past"),
         kSyntaxError},
        {"list", rules(kList), "anything", Variant("anything"), kNoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Entry entry = readEntry(c.text, c.rules);
        EXPECT_EQ(entry.value, c.value);
        EXPECT_EQ(entry.error, c.error);
    }
}

TEST(ValueInput, FollowsTheUserLocale) {
    testsupport::ScopedUserLocale locale(testsupport::commaUserLocale());
    EXPECT_EQ(readEntry("1,5", rules(kNumber)).value, Variant(1.5));
    EXPECT_EQ(readEntry("1;5", rules(kNumber)).error, kTypeError);
    EXPECT_EQ(readEntry("24.12.2005", rules(kDate)).value, Variant::date(dateSerial(2005, 12, 24)));
    EXPECT_EQ(displayText(Variant(2.5), rules(kNumber, "", 0, "0.00")), "2,50");
    EXPECT_EQ(valueRule(rules(kNumber, "", 0, "", "0,5..1,5")), "0,5..1,5");
}

TEST(ValueInput, ShowsValuesByKind) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        Variant value;
        Rules rules;
        const char* text;
    } cases[] = {
        {Variant(3.14159), rules(kNumber, "", 0, "0.00"), "3.14"},
        {Variant(7), rules(kInteger, "", 0, "0000"), "0007"},
        {Variant(0.5), rules(kNumber), "0.5"},
        {Variant(0.1f), rules(kNumber), "0.1"},
        {Variant(0.1f), rules(kNumber, "", 0, "0.000000000"), "0.100000001"},
        {Variant(nan), rules(kNumber), "IEEE#: NOT A NUMBER"},
        {Variant(-infinity), rules(kNumber), "IEEE#: -INFINITE"},
        {Variant::date(dateSerial(2001, 3, 3)), rules(kDate), "2001-03-03"},
        {Variant("typed 12"), rules(kInteger), "typed 12"},
        {Variant::null(), rules(kNumber), ""},
        {Variant(), rules(kText), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(displayText(c.value, c.rules), c.text);
    }
}

TEST(ValueInput, AllowedCharactersAreSinglesAndRanges) {
    const char* packed = "@-_ !-?";
    EXPECT_TRUE(isAllowed('@', packed));
    EXPECT_TRUE(isAllowed('_', packed));
    EXPECT_TRUE(isAllowed(' ', packed));
    EXPECT_TRUE(isAllowed('?', packed));
    EXPECT_FALSE(isAllowed('a', packed));
    EXPECT_FALSE(isAllowed('`', packed));
    EXPECT_TRUE(isAllowed('x', ""));
    EXPECT_TRUE(isAllowed('-', "a-"));
}

TEST(ValueInput, RangeHintsBecomeRules) {
    const auto ranges = parseRangeHint("0..100;;5..;..-1;x..y");
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[1].minimum, 5.0);
    EXPECT_FALSE(ranges[1].maximum);
    EXPECT_EQ(ranges[2].maximum, -1.0);
    EXPECT_EQ(valueRule(rules(kInteger, "", 0, "", "0..100;200..300")), "0..100; 200..300");
    EXPECT_EQ(valueRule(rules(kDate, "", 0, "", kDateRange)), "1900-01-01..2155-12-31");
    EXPECT_EQ(valueRule(rules(kText)), "");
}

} // namespace
