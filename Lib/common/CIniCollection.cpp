#include "Lib/common/CIniCollection.h"

#include "platform/com/CaseFold.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/Locale.h"
#include "platform/win/IniProfile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lib {

namespace {

using platform::com::Collection;
using platform::com::Locale;
using platform::com::VarType;

const platform::com::ClassRegistration kRegistration(std::string(CIniCollection::ProgID),
                                                     platform::com::factoryOf<CIniCollection>());

/// "." as decimal point and no grouping: the form every number is written in, so that "1,500"
/// is never read as fifteen hundred.
const Locale& pointLocale() {
    static const Locale locale = [] {
        Locale point = Locale::invariant();
        point.decimalSeparator = '.';
        point.thousandsSeparator = '\0';
        return point;
    }();
    return locale;
}

Variant DefaultValueForType(std::int32_t typeCode) {
    switch (typeCode) {
    case platform::com::VT_I2:
    case platform::com::VT_I4:
    case platform::com::VT_R4:
    case platform::com::VT_R8:
    case platform::com::VT_CY:
    case platform::com::VT_DECIMAL:
    case platform::com::VT_UI1:
        return Variant(static_cast<short>(0));
    case platform::com::VT_DATE:
        return Variant::date(platform::com::dateSerial(2000, 1, 1));
    case platform::com::VT_BSTR:
        return Variant(std::string());
    case platform::com::VT_BOOL:
        return Variant(false);
    default:
        return Variant();
    }
}

/// The text a value is stored as; raises for values without one (Null, objects, arrays).
std::string storedText(const Variant& value) {
    if (value.vt() == platform::com::VT_DATE)
        return platform::com::formatGeneralNumber(value.toDate(), 15, '.');
    if (value.isObject() || value.isArray())
        throw platform::com::ComError(platform::com::kTypeMismatch);
    return value.toString(pointLocale());
}

std::string entryKey(std::string_view name, std::string_view suffix) {
    std::string key(name);
    key += suffix;
    return key;
}

/// One "key=value" line of a section text.
struct SectionLine {
    std::string_view text;
    std::string_view key;
    std::string_view value;
};

std::vector<SectionLine> splitSection(std::string_view section) {
    std::vector<SectionLine> lines;
    while (!section.empty()) {
        const auto end = section.find('\0');
        const std::string_view line = section.substr(0, end);
        // An empty line ends the section text, as a double NUL does.
        if (line.empty())
            break;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            lines.push_back({line, line, {}});
        else
            lines.push_back({line, line.substr(0, equals), line.substr(equals + 1)});
        if (end == std::string_view::npos)
            break;
        section.remove_prefix(end + 1);
    }
    return lines;
}

/// A section as ReadIniFile() read it last on this thread, and what it made of it: the offline
/// and the online data set of a DTM read the same default file one after the other. The file is
/// still read every time; only its conversion is kept, with all it depends on: the same text
/// under the same name, read by an object that reads numbers the same way, gives the same values.
/// Readers get copies, so nothing they do reaches the kept values.
struct ReadSection {
    std::string filename;
    std::string key;
    std::string text;
    bool decimalPointIsDot = false;
    Locale locale;
    Collection<Variant> values;

    bool matches(std::string_view otherFile, std::string_view otherKey, std::string_view otherText,
                 bool otherPointIsDot, const Locale& otherLocale) const {
        return filename == otherFile && key == otherKey && text == otherText &&
               decimalPointIsDot == otherPointIsDot && locale == otherLocale;
    }
};

std::optional<ReadSection>& lastReadSection() {
    thread_local std::optional<ReadSection> last;
    return last;
}

} // namespace

CIniCollection::CIniCollection()
    : m_DecimalPointIsDot(Variant(1.1).toString().find('.') != std::string::npos) {}

std::string CIniCollection::ApplicationToInifileName(std::string_view ApplicationFileName) {
    // Both separators end the folder part: names stored on Windows carry "\".
    const auto slash = ApplicationFileName.find_last_of("/\\");
    const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view folder = ApplicationFileName.substr(0, fileStart);
    const std::string_view file = ApplicationFileName.substr(fileStart);
    std::string result(folder);
    if (file.empty())
        return result + "$$$.ini";
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos)
        return result.append(file).append(".ini");
    return result.append(file.substr(0, dot + 1)).append("ini");
}

bool CIniCollection::WriteIniFileTypedEntry(std::string_view filename, std::string_view key,
                                            std::string_view Name, const Variant& Value) {
    try {
        // The text first: a value that has none must not leave a ".TYPE" without its ".Value".
        const std::string text = storedText(Value);
        if (!platform::win::writeIniString(filename, key, entryKey(Name, ".TYPE"),
                                           std::to_string(static_cast<int>(Value.vt()))))
            return false;
        return platform::win::writeIniString(filename, key, entryKey(Name, ".Value"), text);
    } catch (const std::exception&) {
        return false;
    }
}

bool CIniCollection::ReadIniFileTypedEntry(std::string_view filename, std::string_view key,
                                           std::string_view Name, Variant& Value) {
    try {
        const std::int32_t typeCode = parseTypeCode(
            platform::win::readIniString(filename, key, entryKey(Name, ".TYPE"), "-1"));
        const std::string text =
            platform::win::readIniString(filename, key, entryKey(Name, ".Value"), "");
        Value = ValueFromText(typeCode, text);
        return !text.empty();
    } catch (const std::exception&) {
        Value = Variant();
        return false;
    }
}

bool CIniCollection::ReadIniFile(std::string_view filename, std::string_view key,
                                 Collection<Variant>& col) {
    col = Collection<Variant>();
    try {
        const std::string section = platform::win::readIniSection(filename, key);
        auto& last = lastReadSection();
        if (last && last->matches(filename, key, section, m_DecimalPointIsDot, Locale::user())) {
            col = last->values;
            return true;
        }
        last.reset();
        const std::vector<SectionLine> lines = splitSection(section);

        // Where each key occurs, in line order, so that "the first occurrence from this line on"
        // is a binary search instead of a scan of the rest of the section for every name. Keys
        // match whole and without regard to case, as the profile functions match them.
        std::unordered_map<std::string_view, std::vector<std::size_t>,
                           platform::com::IgnoreCaseHash, platform::com::IgnoreCaseEqual>
            occurrences;
        for (std::size_t i = 0; i < lines.size(); ++i)
            occurrences[lines[i].key].push_back(i);
        const auto findFrom = [&](const std::string& entry,
                                  std::size_t from) -> const SectionLine* {
            const auto it = occurrences.find(std::string_view(entry));
            if (it == occurrences.end())
                return nullptr;
            const auto at = std::lower_bound(it->second.begin(), it->second.end(), from);
            return at == it->second.end() ? nullptr : &lines[*at];
        };

        std::string_view lastName;
        bool haveLastName = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i].text;
            const auto dot = line.find('.');
            const std::string_view name =
                dot != std::string_view::npos && dot != 0 ? line.substr(0, dot) : line;
            if (name.empty() || (haveLastName && name == lastName) || col.contains(name))
                continue;
            lastName = name;
            haveLastName = true;
            const SectionLine* typeLine = findFrom(entryKey(name, ".TYPE"), i);
            const SectionLine* valueLine = findFrom(entryKey(name, ".Value"), i);
            if (!valueLine)
                continue;
            const std::int32_t typeCode = typeLine ? parseTypeCode(typeLine->value) : 0;
            col.add(ValueFromText(typeCode, valueLine->value), name);
        }
        last = ReadSection{std::string(filename), std::string(key), section,
                           m_DecimalPointIsDot,   Locale::user(),   col};
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Variant CIniCollection::ValueFromText(std::int32_t typeCode, std::string_view text) const {
    if (typeCode <= 0)
        return Variant();
    if (text.empty())
        return DefaultValueForType(typeCode);
    try {
        switch (typeCode) {
        case platform::com::VT_BSTR:
            return Variant(text);
        case platform::com::VT_BOOL:
            if (platform::com::equalsIgnoringCase(text, "True"))
                return Variant(true);
            if (platform::com::equalsIgnoringCase(text, "False"))
                return Variant(false);
            break;
        case platform::com::VT_I2:
        case platform::com::VT_I4:
        case platform::com::VT_R4:
        case platform::com::VT_R8:
        case platform::com::VT_CY:
        case platform::com::VT_DATE:
        case platform::com::VT_DECIMAL:
        case platform::com::VT_UI1:
            break;
        default:
            return Variant();
        }
        const auto number = parseNumberText(text);
        if (!number)
            return DefaultValueForType(typeCode);
        const Variant value(*number);
        switch (typeCode) {
        case platform::com::VT_BOOL:
            return Variant(*number != 0);
        case platform::com::VT_DATE:
            return value.changeType(platform::com::VT_DATE);
        case platform::com::VT_DECIMAL:
            // Decimals come back as singles: the readers of these files have always received
            // them so.
            return Variant::decimal(*number).changeType(platform::com::VT_R4);
        default:
            return value.changeType(static_cast<VarType>(typeCode));
        }
    } catch (const std::exception&) {
        return DefaultValueForType(typeCode);
    }
}

std::optional<double> CIniCollection::parseNumberText(std::string_view text) const {
    if (const auto number = platform::com::parseNumber(text, pointLocale()))
        return number;
    if (m_DecimalPointIsDot) {
        // Written where "," is the separator by an older version.
        std::string withPoint(text);
        std::replace(withPoint.begin(), withPoint.end(), ',', '.');
        return platform::com::parseNumber(withPoint, pointLocale());
    }
    // Written in this user's own locale by an older version.
    return platform::com::parseNumber(text, Locale::user());
}

std::int32_t CIniCollection::parseTypeCode(std::string_view text) const {
    const auto number = platform::com::parseNumber(text, pointLocale());
    if (!number || !std::isfinite(*number))
        return 0;
    const double rounded = platform::com::roundHalfEven(*number);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(rounded);
}

} // namespace lib
