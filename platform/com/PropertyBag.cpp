/*
 * Keeps named values in order and converts them to and from a line-based text, the form used for
 * contents blocks and files alike. Writing runs from toText() through appendEntries() to the
 * append functions, with saved objects as nested blocks. Reading goes the other way: fromText()
 * feeds lines to a LineParser, which takes them apart with a LineReader and keeps a stack of open
 * objects until finish() hands over the bag. Objects become a class name and properties in Write()
 * and are rebuilt only in Read(), so parsing a text makes no object.
 */
#include "platform/com/PropertyBag.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/HexDigits.h"
#include "platform/com/Persistable.h"
#include "platform/com/WholeFile.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace platform::com {

namespace {

constexpr std::string_view kHeader = "PropertyBag 1";
constexpr std::string_view kSource = "PropertyBag";
// Arrays of Variants may hold arrays and objects may hold objects; a damaged file, or an object
// that saves itself into itself, must not recurse without end.
constexpr int kMaxNesting = 32;
constexpr std::string_view kObjectType = "Object";
constexpr std::string_view kNothing = "Nothing";

struct TypeName {
    VarType vt;
    std::string_view name;
};

// Writer and reader share this table, so a name changed here makes texts already saved unreadable.
// Array, Bytes, Variant and Object are not in it; the code that writes or reads those words
// handles them itself.
constexpr std::array<TypeName, 18> kTypeNames{{
    {VT_EMPTY, "Empty"},
    {VT_NULL, "Null"},
    {VT_I1, "I1"},
    {VT_I2, "I2"},
    {VT_I4, "I4"},
    {VT_I8, "I8"},
    {VT_UI1, "UI1"},
    {VT_UI2, "UI2"},
    {VT_UI4, "UI4"},
    {VT_UI8, "UI8"},
    {VT_R4, "R4"},
    {VT_R8, "R8"},
    {VT_DECIMAL, "Decimal"},
    {VT_DATE, "Date"},
    {VT_CY, "CY"},
    {VT_BOOL, "Bool"},
    {VT_BSTR, "BSTR"},
    {VT_ERROR, "Error"},
}};

std::string_view typeName(VarType vt) {
    for (const TypeName& entry : kTypeNames)
        if (entry.vt == vt)
            return entry.name;
    return {};
}

// ---- writing ----

// Length of the valid UTF-8 sequence at text[pos], or 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length;
    char32_t value;
    // C0 and C1 could only start overlong forms, and leads above F4 only values beyond U+10FFFF,
    // so both are refused here along with stray continuation bytes. ASCII gives 0 too, but
    // appendQuoted() asks only about bytes from 0x80 up.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[pos + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC the value goes from 0x02 to 0x82 to
        // 0x20AC, the euro sign, with length 3.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are escaped byte by byte.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

// Quotes the text so that it stays on one line and reads back byte for byte. Line breaks must be
// escaped because fromText() splits its input at '\n' before anything looks at quotes. Valid UTF-8
// stays readable; a lone byte E9 is no valid sequence and is written as \xE9.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (byte >= 0x80) {
                if (const std::size_t length = utf8SequenceLength(text, pos)) {
                    out.append(text.substr(pos, length));
                    pos += length;
                    // Goes on with the loop, past the ++pos below, since pos already stands behind
                    // the whole sequence.
                    continue;
                }
            }
            if (byte < 0x20 || byte >= 0x7F) {
                out += "\\x";
                appendHexByte(out, byte);
            } else {
                out += c;
            }
        }
        ++pos;
    }
    out += '"';
}

template <class T> void appendInteger(std::string& out, T value) {
    // The longest 64-bit integer takes 20 characters with its sign, so the buffer suffices and the
    // result needs no error check. to_chars() writes no terminator; result.ptr marks the end.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The shortest text that reads back to the same bits; NaN keeps its payload.
template <class F> void appendFloat(std::string& out, F value) {
    // to_chars() would not keep the bits of a NaN, so they are written in hexadecimal, highest
    // digit first: 8 digits for a float, 16 for a double, as in nan:7FC00000.
    if (std::isnan(value)) {
        using Bits = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
        const auto bits = std::bit_cast<Bits>(value);
        out += "nan:";
        for (int shift = static_cast<int>(sizeof(F)) * 8 - 4; shift >= 0; shift -= 4)
            out += upperHexDigit(static_cast<unsigned>(bits >> shift));
        return;
    }
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Takes the amount in ten-thousandths and uses integers throughout, so nothing is rounded: 12500
// gives 1.25, -5000 gives -0.5 and 30000 gives just 3.
void appendCurrency(std::string& out, std::int64_t scaled) {
    const bool negative = scaled < 0;
    // The negation is done unsigned because the smallest int64_t has no positive counterpart:
    // -9223372036854775808 would overflow, while its magnitude fits in uint64_t.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    if (negative)
        out += '-';
    appendInteger(out, magnitude / 10000);
    auto fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction == 0)
        return;
    char digits[4];
    for (int k = 3; k >= 0; --k, fraction /= 10)
        digits[k] = static_cast<char>('0' + fraction % 10);
    std::size_t length = 4;
    // Needs no bounds check: a zero fraction has already returned, so some digit is not '0'. From
    // 2500 it drops two zeros and leaves 25.
    while (digits[length - 1] == '0')
        --length;
    out += '.';
    out.append(digits, length);
}

// Goes down through nested arrays before anything is stored, so that Write() refuses an object
// inside an array at once and appendPayload() never has to find a form for it. The name serves
// only the message.
void checkStorable(std::string_view name, const Variant& value) {
    if (value.isObject())
        throw ComError(E_INVALIDARG, std::string(kSource),
                       "the value of '" + std::string(name) +
                           "' holds an object inside an array; a property bag stores objects "
                           "only as values of their own");
    if (value.isArray())
        for (const Variant& item : value.toArray().items)
            checkStorable(name, item);
}

// Objects that save objects count their depth per thread, so that one which ends up saving
// itself fails instead of exhausting the stack.
thread_local int t_savingDepth = 0;

// Counts one level for as long as it lives. Write() holds one around Class_WriteProperties(), so
// the Write() calls made in there for inner objects find the count raised. The destructor lowers
// it even when saving throws, so a failed save takes no depth away from later ones on the thread.
class SavingLevel {
public:
    explicit SavingLevel(std::string_view name) {
        if (t_savingDepth >= kMaxNesting)
            throw ComError(E_INVALIDARG, std::string(kSource),
                           "the object under '" + std::string(name) +
                               "' nests objects too deeply to be stored");
        ++t_savingDepth;
    }
    ~SavingLevel() { --t_savingDepth; }
    SavingLevel(const SavingLevel&) = delete;
    SavingLevel& operator=(const SavingLevel&) = delete;
};

void appendTypedValue(std::string& out, const Variant& value);

// Writes the value without its type name, which the caller has put in front. Each form here must
// stay readable by LineReader::payload(), byteArray() or array(); change the two sides together.
void appendPayload(std::string& out, const Variant& value) {
    const Variant::Storage& s = value.storage();
    switch (value.vt()) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I1:
        appendInteger(out, static_cast<int>(std::get<std::int8_t>(s)));
        break;
    case VT_I2:
        appendInteger(out, std::get<std::int16_t>(s));
        break;
    case VT_I4:
        appendInteger(out, std::get<std::int32_t>(s));
        break;
    case VT_I8:
        appendInteger(out, std::get<std::int64_t>(s));
        break;
    case VT_UI1:
        appendInteger(out, static_cast<unsigned>(std::get<std::uint8_t>(s)));
        break;
    case VT_UI2:
        appendInteger(out, std::get<std::uint16_t>(s));
        break;
    case VT_UI4:
        appendInteger(out, std::get<std::uint32_t>(s));
        break;
    case VT_UI8:
        appendInteger(out, std::get<std::uint64_t>(s));
        break;
    case VT_R4:
        appendFloat(out, std::get<float>(s));
        break;
    case VT_R8:
        appendFloat(out, std::get<double>(s));
        break;
    case VT_DECIMAL:
        appendFloat(out, std::get<Variant::DecimalValue>(s).value);
        break;
    case VT_DATE:
        appendFloat(out, std::get<Variant::DateValue>(s).serial);
        break;
    case VT_CY:
        appendCurrency(out, std::get<Variant::CurrencyValue>(s).scaled);
        break;
    case VT_BOOL:
        out += std::get<bool>(s) ? "True" : "False";
        break;
    case VT_BSTR:
        appendQuoted(out, std::get<std::string>(s));
        break;
    case VT_ERROR: {
        const auto code = static_cast<std::uint32_t>(std::get<Variant::ErrorValue>(s).code);
        out += "0x";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += upperHexDigit(static_cast<unsigned>(code >> shift));
        break;
    }
    default: {
        const VariantArray& array = value.toArray();
        // Bytes become one run of digits after the lower bound, so 0A FF from bound 0 is "0 0AFF".
        // Other arrays name their element type first and list the elements in brackets, as in "I4
        // 0 [1, 2]".
        if (array.elementType == VT_UI1) {
            appendInteger(out, array.lowerBound);
            if (!array.items.empty())
                out += ' ';
            for (const Variant& item : array.items)
                appendHexByte(out, item.toByte());
            break;
        }
        out += array.elementType == VT_VARIANT ? std::string_view("Variant")
                                               : typeName(array.elementType);
        out += ' ';
        appendInteger(out, array.lowerBound);
        out += " [";
        for (std::size_t k = 0; k < array.items.size(); ++k) {
            if (k != 0)
                out += ", ";
            if (array.elementType == VT_VARIANT)
                appendTypedValue(out, array.items[k]);
            else
                appendPayload(out, array.items[k]);
        }
        out += ']';
    }
    }
}

void appendTypedValue(std::string& out, const Variant& value) {
    const VarType vt = value.vt();
    if (vt & VT_ARRAY) {
        out += value.toArray().elementType == VT_UI1 ? "Bytes " : "Array ";
    } else {
        out += typeName(vt);
        if (vt == VT_EMPTY || vt == VT_NULL)
            return;
        out += ' ';
    }
    appendPayload(out, value);
}

// ---- reading ----

// Reads one entry line; every failure names the origin and the line.
class LineReader {
public:
    // Line and origin are held as views, and word() returns views into the line, so the caller's
    // text must stay alive while the reader or such a result is in use.
    LineReader(std::string_view line, std::size_t lineNumber, std::string_view origin)
        : m_line(line), m_lineNumber(lineNumber), m_origin(origin) {}

    [[noreturn]] void fail(std::string_view what) const {
        throw ComError(E_FAIL, std::string(kSource),
                       std::string(m_origin) + ", line " + std::to_string(m_lineNumber) + ": " +
                           std::string(what));
    }

    bool atEnd() const { return m_pos >= m_line.size(); }
    char peek() const { return atEnd() ? '\0' : m_line[m_pos]; }
    std::size_t lineNumber() const { return m_lineNumber; }

    // Consumes `text` when it is the next word.
    bool nextWordIs(std::string_view text) {
        if (m_line.substr(m_pos, text.size()) != text)
            return false;
        const std::size_t end = m_pos + text.size();
        if (end < m_line.size() && m_line[end] != ' ' && m_line[end] != '\t')
            return false;
        m_pos = end;
        return true;
    }

    void skipSpaces() {
        while (!atEnd() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }

    void expect(std::string_view text) {
        if (m_line.substr(m_pos, text.size()) != text)
            fail("expected '" + std::string(text) + "'");
        m_pos += text.size();
    }

    // A run of letters, digits and the characters of numbers.
    std::string_view word() {
        // The result is empty at the end of the line or in front of a delimiter, and the caller
        // decides what that means: integer() refuses it, byteArray() takes it as no bytes.
        const std::size_t start = m_pos;
        while (!atEnd()) {
            const char c = m_line[m_pos];
            if (c == ' ' || c == '\t' || c == ',' || c == ']' || c == '[' || c == '"')
                break;
            ++m_pos;
        }
        return m_line.substr(start, m_pos - start);
    }

    std::string quoted() {
        if (peek() != '"')
            fail("expected a quoted text");
        ++m_pos;
        std::string text;
        while (true) {
            if (atEnd())
                fail("quoted text is not closed");
            const char c = m_line[m_pos++];
            if (c == '"')
                return text;
            if (c != '\\') {
                if (static_cast<unsigned char>(c) < 0x20)
                    fail("control character inside a quoted text");
                text += c;
                continue;
            }
            if (atEnd())
                fail("quoted text is not closed");
            const char escape = m_line[m_pos++];
            switch (escape) {
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case '0':
                text += '\0';
                break;
            case 'x': {
                const int byte = hexPairValue(m_line, m_pos);
                if (byte < 0)
                    fail("\\x must be followed by two hex digits");
                text += static_cast<char>(byte);
                m_pos += 2;
                break;
            }
            default:
                fail(std::string("unknown escape \\") + escape);
            }
        }
    }

    template <class T> T integer() {
        const std::string_view text = word();
        T value{};
        // from_chars() checks the range of T, so 300 for a UI1 is refused and not cut to 44. The
        // end pointer must reach the end of the word, or "12abc" would pass as 12.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc::result_out_of_range)
            fail("number '" + std::string(text) + "' is out of range for its type");
        if (text.empty() || ec != std::errc() || end != text.data() + text.size())
            fail("'" + std::string(text) + "' is not an integer");
        return value;
    }

    template <class F> F floating() {
        const std::string_view text = word();
        if (text.starts_with("nan:")) {
            using Bits = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
            const std::string_view digits = text.substr(4);
            Bits bits = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
                fail("'" + std::string(text) + "' is not a NaN pattern");
            const F value = std::bit_cast<F>(bits);
            // The bits must form a NaN of this width: for a float, nan:3F800000 holds the bits of
            // 1.0 and is refused.
            if (!std::isnan(value))
                fail("'" + std::string(text) + "' is not a NaN pattern");
            return value;
        }
        F value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars() also accepts a plain "nan", which says nothing about its bits; the isnan()
        // test refuses it, so a NaN comes in only through the nan: form above.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
            std::isnan(value))
            fail("'" + std::string(text) + "' is not a number");
        return value;
    }

    // Reads an amount into ten-thousandths without floating point: "-1.25" gives units 1 and
    // fraction 25, padded to 2500, hence magnitude 12500 and result -12500. A digit must stand
    // before the point, so ".5" is refused.
    std::int64_t currency() {
        const std::string_view text = word();
        std::size_t k = 0;
        const bool negative = k < text.size() && text[k] == '-';
        if (negative)
            ++k;
        std::uint64_t units = 0;
        std::size_t digits = 0;
        for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k, ++digits) {
            units = units * 10 + static_cast<unsigned>(text[k] - '0');
            // Tested after each digit, so units cannot grow far enough to wrap. This bounds only
            // the whole part; the exact limit, which depends on decimals and sign, is tested on
            // the magnitude below.
            if (units > 922337203685477ull)
                fail("currency '" + std::string(text) + "' is out of range");
        }
        std::uint64_t fraction = 0;
        std::size_t fractionDigits = 0;
        if (k < text.size() && text[k] == '.') {
            for (++k; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k, ++fractionDigits)
                fraction = fraction * 10 + static_cast<unsigned>(text[k] - '0');
            // A long run of decimals may wrap the unsigned fraction, but the count then exceeds 4
            // and the amount is refused before the fraction is used.
            if (fractionDigits == 0 || fractionDigits > 4)
                fail("currency '" + std::string(text) + "' needs 1 to 4 decimals");
        }
        if (digits == 0 || k != text.size())
            fail("'" + std::string(text) + "' is not a currency amount");
        for (std::size_t f = fractionDigits; f < 4; ++f)
            fraction *= 10;
        const std::uint64_t magnitude = units * 10000 + fraction;
        // The negative side reaches one step further, as int64_t does: -922337203685477.5808 is
        // accepted, the same amount without its sign is not.
        if (magnitude > (negative ? 9223372036854775808ull : 9223372036854775807ull))
            fail("currency '" + std::string(text) + "' is out of range");
        return negative ? static_cast<std::int64_t>(0 - magnitude)
                        : static_cast<std::int64_t>(magnitude);
    }

    // For "Array" the result is a bare VT_ARRAY, a marker that sends typedValue() on to array(),
    // where the element type is read next. "Bytes" already carries its element type. Names are
    // compared with case.
    VarType type() {
        const std::string_view name = word();
        for (const TypeName& entry : kTypeNames)
            if (entry.name == name)
                return entry.vt;
        if (name == "Variant")
            return VT_VARIANT;
        if (name == "Bytes")
            return static_cast<VarType>(VT_ARRAY | VT_UI1);
        if (name == "Array")
            return VT_ARRAY;
        if (name == kObjectType)
            fail("an object cannot stand inside an array");
        fail(name.empty() ? std::string("a type name is missing")
                          : "unknown type '" + std::string(name) + "'");
    }

    // Reads a type name and then the value in that type's form. depth counts the arrays around the
    // value, 0 for the value of an entry, and matters only to array().
    Variant typedValue(int depth) {
        const VarType vt = type();
        if (vt == VT_VARIANT)
            fail("'Variant' is only an element type of arrays");
        if (vt == VT_EMPTY)
            return Variant();
        if (vt == VT_NULL)
            return Variant::null();
        skipSpaces();
        if (vt == (VT_ARRAY | VT_UI1))
            return byteArray();
        if (vt == VT_ARRAY)
            return array(depth);
        return payload(vt);
    }

    Variant payload(VarType vt) {
        switch (vt) {
        case VT_I1:
            return Variant(static_cast<signed char>(integer<std::int8_t>()));
        case VT_I2:
            return Variant(static_cast<short>(integer<std::int16_t>()));
        case VT_I4:
            return Variant(static_cast<int>(integer<std::int32_t>()));
        case VT_I8:
            return Variant(static_cast<long long>(integer<std::int64_t>()));
        case VT_UI1:
            return Variant(static_cast<unsigned char>(integer<std::uint8_t>()));
        case VT_UI2:
            return Variant(static_cast<unsigned short>(integer<std::uint16_t>()));
        case VT_UI4:
            return Variant(static_cast<unsigned int>(integer<std::uint32_t>()));
        case VT_UI8:
            return Variant(static_cast<unsigned long long>(integer<std::uint64_t>()));
        case VT_R4:
            return Variant(floating<float>());
        case VT_R8:
            return Variant(floating<double>());
        case VT_DECIMAL:
            return Variant::decimal(floating<double>());
        case VT_DATE:
            return Variant::date(floating<double>());
        case VT_CY:
            return Variant::currencyScaled(currency());
        case VT_BOOL: {
            const std::string_view text = word();
            if (text == "True")
                return Variant(true);
            if (text == "False")
                return Variant(false);
            fail("'" + std::string(text) + "' is not True or False");
        }
        case VT_BSTR:
            return Variant(quoted());
        case VT_ERROR: {
            const std::string_view text = word();
            std::uint32_t code = 0;
            // The digits are cut off before the prefix is tested, hence the min(): substr() throws
            // when its start lies beyond the text, as 2 would for a one-character word. In base 16
            // from_chars() takes no "0x" itself.
            const std::string_view digits = text.substr(std::min<std::size_t>(2, text.size()));
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
            if (!text.starts_with("0x") || digits.empty() || ec != std::errc() ||
                end != digits.data() + digits.size())
                fail("'" + std::string(text) + "' is not an error code");
            return Variant::error(static_cast<HRESULT>(code));
        }
        default:
            fail("this type has no value of its own here");
        }
    }

    Variant byteArray() {
        const auto lowerBound = integer<std::int32_t>();
        skipSpaces();
        const std::string_view digits = word();
        if (digits.size() % 2 != 0)
            fail("byte data has an odd number of hex digits");
        const auto bytes = bytesFromHex(digits);
        if (!bytes)
            fail("byte data holds a character that is no hex digit");
        return Variant::bytes(*bytes, lowerBound);
    }

    // Reads what follows the word Array, such as "I4 0 [1, 2]": element type, lower bound,
    // elements. Only Variant elements can be arrays in turn, through typedValue() with a depth one
    // greater, so the check here bounds the recursion of both methods.
    Variant array(int depth) {
        if (depth >= kMaxNesting)
            fail("arrays are nested too deeply");
        const VarType elementType = type();
        if (elementType == VT_EMPTY || elementType == VT_NULL || (elementType & VT_ARRAY))
            fail("arrays cannot have that element type");
        skipSpaces();
        const auto lowerBound = integer<std::int32_t>();
        skipSpaces();
        expect("[");
        std::vector<Variant> items;
        skipSpaces();
        // An empty list leaves here because the loop below expects an element first. For the same
        // reason "I4 0 [1, ]" fails: after the comma an integer is asked for and none is found.
        if (peek() == ']') {
            ++m_pos;
            return Variant::array(elementType, std::move(items), lowerBound);
        }
        while (true) {
            skipSpaces();
            items.push_back(elementType == VT_VARIANT ? typedValue(depth + 1)
                                                      : payload(elementType));
            skipSpaces();
            if (peek() == ']') {
                ++m_pos;
                break;
            }
            expect(",");
        }
        if (items.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            fail("array has too many elements");
        return Variant::array(elementType, std::move(items), lowerBound);
    }

private:
    std::string_view m_line;
    // Never goes beyond m_line.size(), so substr(m_pos) cannot throw; code that moves it must
    // check for the end first.
    std::size_t m_pos = 0;
    std::size_t m_lineNumber;
    std::string_view m_origin;
};

bool isBlankOrComment(std::string_view line) {
    std::size_t k = 0;
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t'))
        ++k;
    return k == line.size() || line[k] == '#';
}

[[noreturn]] void fileError(const std::filesystem::path& path, const std::string& what) {
    throw ComError(E_FAIL, std::string(kSource), path.string() + ": " + what);
}

} // namespace

// An object as the bag keeps it: its class and the properties it saved of itself.
struct PropertyBag::StoredObject {
    std::string progId;
    PropertyBag properties;

    bool operator==(const StoredObject& other) const = default;
};

// An object whose entries are still being read: its own entries follow on the lines after its
// line, up to a line "}".
struct PropertyBag::LineParser::OpenObject {
    std::string name;
    std::shared_ptr<StoredObject> object;
    std::size_t line;
};

PropertyBag::LineParser::LineParser(std::string_view origin) : m_origin(origin) {}

// Defined after OpenObject because destroying the entries of m_open needs the complete type.
PropertyBag::LineParser::~LineParser() = default;

std::size_t PropertyBag::LineParser::openObjects() const noexcept {
    return m_open.size();
}

// Takes one line without its '\n'. Blank and comment lines count for the line number but are
// otherwise ignored, even ahead of the header. The first other line must be the header; after it
// each line is an entry or a '}'.
void PropertyBag::LineParser::line(std::string_view text) {
    ++m_lineNumber;
    // A UTF-8 byte order mark may stand in front of the text, and CRLF line ends leave a CR
    // behind; either would make the exact comparison with the header fail.
    if (m_lineNumber == 1 && text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (text.ends_with('\r'))
        text.remove_suffix(1);
    if (isBlankOrComment(text))
        return;
    LineReader reader(text, m_lineNumber, m_origin);
    if (!m_headerSeen) {
        if (text != kHeader)
            reader.fail("the first line must be \"" + std::string(kHeader) + "\"");
        m_headerSeen = true;
        return;
    }
    reader.skipSpaces();
    if (reader.peek() == '}') {
        reader.expect("}");
        reader.skipSpaces();
        if (!reader.atEnd())
            reader.fail("unexpected text after '}'");
        if (m_open.empty())
            reader.fail("'}' without an object to close");
        // Popped before the parent is looked up, because only then is m_open.back() the enclosing
        // object, or the stack empty and the parent the outer bag. The object enters its parent
        // here, once it is complete.
        OpenObject closed = std::move(m_open.back());
        m_open.pop_back();
        PropertyBag& parent = m_open.empty() ? m_bag : m_open.back().object->properties;
        parent.put(closed.name, Variant(), std::move(closed.object));
        return;
    }
    if (m_open.empty()) {
        // Only entries of the outer bag are recorded, an object with its opening line, so the list
        // runs in step with the order of the entries in m_bag.
        m_entryLines.push_back(m_lineNumber);
        entry(m_bag, text);
    } else {
        entry(m_open.back().object->properties, text);
    }
}

// The entry on the line `text` into `bag`; an object opens, to take the entries that follow.
void PropertyBag::LineParser::entry(PropertyBag& bag, std::string_view text) {
    LineReader reader(text, m_lineNumber, m_origin);
    reader.skipSpaces();
    std::string name = reader.quoted();
    reader.skipSpaces();
    reader.expect("=");
    reader.skipSpaces();
    // put() would silently replace the earlier entry, so duplicates are caught here. An object
    // still open is not in its bag yet, but no sibling can follow before its '}' has stored it.
    if (bag.contains(name))
        reader.fail("the name \"" + name + "\" appears twice");
    if (!reader.nextWordIs(kObjectType)) {
        Variant value = reader.typedValue(0);
        reader.skipSpaces();
        if (!reader.atEnd())
            reader.fail("unexpected text after the value");
        bag.put(name, std::move(value), nullptr);
        return;
    }
    reader.skipSpaces();
    if (reader.nextWordIs(kNothing)) {
        reader.skipSpaces();
        if (!reader.atEnd())
            reader.fail("unexpected text after the value");
        bag.put(name, Variant(nullptr), nullptr);
        return;
    }
    auto object = std::make_shared<StoredObject>();
    object->progId = reader.quoted();
    if (object->progId.empty())
        reader.fail("an object needs the ProgID of its class");
    reader.skipSpaces();
    reader.expect("{");
    reader.skipSpaces();
    if (!reader.atEnd())
        reader.fail("the entries of an object start on the next line");
    if (m_open.size() + 1 >= static_cast<std::size_t>(kMaxNesting))
        reader.fail("objects are nested too deeply");
    m_open.push_back({std::move(name), std::move(object), m_lineNumber});
}

// Call it once, after the last line: the line list, when asked for, and the bag are moved out of
// the parser. An object still open is an error, reported with its opening line.
PropertyBag PropertyBag::LineParser::finish(std::vector<std::size_t>* entryLines) {
    if (!m_headerSeen)
        throw ComError(E_FAIL, std::string(kSource),
                       m_origin + ": empty, the line \"" + std::string(kHeader) + "\" is missing");
    if (!m_open.empty())
        throw ComError(E_FAIL, std::string(kSource),
                       m_origin + ", line " + std::to_string(m_open.back().line) +
                           ": the object \"" + m_open.back().name + "\" is not closed with '}'");
    if (entryLines)
        *entryLines = std::move(m_entryLines);
    return std::move(m_bag);
}

// The default comes back only for an absent name; a stored Empty, Null or Nothing is returned as
// it is. For an object each call makes and loads a new one, so a read can run the class's own code
// and throw.
Variant PropertyBag::Read(std::string_view name, const Variant& defaultValue) const {
    const auto it = m_index.find(name);
    if (it == m_index.end())
        return defaultValue;
    const Entry& entry = m_entries[it->second];
    if (!entry.object)
        return entry.value;
    // The class comes from stored data: only classes this process registered are made, so that
    // a bag never makes the class registry load a library.
    const std::string& progId = entry.object->progId;
    const auto refuse = [&](std::string_view why) {
        return ComError(kCannotCreateObject, std::string(kSource),
                        "the object under '" + std::string(name) + "' is of the class '" + progId +
                            "', which " + std::string(why));
    };
    if (!ClassRegistry::instance().isRegistered(progId))
        throw refuse("is not registered in this process");
    const ObjectPtr object = CreateObject(progId);
    const auto persistable = std::dynamic_pointer_cast<Persistable>(object);
    if (!persistable)
        throw refuse("does not load itself from a property bag");
    persistable->Class_ReadProperties(entry.object->properties);
    return Variant(object);
}

std::optional<std::string> PropertyBag::objectClass(std::string_view name) const {
    const auto it = m_index.find(name);
    if (it == m_index.end() || !m_entries[it->second].object)
        return std::nullopt;
    return m_entries[it->second].object->progId;
}

// The pointer leads into the stored object and keeps nothing alive, so do not use it after the
// entry is written again or the bag is gone. Unlike Read(), this makes no object and needs no
// registered class.
const PropertyBag* PropertyBag::objectProperties(std::string_view name) const {
    const auto it = m_index.find(name);
    if (it == m_index.end() || !m_entries[it->second].object)
        return nullptr;
    return &m_entries[it->second].object->properties;
}

// A plain value or Nothing is stored as given, any other object as the state it saves during this
// call, so its later changes do not reach the bag. put() comes last on each path; a failed check
// or save leaves the former entry in place.
void PropertyBag::Write(std::string_view name, const Variant& value) {
    if (!value.isObject()) {
        checkStorable(name, value);
        put(name, value, nullptr);
        return;
    }
    const ObjectPtr held = value.toObject();
    if (!held) {
        put(name, value, nullptr);
        return;
    }
    const auto persistable = std::dynamic_pointer_cast<Persistable>(held);
    if (!persistable)
        throw ComError(E_INVALIDARG, std::string(kSource),
                       "the value of '" + std::string(name) +
                           "' is an object that cannot save itself into a property bag");
    auto object = std::make_shared<StoredObject>();
    object->progId = persistable->PersistProgID();
    if (object->progId.empty())
        throw ComError(E_INVALIDARG, std::string(kSource),
                       "the object under '" + std::string(name) +
                           "' names no class to be made again from");
    {
        const SavingLevel level(name);
        persistable->Class_WriteProperties(object->properties);
    }
    put(name, Variant(), std::move(object));
}

// An entry is either a value with a null object pointer or an Empty value with a stored object.
// Nothing is of the first kind, which is why appendEntries() looks at entry.object before it asks
// value.isObject(). Replacing an entry keeps its place in the order.
void PropertyBag::put(std::string_view name, Variant value,
                      std::shared_ptr<const StoredObject> object) {
    const auto it = m_index.find(name);
    if (it != m_index.end()) {
        m_entries[it->second].value = std::move(value);
        m_entries[it->second].object = std::move(object);
        return;
    }
    // Everything that can fail comes before the last step, which cannot: a failed write leaves
    // the list and the index as they were.
    Entry entry{std::string(name), std::move(value), std::move(object)};
    // Room is made before the index learns the new position: if emplace() throws, only spare
    // capacity remains, and push_back() need not allocate. Growing to 8, 16, 32 and so on avoids
    // moving the list at each write.
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(m_entries.empty() ? 8 : 2 * m_entries.size());
    // The index holds the place in m_entries, here the size before the push; code that removes or
    // reorders entries must renumber it.
    m_index.emplace(entry.name, m_entries.size());
    m_entries.push_back(std::move(entry));
}

bool PropertyBag::contains(std::string_view name) const {
    return m_index.contains(name);
}

std::vector<std::string> PropertyBag::names() const {
    std::vector<std::string> result;
    result.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        result.push_back(entry.name);
    return result;
}

// Order counts: the same entries written in another order make unequal bags. Stored objects are
// compared by class and properties, not by address.
bool PropertyBag::operator==(const PropertyBag& other) const {
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& mine = m_entries[k];
        const Entry& theirs = other.m_entries[k];
        if (mine.name != theirs.name || !(mine.value == theirs.value) ||
            static_cast<bool>(mine.object) != static_cast<bool>(theirs.object) ||
            (mine.object && !(*mine.object == *theirs.object)))
            return false;
    }
    return true;
}

Variant PropertyBag::contents() const {
    const std::string text = toText();
    return Variant::bytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

void PropertyBag::setContents(const Variant& block) {
    const std::vector<std::uint8_t> bytes = block.toBytes();
    setContentsText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The text is parsed into a new bag and assigned only when complete, so a text that fails leaves
// this bag as it was.
void PropertyBag::setContentsText(std::string_view bytes) {
    *this = fromText(bytes, "property bag contents");
}

// An object takes its opening line, its entries one level deeper and a '}' alone on a line, as
// LineParser::line() demands. The four spaces a level are for the eye only; the reader skips them.
void PropertyBag::appendEntries(std::string& out, int depth) const {
    for (const Entry& entry : m_entries) {
        out.append(static_cast<std::size_t>(4 * depth), ' ');
        appendQuoted(out, entry.name);
        out += " = ";
        if (entry.object) {
            out += kObjectType;
            out += ' ';
            appendQuoted(out, entry.object->progId);
            out += " {\n";
            entry.object->properties.appendEntries(out, depth + 1);
            out.append(static_cast<std::size_t>(4 * depth), ' ');
            out += '}';
        } else if (entry.value.isObject()) {
            out += kObjectType;
            out += ' ';
            out += kNothing;
        } else {
            appendTypedValue(out, entry.value);
        }
        out += '\n';
    }
}

std::string PropertyBag::toText() const {
    std::string text(kHeader);
    text += '\n';
    appendEntries(text, 0);
    return text;
}

PropertyBag PropertyBag::fromText(std::string_view text, std::string_view origin,
                                  std::vector<std::size_t>* entryLines) {
    LineParser parser(origin);
    // A last line without '\n' is taken as well, and a '\n' at the very end starts no further
    // line. An empty text gives no line at all, so finish() reports the missing header.
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        parser.line(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return parser.finish(entryLines);
}

// Writes a neighbouring file and renames it over the target, so the old content stays until the
// new one is written. The text is made first; a failure there touches no file.
void PropertyBag::saveToFile(const std::filesystem::path& path) const {
    const std::string text = toText();
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        // Binary mode keeps '\n' from becoming CRLF on Windows. The block around the stream closes
        // it before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            fileError(temporary, "cannot be written");
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Pushes the buffered text out, so that the test below sees an error such as a full disk,
        // which the stream's destructor would not report.
        out.flush();
        if (!out)
            fileError(temporary, "cannot be written");
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // Taken before remove() overwrites ec with its own outcome.
        const std::string reason = ec.message();
        std::filesystem::remove(temporary, ec);
        fileError(path, "cannot be replaced: " + reason);
    }
}

PropertyBag PropertyBag::loadFromFile(const std::filesystem::path& path) {
    return fromText(readWholeFile(path), path.string());
}

} // namespace platform::com
