#include "Lib/database/UnitTable.h"

#include "Lib/common/STRING_UTIL.h"
#include "platform/com/ComError.h"

#include <cctype>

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
    return ((value / source->factor()) - source->offset() + target->offset()) * target->factor();
}

} // namespace lib
