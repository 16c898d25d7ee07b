/*
 * Covers the XML data types from name to value: a name is looked up, a text is checked against the
 * type, and a valid text becomes a Variant. Three levels of strictness are compared. General
 * validation and conversion accept padded numbers and braced GUIDs, while the attribute check
 * refuses both. Enumerations are compared with a list that the caller passes in.
 */
#include "platform/xml/DataType.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::com::ComError;
using platform::com::Variant;
using platform::xml::DataType;
using platform::xml::dataTypeFromName;
using platform::xml::isValidValue;
using platform::xml::typedValue;

TEST(DataType, ValidValuesByType) {
    // Integers are tried at the edges of their range and just past them: 255 fits ui1, 256 does
    // not. 1E39 is more than a float can hold, and fixed.14.4 stops at four decimals. 2024 is a
    // leap year and 2023 is not, which decides 29 February. Hex digits must come in pairs, base64
    // in groups of four with padding only at the end.
    const struct {
        const char* type;
        const char* value;
        bool valid;
    } cases[] = {
        {"string", "", true},
        {"boolean", "1", true},
        {"boolean", "true", true},
        {"boolean", "yes", false},
        {"int", "-2147483648", true},
        {"int", "2147483648", false},
        {"i1", "-128", true},
        {"i1", "128", false},
        {"i2", " 32767 ", true},
        {"ui1", "255", true},
        {"ui1", "256", false},
        {"ui1", "-1", false},
        {"ui2", "+7", true},
        {"ui8", "18446744073709551615", true},
        {"i8", "1.0", false},
        {"number", "-1.5E3", true},
        {"number", "1e", false},
        {"number", "INF", false},
        {"r8", "INF", true},
        {"r8", ".5", true},
        {"r8", "abc", false},
        {"r4", "1E39", false},
        {"fixed.14.4", "12345678901234.1234", true},
        {"fixed.14.4", "1.12345", false},
        {"char", "\xC3\xA4", true},
        {"char", "ab", false},
        {"date", "2024-02-29", true},
        {"date", "2023-02-29", false},
        {"date", "2024-1-01", false},
        {"dateTime", "2024-05-01T13:45:10.25", true},
        {"dateTime", "2024-05-01", true},
        {"dateTime", "2024-05-01T25:00", false},
        {"dateTime.tz", "2024-05-01T13:45:10+02:00", true},
        {"time", "23:59:59", true},
        {"time", "24:00:00", false},
        {"time.tz", "08:00Z", true},
        {"uuid", "333C7BC4-460F-11D0-BC04-0080C7055A83", true},
        {"uuid", "{333C7BC4-460F-11D0-BC04-0080C7055A83}", true},
        {"uuid", "333C7BC4460F11D0BC040080C7055A83", false},
        {"bin.hex", "0A0b FF", true},
        {"bin.hex", "0A0", false},
        {"bin.hex", "0G", false},
        {"bin.base64", "AAEC/w==", true},
        {"bin.base64", "AAE", false},
        {"bin.base64", "A=AA", false},
        {"id", "a1", true},
        {"id", "1a", false},
        {"id", "a:b", false},
        {"idrefs", "a b  c", true},
        {"idrefs", "", false},
        {"nmtoken", "1-a.b", true},
        {"nmtokens", "a b?", false},
    };
    for (const auto& c : cases) {
        // Type and value go into the trace, because a failure in the loop would not tell which row
        // it came from.
        SCOPED_TRACE(std::string(c.type) + " '" + c.value + "'");
        const auto type = dataTypeFromName(c.type);
        // The lookup gives an empty result for an unknown name, and the line below dereferences
        // it, so the test must stop here.
        ASSERT_TRUE(type);
        EXPECT_EQ(isValidValue(*type, c.value), c.valid);
    }
}

// Attribute values are held to a stricter form than isValidValue asks for: numbers may have no
// blanks around them and a GUID no braces. A boolean may still have a leading blank, and the range
// still counts, so 256 fails for Ui1.
TEST(DataType, AnAttributeHoldsANumberOrAGuidAsItsTypeReadsIt) {
    const struct {
        DataType type;
        const char* value;
        bool valid;
    } cases[] = {
        {DataType::Ui1, "35", true},
        {DataType::Ui1, " 35", false},
        {DataType::Ui1, "35 ", false},
        {DataType::Number, " 0.5", false},
        {DataType::Uuid, "333C7BC4-460F-11D0-BC04-0080C7055A83", true},
        {DataType::Uuid, "{333C7BC4-460F-11D0-BC04-0080C7055A83}", false},
        {DataType::Uuid, " 333C7BC4-460F-11D0-BC04-0080C7055A83", false},
        {DataType::Boolean, " 1", true},
        {DataType::Ui1, "256", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::xml::dataTypeName(c.type)) + " '" + c.value + "'");
        EXPECT_EQ(platform::xml::isValidAttributeValue(c.type, c.value), c.valid);
    }
}

// The allowed values come as the third argument and are compared with regard to case; an empty
// text matches only if it is listed.
TEST(DataType, EnumerationAcceptsOnlyItsValues) {
    const std::vector<std::string> values{"transient", "persistent"};
    EXPECT_TRUE(isValidValue(DataType::Enumeration, "persistent", values));
    EXPECT_FALSE(isValidValue(DataType::Enumeration, "Persistent", values));
    EXPECT_FALSE(isValidValue(DataType::Enumeration, "", values));
}

TEST(DataType, UnknownNameIsRefused) {
    EXPECT_FALSE(dataTypeFromName("integer"));
    // A known name is compared through the optional, so an empty result would fail here too.
    EXPECT_EQ(dataTypeFromName("bin.base64"), DataType::BinBase64);
}

TEST(DataType, TypedValuesHaveTheKindOfTheirType) {
    using namespace platform::com;
    // Dates count days from 1899-12-30, so 1899-12-31 is 1.0, and 1900-01-01 at 06:00 is 2 days
    // and a quarter, 2.25. A time alone is the fraction: noon is 0.5. Fixed14_4 is held in
    // ten-thousandths, so -1.25 becomes -12500. Eight base64 characters stand for six bytes less
    // one for each "=", so "AAECAwQ=" gives five.
    const struct {
        DataType type;
        const char* value;
        Variant expected;
    } cases[] = {
        {DataType::None, " 12 ", Variant(" 12 ")},
        {DataType::Boolean, "true", Variant(true)},
        {DataType::Boolean, "0", Variant(false)},
        {DataType::I1, "-5", Variant(static_cast<signed char>(-5))},
        {DataType::I2, "300", Variant(static_cast<short>(300))},
        {DataType::Int, "70000", Variant(70000)},
        {DataType::Ui1, "200", Variant(static_cast<unsigned char>(200))},
        // A reader still takes a padded number or a braced GUID for what it means.
        {DataType::Ui1, " 35", Variant(static_cast<unsigned char>(35))},
        {DataType::Uuid, "{333C7BC4-460F-11D0-BC04-0080C7055A83}",
         Variant("{333C7BC4-460F-11D0-BC04-0080C7055A83}")},
        {DataType::Ui4, "4000000000", Variant(4000000000u)},
        {DataType::I8, "-9000000000", Variant(-9000000000LL)},
        {DataType::R8, "2.5", Variant(2.5)},
        {DataType::R4, "0.5", Variant(0.5f)},
        {DataType::Fixed14_4, "-1.25", Variant::currencyScaled(-12500)},
        {DataType::Date, "1899-12-31", Variant::date(1.0)},
        {DataType::DateTime, "1900-01-01T06:00:00", Variant::date(2.25)},
        {DataType::Time, "12:00", Variant::date(0.5)},
        {DataType::BinHex, "00 40 0A", Variant::bytes({0x00, 0x40, 0x0A})},
        {DataType::BinBase64, "AAEC/w==", Variant::bytes({0x00, 0x01, 0x02, 0xFF})},
        {DataType::BinBase64, "AAECAw==", Variant::bytes({0x00, 0x01, 0x02, 0x03})},
        {DataType::BinBase64, "AAECAwQ=", Variant::bytes({0x00, 0x01, 0x02, 0x03, 0x04})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::xml::dataTypeName(c.type)) + " '" + c.value + "'");
        const auto value = typedValue(c.type, c.value);
        // The kind is compared on its own, so that a number of equal value but another width would
        // not pass.
        EXPECT_EQ(value.vt(), c.expected.vt());
        EXPECT_TRUE(value == c.expected) << value.toString();
    }
}

TEST(DataType, InvalidTextIsATypeMismatch) {
    // 300 is over the 255 that Ui1 can hold. Without the FAIL below, a call that returned normally
    // would let the test pass.
    try {
        typedValue(DataType::Ui1, "300");
        FAIL() << "no error";
    } catch (const ComError& e) {
        EXPECT_EQ(e.number(), platform::com::kTypeMismatch);
    }
}

} // namespace
