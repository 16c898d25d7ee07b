#include "Lib/database/UnitTable.h"

#include "Lib/common/STRING_UTIL.h"
#include "platform/com/ComError.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace lib {

namespace {

/// "049Name": a numeric language code and its translation in one segment.
bool isNumericCodeSegment(std::string_view segment) {
    if (segment.size() <= 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!std::isdigit(static_cast<unsigned char>(segment[i])))
            return false;
    return true;
}

/// The decimal `number` stands for: the shortest text that reads back as it (as a float for a
/// float), taken at a precision beyond a double's, so that arithmetic on it stays on the decimal.
template <class Number> long double decimalOf(Number number) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, number);
    long double decimal = number;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}

/// How many significant digits the shortest decimal of the float `number` has.
int digitsOf(float number) {
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, number, std::chars_format::scientific);
    int digits = 0;
    for (const char* c = text; c != written.ptr && *c != 'e'; ++c)
        digits += std::isdigit(static_cast<unsigned char>(*c)) ? 1 : 0;
    return digits;
}

/// `number` rounded to `digits` significant digits, as the text that says it.
std::string roundedText(long double number, int digits) {
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, number, std::chars_format::scientific, digits - 1);
    return std::string(text, written.ptr);
}

template <class Number> Number numberOf(const std::string& text) {
    Number number{};
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

/// One rounding step of a double at `number`.
double doubleStep(double number) {
    const double size = std::abs(number);
    return std::nextafter(size, std::numeric_limits<double>::infinity()) - size;
}

/// The affine map of a unit conversion, on long doubles.
struct Conversion {
    long double sourceFactor, sourceOffset, targetFactor, targetOffset;
    long double operator()(long double value) const {
        return ((value / sourceFactor) - sourceOffset + targetOffset) * targetFactor;
    }
};

Conversion conversionOf(const CHartUnit& source, const CHartUnit& target) {
    return {decimalOf(source.factor()), decimalOf(source.offset()), decimalOf(target.factor()),
            decimalOf(target.offset())};
}

/// `exact` as a double: the decimal of 15 significant digits it lies on when it misses that by
/// no more than a double's rounding step (what the rounding of its inputs may add), else the
/// double nearest it.
double onDecimal(long double exact) {
    const auto nearest = static_cast<double>(exact);
    if (!std::isfinite(nearest) || nearest == 0)
        return nearest;
    const auto text = roundedText(exact, 15);
    return std::abs(numberOf<long double>(text) - exact) <= doubleStep(nearest)
               ? numberOf<double>(text)
               : nearest;
}

/// The float `value` in the new unit: the simplest of the numbers the float stands for (all
/// that round to it), where one has no more digits than the float's own decimal (a limit of
/// 2000 kPa reported in psi is 2000 kPa again); else the float's own decimal converted, so
/// that it comes back from the new unit as it was.
double floatInUnit(float value, const Conversion& inTarget) {
    const long double own = value;
    const long double exact = inTarget(decimalOf(value));
    if (std::isfinite(value)) {
        constexpr float kInfinity = std::numeric_limits<float>::infinity();
        const long double below = std::nextafter(value, -kInfinity);
        const long double above = std::nextafter(value, kInfinity);
        long double low = inTarget(std::isfinite(below) ? (own + below) / 2 : own);
        long double high = inTarget(std::isfinite(above) ? (own + above) / 2 : own);
        if (low > high)
            std::swap(low, high);
        for (int digits = 1; digits <= digitsOf(value); ++digits) {
            // The one nearest the float's own decimal of the numbers with this many digits.
            const auto text = roundedText(exact, digits);
            if (const auto simplest = numberOf<long double>(text);
                simplest > low && simplest < high)
                return numberOf<double>(text);
        }
    }
    return onDecimal(exact);
}

} // namespace

void UnitTable::AddUnit(const CHartUnit& unit) {
    const std::string key = keyOf(unit.code());
    // Checked first, so that a refused unit leaves none of its names behind.
    if (m_units.contains(key))
        throw platform::com::ComError(platform::com::kDuplicateKey, "CDDWorkerDB.AddUnit",
                                      "unit code " + std::to_string(unit.code()) +
                                          " is already in the unit table");
    RegisterUnitNames(unit.code(), unit.Name());
    m_units.add(unit, key);
}

void UnitTable::RegisterUnitNames(std::int32_t code, std::string_view names) {
    const std::string_view text = trimBlanksAndTabs(names);
    std::size_t start = 0;
    bool first = true;
    bool expectCode = true;
    while (start <= text.size()) {
        const std::size_t bar = text.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? text.size() : bar;
        const std::string_view segment = text.substr(start, end - start);
        if (first) {
            // A text that starts with "|" has an empty first segment: nothing to register.
            if (!segment.empty())
                registerName(code, segment);
            first = false;
        } else if (expectCode && isNumericCodeSegment(segment)) {
            registerName(code, segment.substr(3));
        } else {
            if (!expectCode)
                registerName(code, segment);
            expectCode = !expectCode;
        }
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
}

void UnitTable::registerName(std::int32_t code, std::string_view name) {
    if (!name.empty() && !m_codesByName.contains(name))
        m_codesByName.add(code, name);
}

const CHartUnit* UnitTable::findByName(std::string_view name) const {
    const std::int32_t* code = m_codesByName.find(name);
    return code ? findByCode(*code) : nullptr;
}

const CHartUnit* UnitTable::findByCode(std::int32_t code) const {
    return m_units.find(keyOf(code));
}

double UnitTable::convert(double value, const CHartUnit* source, const CHartUnit* target) {
    if (!source || !target || source->factor() == 0)
        return value;
    return onDecimal(conversionOf(*source, *target)(decimalOf(value)));
}

double UnitTable::convert(const Variant& value, const CHartUnit* source, const CHartUnit* target) {
    if (value.vt() != platform::com::VT_R4)
        return convert(value.toDouble(), source, target);
    const float single = value.toFloat();
    if (!source || !target || source->factor() == 0)
        return single;
    return floatInUnit(single, conversionOf(*source, *target));
}

} // namespace lib
