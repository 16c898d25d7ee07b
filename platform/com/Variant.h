#pragma once

#include "platform/com/ComError.h"
#include "platform/com/IUnknown.h"
#include "platform/com/Locale.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::com {

/// VARIANT type codes. The numbers are stored in files (INI ".TYPE" entries, persisted variables),
/// so they must stay exactly these.
enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_ARRAY = 0x2000,
};

/// Automation booleans: True is -1.
inline constexpr std::int16_t VARIANT_TRUE = -1;
inline constexpr std::int16_t VARIANT_FALSE = 0;

class Variant;

/// A SAFEARRAY of one dimension: element type, lower bound and the elements.
struct VariantArray {
    VarType elementType = VT_VARIANT;
    std::int32_t lowerBound = 0;
    std::vector<Variant> items;

    // Defined behind Variant: a member body that uses the vector needs the complete element
    // type, which some standard libraries check strictly.
    std::int32_t upperBound() const;
    /// The element at `index` (counted from lowerBound); run-time error 9 when out of range.
    const Variant& at(std::int32_t index) const;
};

/// The VARIANT value: empty, null, numbers of every width, currency, date, text, object, error,
/// boolean and one-dimensional arrays, with the conversions of the automation runtime.
///
/// Conversions raise ComError with the runtime's numbers: 13 type mismatch (a text that is no
/// number, an object where a value is wanted), 6 overflow, 94 invalid use of Null.
/// Integer conversions round halves to the even neighbour. Text is UTF-8.
class Variant {
public:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    struct CurrencyValue {
        std::int64_t scaled = 0; ///< value * 10000
        bool operator==(const CurrencyValue&) const = default;
    };
    struct DateValue {
        double serial = 0; ///< days since 1899-12-30; the fraction is the time of day
        bool operator==(const DateValue&) const = default;
    };
    struct DecimalValue {
        double value = 0;
        bool operator==(const DecimalValue&) const = default;
    };
    struct ErrorValue {
        HRESULT code = 0;
        bool operator==(const ErrorValue&) const = default;
    };
    using ArrayPtr = std::shared_ptr<const VariantArray>;

    Variant() noexcept = default; ///< Empty
    Variant(bool value) noexcept : m_value(value) {}
    Variant(signed char value) noexcept : m_value(static_cast<std::int8_t>(value)) {}
    Variant(unsigned char value) noexcept : m_value(static_cast<std::uint8_t>(value)) {}
    Variant(short value) noexcept : m_value(static_cast<std::int16_t>(value)) {}
    Variant(unsigned short value) noexcept : m_value(static_cast<std::uint16_t>(value)) {}
    Variant(int value) noexcept : m_value(static_cast<std::int32_t>(value)) {}
    Variant(unsigned int value) noexcept : m_value(static_cast<std::uint32_t>(value)) {}
    Variant(long value) noexcept : m_value(static_cast<std::int64_t>(value)) {}
    Variant(unsigned long value) noexcept : m_value(static_cast<std::uint64_t>(value)) {}
    Variant(long long value) noexcept : m_value(static_cast<std::int64_t>(value)) {}
    Variant(unsigned long long value) noexcept : m_value(static_cast<std::uint64_t>(value)) {}
    Variant(float value) noexcept : m_value(value) {}
    Variant(double value) noexcept : m_value(value) {}
    Variant(std::string text) noexcept : m_value(std::move(text)) {}
    Variant(std::string_view text) : m_value(std::string(text)) {}
    Variant(const char* text) : m_value(std::string(text ? text : "")) {}
    /// An object reference; a nullptr is "Nothing in a Variant", which is not Empty.
    Variant(ObjectPtr object) noexcept : m_value(std::move(object)) {}
    template <class T>
    requires std::is_base_of_v<IUnknown, T> Variant(std::shared_ptr<T> object)
    noexcept : m_value(std::static_pointer_cast<IUnknown>(std::move(object))) {}
    Variant(std::nullptr_t) noexcept : m_value(ObjectPtr()) {}

    static Variant null() { return Variant(Storage(NullTag{})); }
    /// The "parameter not found" error value that stands for an omitted optional argument.
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
    static Variant error(HRESULT code) { return Variant(Storage(ErrorValue{code})); }
    static Variant date(double serial) { return Variant(Storage(DateValue{serial})); }
    static Variant currency(double value);
    static Variant currencyScaled(std::int64_t scaled) {
        return Variant(Storage(CurrencyValue{scaled}));
    }
    static Variant decimal(double value) { return Variant(Storage(DecimalValue{value})); }
    static Variant array(VarType elementType, std::vector<Variant> items,
                         std::int32_t lowerBound = 0);
    static Variant bytes(const std::vector<std::uint8_t>& bytes, std::int32_t lowerBound = 0);

    /// The VT code; arrays answer VT_ARRAY | element type.
    VarType vt() const noexcept;
    bool isEmpty() const noexcept { return m_value.index() == 0; }
    bool isNull() const noexcept { return std::holds_alternative<NullTag>(m_value); }
    bool isMissing() const noexcept;
    bool isObject() const noexcept { return std::holds_alternative<ObjectPtr>(m_value); }
    bool isArray() const noexcept { return std::holds_alternative<ArrayPtr>(m_value); }
    bool isText() const noexcept { return std::holds_alternative<std::string>(m_value); }
    /// A number type (integers, single, double, currency, decimal, boolean, date excluded).
    bool isNumberType() const noexcept;
    /// The runtime's IsNumeric: a number, or a text that reads as one in `locale`; Empty counts.
    bool isNumeric(const Locale& locale = Locale::user()) const;
    /// The runtime's IsDate: a date, or a text that reads as a date.
    bool isDate() const;

    bool toBool() const;
    std::uint8_t toByte() const;
    std::int16_t toInt16() const; ///< CInt
    std::int32_t toInt32() const; ///< CLng
    std::int64_t toInt64() const;
    float toFloat() const;   ///< CSng
    double toDouble() const; ///< CDbl; texts in the user's locale
    double toDouble(const Locale& locale) const;
    double toDate() const; ///< CDate as a serial day number
    /// CStr in the user's locale: general number text (15 significant digits for doubles, 7 for
    /// singles), "True"/"False", dates as the locale's short date (and time when not midnight).
    std::string toString() const;
    std::string toString(const Locale& locale) const;
    /// The object held, nullptr for Nothing; type mismatch for any non-object value.
    ObjectPtr toObject() const;
    template <class I> std::shared_ptr<I> toInterface() const {
        return std::dynamic_pointer_cast<I>(toObject());
    }
    /// The array held; type mismatch when this is no array.
    const VariantArray& toArray() const;
    /// The elements of an array as bytes (each converted with toByte()).
    std::vector<std::uint8_t> toBytes() const;

    /// VariantChangeType: this value converted to `type` (same errors as the to... members).
    Variant changeType(VarType type, const Locale& locale = Locale::user()) const;

    /// Same VT and same value (not the runtime's loose comparison; see compareVariants).
    bool operator==(const Variant& other) const;

    using Storage = std::variant<std::monostate, NullTag, std::int16_t, std::int32_t, float, double,
                                 CurrencyValue, DateValue, std::string, ObjectPtr, ErrorValue, bool,
                                 DecimalValue, std::int8_t, std::uint8_t, std::uint16_t,
                                 std::uint32_t, std::int64_t, std::uint64_t, ArrayPtr>;
    const Storage& storage() const noexcept { return m_value; }

private:
    explicit Variant(Storage value) noexcept : m_value(std::move(value)) {}
    Storage m_value;
};

inline std::int32_t VariantArray::upperBound() const {
    return lowerBound + static_cast<std::int32_t>(items.size()) - 1;
}

/// Comparison "as variants": numbers (and booleans, dates, numeric texts against numbers) by value
/// across kinds, texts exactly with case; -1, 0 or 1. Any comparison that involves Null answers
/// nullopt ("no difference"). Empty compares as 0 or "". Unlike kinds raise type mismatch.
std::optional<int> compareVariants(const Variant& a, const Variant& b);

/// True unless compareVariants tells a difference (Null is never different).
bool variantsEqual(const Variant& a, const Variant& b);

/// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value) noexcept;

/// The general number text: at most `significantDigits` significant digits, no trailing zeros,
/// exponent form "1E+20" / "1E-20" for magnitudes of 1E15 and more or below 1E-4 (as CStr does).
std::string formatGeneralNumber(double value, int significantDigits = 15,
                                char decimalSeparator = '.');

/// The whole text read as a number in `locale` (surrounding blanks allowed, sign, decimal
/// separator, exponent, "&H" hex); nullopt when it is no number.
std::optional<double> parseNumber(std::string_view text, const Locale& locale = Locale::user());

/// The runtime's Val: the leading number of a text, "." as separator, 0 when there is none ("12,5"
/// -> 12).
double leadingNumber(std::string_view text) noexcept;

/// Date serial of a calendar date; months and days carry (day 31 of month 2 is 2 or 3 March).
double dateSerial(int year, int month, int day);
/// Fraction of a day for a time of day.
double timeSerial(int hour, int minute, int second);

struct DateParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
/// Calendar parts of a date serial (times rounded to the second). A serial outside the years
/// 100 to 9999 (or NaN) has no calendar day and raises overflow (6).
DateParts dateParts(double serial);

/// "yyyy-mm-dd" of a date serial.
std::string formatIsoDate(double serial);

} // namespace platform::com
