#include "frame/InstanceContent.h"

#include "frame/FdtXml.h"
#include "frame/ParameterDocument.h"

#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

namespace frame {

namespace {

using platform::com::ComError;
using platform::com::PropertyBag;
using platform::com::Variant;

// The layout the DTM saves an instance in. The frame knows it only to tell a whole file from a
// damaged one; the DTM reads it.
constexpr std::string_view kVersionKey = "PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION";
constexpr std::int64_t kCountedLayout = 1;
constexpr std::string_view kDataSetStateKey = "__TSY__DATASETSTATE";
constexpr std::string_view kPlainKeys[] = {kVersionKey, kDataSetStateKey, "DDCLASS",
                                           "SDKManagerPersistent"};
constexpr std::string_view kOffline = "FDTDATA";
constexpr std::string_view kOnline = "FDTONLINEDATA";
constexpr std::string_view kItemParts[] = {"_NAME", "_TYPE", "_DATA"};
constexpr std::int64_t kMaxItems = kMaxInstanceItems;
/// A stored variable is two items: its value under the prefix and its name, its attributes
/// under the same name and the suffix.
constexpr std::string_view kItemPrefix = "TSY\u2020";
constexpr std::string_view kAttributesSuffix = "\u2020Attrs\u2020";
constexpr std::string_view kSynchronizedFlag = "TSY\u2020DB\u2020SynchronizedFlag";
/// The fields of a variable's attributes, each a tag and its value after it.
constexpr std::string_view kAvailableField = "Avai\u2020";
constexpr std::string_view kToBeWrittenField = "TBWr\u2020";
constexpr std::string_view kUnitField = "Unit\u2020";
constexpr std::string_view kErrorCodeField = "ErrC\u2020";
constexpr std::string_view kErrorTextField = "ErrT\u2020";
constexpr std::string_view kTimeStampField = "DATE\u2020";
constexpr std::string_view kGiverField = "Givr\u2020";
/// The codes of who gave a value: nobody, the device, the user.
constexpr std::string_view kGiverCodes[] = {"N", "D", "U"};
/// The date number of 31 December 9999: a time stamp no value grows too old under.
constexpr std::string_view kTimeStampNever = "2958465";
/// The data-set states of the DTM: default, valid modified, invalid modified, all data loaded,
/// zombie.
constexpr std::int64_t kLastDataSetState = 4;
constexpr std::int64_t kLastPollingAddress = 63;
/// The longest tag a HART device has: the long tag.
constexpr std::size_t kMaxTagCharacters = 32;
/// What of a stored text a message shows.
constexpr std::size_t kShownBytes = 60;

/// `text` as a message quotes it: control characters as "?", a long text cut, with its length.
std::string shown(std::string_view text) {
    std::size_t end = text.size();
    if (end > kShownBytes) {
        end = kShownBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    std::string quoted = "'";
    for (const char c : text.substr(0, end))
        quoted += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    quoted += end < text.size() ? "...' (" + std::to_string(text.size()) + " bytes)" : "'";
    return quoted;
}

constexpr std::string_view kAttributeFields[] = {
    kAvailableField, kToBeWrittenField, kUnitField,  kErrorCodeField,
    kErrorTextField, kTimeStampField,   kGiverField,
};

/// True when `text` is the whole decimal text of a number of `value`'s type.
template <class T> bool readsWhole(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

/// The date number of a stored time stamp: "." as the DTM writes it, or "," as older versions
/// wrote it under a "," locale.
std::optional<double> dateNumber(std::string_view text) {
    std::string number(text);
    std::replace(number.begin(), number.end(), ',', '.');
    double value = 0;
    if (!readsWhole(std::string_view(number), value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// The fields of an attributes text, each without its closing NUL.
std::vector<std::string_view> attributeFields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t start = text.starts_with('\0') ? 1 : 0; start < text.size();) {
        const auto end = std::min(text.find('\0', start), text.size());
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

/// Whether the attributes text `text` names who gave the value: files written before the DTM
/// stored it do not, and the DTM infers it when it loads them.
bool namesGiver(std::string_view text) {
    const auto fields = attributeFields(text);
    return std::any_of(fields.begin(), fields.end(),
                       [](std::string_view field) { return field.starts_with(kGiverField); });
}

/// The attributes text `text` without the field of who gave the value.
std::string withoutGiver(std::string_view text) {
    std::string kept(text.substr(0, text.starts_with('\0') ? 1 : 0));
    for (const auto field : attributeFields(text))
        if (!field.starts_with(kGiverField))
            kept.append(field).append(1, '\0');
    return kept;
}

/// The kinds of value a variable's type tells apart: whole numbers of any size are one kind (the
/// DTM keeps a whole number it read from the device in 32 bits, its default in the size of its
/// DD type), floating-point numbers of either size another, texts a third; any other variant type
/// is a kind of its own.
enum class ValueKind { Whole, Real, Text, Other };

ValueKind kindOf(platform::com::VarType type) {
    switch (type) {
    case platform::com::VT_I1:
    case platform::com::VT_I2:
    case platform::com::VT_I4:
    case platform::com::VT_I8:
    case platform::com::VT_UI1:
    case platform::com::VT_UI2:
    case platform::com::VT_UI4:
    case platform::com::VT_UI8:
        return ValueKind::Whole;
    case platform::com::VT_R4:
    case platform::com::VT_R8:
        return ValueKind::Real;
    case platform::com::VT_BSTR:
        return ValueKind::Text;
    default:
        return ValueKind::Other;
    }
}

/// The whole number `value` holds as an integer type; nullopt for any other value.
std::optional<std::int64_t> wholeValue(const Variant& value) {
    // An unsigned 64-bit number above the largest signed one is none.
    std::optional<std::int64_t> whole;
    if (kindOf(value.vt()) == ValueKind::Whole)
        platform::com::ignoreErrors([&] { whole = value.toInt64(); });
    return whole;
}

/// A DD identifier: a letter or "_", then letters, digits and "_".
bool isIdentifier(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

/// The number `key` ends in after `prefix`: "FDTDATA_NAME12" after "FDTDATA_NAME" is 12.
std::optional<std::int64_t> indexAfter(std::string_view key, std::string_view prefix) {
    if (!key.starts_with(prefix) || key.size() == prefix.size() || key[prefix.size()] == '0')
        return std::nullopt;
    key.remove_prefix(prefix.size());
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (error != std::errc() || end != key.data() + key.size() || index < 1)
        return std::nullopt;
    return index;
}

bool isKnownKey(std::string_view key, bool counted) {
    for (const auto plain : kPlainKeys)
        if (key == plain)
            return true;
    for (const auto list : {kOffline, kOnline}) {
        if (!key.starts_with(list))
            continue;
        const auto rest = key.substr(list.size());
        if (!counted)
            return indexAfter(key, list).has_value();
        if (rest == "_COUNT")
            return true;
        for (const auto part : kItemParts)
            if (indexAfter(rest, part))
                return true;
    }
    return false;
}

std::string itemKey(std::string_view list, std::string_view part, std::int64_t i) {
    return std::string(list) + std::string(part) + std::to_string(i);
}

/// How the text form writes `value` ("I4 3", "BSTR \"x\""); an object by its class.
std::string typedText(const PropertyBag& bag, std::string_view key) {
    if (const auto progId = bag.objectClass(key))
        return "an object of the class '" + *progId + "'";
    PropertyBag one;
    one.Write("v", bag.Read(key));
    const auto text = one.toText();
    const auto start = text.find(" = ") + 3;
    return text.substr(start, text.size() - 1 - start);
}

/// An item of a list as a file stores it: its name (without the blanks the DTM takes off an
/// offline name), its data, and the keys that name their lines. Lives no longer than its bag.
struct StoredItem {
    std::string name;
    std::string nameKey;
    std::string dataKey;
    /// The data itself; Empty for an object.
    Variant value;
    /// The data's variant type, VT_DISPATCH for an object.
    platform::com::VarType type = platform::com::VT_EMPTY;
    /// The bag that holds the data, under `holderKey`.
    const PropertyBag* holder = nullptr;
    std::string holderKey;

    /// The data as the text form writes it, written when first asked for.
    const std::string& data() const {
        if (!m_data)
            m_data = typedText(*holder, holderKey);
        return *m_data;
    }

private:
    mutable std::optional<std::string> m_data;
};

/// True when the text form writes the data of `a` and of `b` alike. A text or a whole number
/// of one type is written alike exactly when it is the same, which is found without writing it.
bool sameData(const StoredItem& a, const StoredItem& b) {
    if (a.type == b.type &&
        (a.type == platform::com::VT_BSTR || kindOf(a.type) == ValueKind::Whole))
        return a.value == b.value;
    return a.data() == b.data();
}

/// The item of `holder` whose data stand under `dataKey`, named by the item under `nameKey`; in
/// the layout of objects the keys name the item's object, which holds them as NAME and DATA.
StoredItem storedItem(const PropertyBag& holder, std::string_view nameKey, std::string_view dataKey,
                      std::string itemNameKey, std::string itemDataKey) {
    StoredItem item;
    if (!holder.objectClass(nameKey))
        if (const auto name = holder.Read(nameKey, Variant()); name.isText())
            item.name = withoutBlanksAtEnds(name.toString());
    // An object is never made here: its class might be no class of this process.
    if (holder.objectClass(dataKey))
        item.type = platform::com::VT_DISPATCH;
    else {
        item.value = holder.Read(dataKey);
        item.type = item.value.vt();
    }
    item.nameKey = std::move(itemNameKey);
    item.dataKey = std::move(itemDataKey);
    item.holder = &holder;
    item.holderKey = std::string(dataKey);
    return item;
}

/// The items of the list `list` of `bag`, in either of the DTM's layouts.
std::vector<StoredItem> storedItems(const PropertyBag& bag, std::string_view list) {
    std::vector<StoredItem> items;
    const auto countKey = std::string(list) + "_COUNT";
    if (bag.contains(countKey)) {
        const auto count = storedItemCount(bag, countKey).value_or(0);
        items.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 1; i <= count; ++i) {
            auto nameKey = itemKey(list, "_NAME", i);
            auto dataKey = itemKey(list, "_DATA", i);
            if (bag.contains(nameKey) && bag.contains(dataKey))
                items.push_back(storedItem(bag, nameKey, dataKey, nameKey, dataKey));
        }
        return items;
    }
    for (std::int64_t i = 1; i <= kMaxItems; ++i) {
        const auto key = std::string(list) + std::to_string(i);
        const auto* object = bag.objectProperties(key);
        if (!object)
            break;
        if (object->contains("DATA"))
            items.push_back(storedItem(*object, "NAME", "DATA", key, key));
    }
    return items;
}

/// The variables the DTM's channel sets from the address it connects with.
bool isAddressVariable(std::string_view variable) {
    return variable == "polling_address" || variable == "tag" || variable == "longTag";
}

/// True when `held`, set by the DTM from an address item, names the address or tag `stored` names:
/// the same text but for the blanks and NULs that fill a device's field, or the same number.
bool sameAddress(const Variant& held, const Variant& stored) {
    if (held.isText() && stored.isText()) {
        const auto unfilled = [](std::string text) {
            text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
            return text;
        };
        return unfilled(held.toString()) == unfilled(stored.toString());
    }
    const auto number = wholeValue(held);
    return number && number == wholeValue(stored);
}

/// The type of `value` as the kinds tell types apart: the same for two values of one kind.
platform::com::VarType kindType(const Variant& value) {
    switch (kindOf(value.vt())) {
    case ValueKind::Whole:
        return platform::com::VT_I4;
    case ValueKind::Real:
        return platform::com::VT_R8;
    default:
        return value.vt();
    }
}

std::string kindName(platform::com::VarType type) {
    switch (kindOf(type)) {
    case ValueKind::Whole:
        return "a whole number";
    case ValueKind::Real:
        return "a floating-point number";
    case ValueKind::Text:
        return "a text";
    case ValueKind::Other:
        break;
    }
    return type == platform::com::VT_DISPATCH ? "an object"
                                              : "a value of type " + std::to_string(type);
}

/// True for a value that stands for no value at all: the DTM's marks of an Empty or Null value,
/// which any variable may hold.
bool isNoValue(const Variant& value) {
    if (value.isEmpty() || value.vt() == platform::com::VT_NULL)
        return true;
    if (!value.isText())
        return false;
    const auto text = value.toString();
    return text == std::string("\0Empty", 6) || text == std::string("\0Null", 5);
}

/// A stored value as a message shows it: cut when long.
std::string shownValue(const std::string& typed) {
    if (typed == "BSTR \"\\0Empty\"")
        return "no value";
    constexpr std::size_t kShown = 80;
    if (typed.size() <= kShown)
        return typed;
    std::size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(typed[end]) & 0xC0) == 0x80)
        --end;
    return typed.substr(0, end) + "... (" + std::to_string(typed.size()) + " bytes)";
}

class ContentCheck {
public:
    ContentCheck(const PropertyBag& bag, const std::vector<std::size_t>& lines,
                 const std::string& origin)
        : m_bag(bag), m_origin(origin), m_names(bag.names()) {
        m_lines.reserve(m_names.size());
        for (std::size_t i = 0; i < m_names.size(); ++i)
            m_lines.emplace(m_names[i], i < lines.size() ? lines[i] : 0);
    }

    void run() {
        std::int64_t version = 0;
        if (m_bag.contains(kVersionKey)) {
            const auto stored = wholeValue(value(kVersionKey));
            if (!stored)
                fault(kVersionKey, "the layout version is no whole number");
            version = *stored;
        }
        // A newer layout is the DTM's to refuse: it names the version it does not know.
        if (version > kCountedLayout)
            return;
        for (const auto& key : m_names)
            if (!isKnownKey(key, version == kCountedLayout))
                fault(key, "'" + key + "' is no key of a saved instance");
        if (m_bag.contains(kDataSetStateKey)) {
            const auto state = wholeValue(value(kDataSetStateKey));
            if (!state || *state < 0 || *state > kLastDataSetState)
                fault(kDataSetStateKey, "the data-set state " + valueText(kDataSetStateKey) +
                                            " is none of the DTM's states (0 to " +
                                            std::to_string(kLastDataSetState) + ")");
        }
        if (m_bag.contains("DDCLASS")) {
            // A class name is a plain identifier; an instance made before it had a DD has none.
            const auto ddClass = value("DDCLASS");
            const auto name = ddClass.isText() ? ddClass.toString() : std::string("?");
            if (!name.empty() && !isIdentifier("_" + name))
                fault("DDCLASS", "the DD class " + valueText("DDCLASS") + " is no class name");
        }
        if (version == kCountedLayout) {
            checkItems(kOffline, /*offline=*/true);
            checkItems(kOnline, /*offline=*/false);
        }
    }

private:
    [[noreturn]] void fault(std::string_view key, const std::string& why) const {
        const auto line = m_lines.find(key);
        throw ComError(platform::com::E_FAIL, "fdtframe",
                       m_origin + ", line " +
                           std::to_string(line == m_lines.end() ? 0 : line->second) + ": " + why);
    }

    /// The plain value stored under `key`: Empty for an object, which is never made here (its
    /// class might be no class of this process).
    Variant value(std::string_view key) const {
        return m_bag.objectClass(key) ? Variant() : m_bag.Read(key);
    }

    /// The stored value of `key` as a message shows it.
    std::string valueText(std::string_view key) const {
        if (m_bag.objectClass(key))
            return "(an object)";
        std::string text;
        if (!platform::com::ignoreErrors(
                [&] { text = value(key).toString(platform::com::Locale::invariant()); }))
            return "(a value of type " + std::to_string(value(key).vt()) + ")";
        return shown(text);
    }

    void checkItems(std::string_view list, bool offline) {
        const std::string countKey = std::string(list) + "_COUNT";
        std::int64_t count = 0;
        if (m_bag.contains(countKey)) {
            const auto stored = wholeValue(value(countKey));
            if (!stored || *stored < 0 || *stored > kMaxItems)
                fault(countKey, "the count of items " + valueText(countKey) +
                                    " is no number from 0 to " + std::to_string(kMaxItems));
            count = *stored;
        }
        std::vector<std::string> prefixes;
        for (const auto part : kItemParts)
            prefixes.push_back(std::string(list) + std::string(part));
        for (const auto& key : m_names)
            for (const auto& prefix : prefixes)
                if (const auto index = indexAfter(key, prefix); index && *index > count)
                    fault(key, "'" + key + "' lies beyond the count of " + std::to_string(count) +
                                   " items in '" + countKey + "'");
        // Stored variable names: value items and attribute items, each key of a pair with the
        // line of its name.
        std::map<std::string, std::string> values;
        std::map<std::string, std::string> attributes;
        std::set<std::string> names;
        for (std::int64_t i = 1; i <= count; ++i) {
            for (const auto part : kItemParts)
                if (!m_bag.contains(itemKey(list, part, i)))
                    fault(countKey, "item " + std::to_string(i) + " of the " +
                                        std::to_string(count) + " counted lacks its key '" +
                                        itemKey(list, part, i) + "'");
            const auto nameKey = itemKey(list, "_NAME", i);
            const auto dataKey = itemKey(list, "_DATA", i);
            const auto typeKey = itemKey(list, "_TYPE", i);
            const auto storedName = value(nameKey);
            if (!storedName.isText())
                fault(nameKey, "the item name is no text");
            const std::string name = storedName.toString();
            if (!names.insert(name).second)
                fault(nameKey, "the item " + shown(name) + " is stored twice");
            const auto type = wholeValue(value(typeKey));
            const auto kind = m_bag.objectClass(dataKey) ? std::int64_t{platform::com::VT_DISPATCH}
                                                         : std::int64_t{value(dataKey).vt()};
            if (!type || *type != kind)
                fault(typeKey, "the type code " + valueText(typeKey) + " of the item " +
                                   shown(name) + " does not match its data (type " +
                                   std::to_string(kind) + ")");
            if (name.starts_with(kItemPrefix) && name != kSynchronizedFlag) {
                auto variable = name.substr(kItemPrefix.size());
                const bool isAttributes = variable.ends_with(kAttributesSuffix);
                if (isAttributes)
                    variable.resize(variable.size() - kAttributesSuffix.size());
                if (!isIdentifier(variable))
                    fault(nameKey,
                          "the item name " + shown(name) + " is damaged: it names no variable");
                if (isAttributes)
                    checkAttributes(variable, dataKey);
                (isAttributes ? attributes : values).emplace(variable, nameKey);
            } else if (!offline) {
                fault(nameKey, "the item name " + shown(name) +
                                   " is damaged: the online data hold only variables");
            } else {
                checkOfflineItem(name, nameKey, dataKey);
            }
        }
        for (const auto& [variable, nameKey] : values)
            if (!attributes.contains(variable))
                fault(nameKey, "the value of the variable '" + variable +
                                   "' is stored without its attributes: the name of one of "
                                   "the two is damaged");
        for (const auto& [variable, nameKey] : attributes)
            if (!values.contains(variable))
                fault(nameKey, "the attributes of the variable '" + variable +
                                   "' are stored without its value: the name of one of the two "
                                   "is damaged");
    }

    /// The attributes of `variable` as the DTM writes them: a NUL, then fields of a tag, a value
    /// and a NUL. The DTM passes over a field it does not know, and a variable whose availability
    /// it does not read is one it drops at its next save.
    void checkAttributes(const std::string& variable, const std::string& dataKey) const {
        const auto data = value(dataKey);
        const std::string text = data.isText() ? data.toString() : std::string();
        if (!data.isText() || !text.starts_with('\0') || !text.ends_with('\0'))
            damagedAttributes(variable, dataKey, "they are no text of fields each closed by a NUL");
        std::set<std::string_view> seen;
        for (const auto field : attributeFields(text)) {
            const auto tag =
                std::find_if(std::begin(kAttributeFields), std::end(kAttributeFields),
                             [&](std::string_view known) { return field.starts_with(known); });
            if (tag == std::end(kAttributeFields))
                damagedAttributes(variable, dataKey,
                                  shown(field) + " is no field of a saved variable");
            if (!seen.insert(*tag).second)
                damagedAttributes(variable, dataKey,
                                  "the field " + shown(*tag) + " is stored twice");
            const auto content = field.substr(tag->size());
            if ((*tag == kAvailableField || *tag == kToBeWrittenField) && content != "0" &&
                content != "1")
                damagedAttributes(variable, dataKey,
                                  "the field " + shown(field) + " is not 0 or 1");
            std::int32_t code = 0;
            if (*tag == kErrorCodeField && !readsWhole(content, code))
                damagedAttributes(variable, dataKey,
                                  "the error code " + shown(content) + " is no whole number");
            if (*tag == kTimeStampField && !dateNumber(content))
                damagedAttributes(variable, dataKey,
                                  "the time stamp " + shown(content) + " is no date number");
            if (*tag == kGiverField && std::find(std::begin(kGiverCodes), std::end(kGiverCodes),
                                                 content) == std::end(kGiverCodes))
                damagedAttributes(variable, dataKey,
                                  "the giver " + shown(content) + " is not N, D or U");
        }
    }

    [[noreturn]] void damagedAttributes(const std::string& variable, const std::string& dataKey,
                                        const std::string& why) const {
        fault(dataKey, "the attributes of the variable '" + variable + "' are damaged: " + why);
    }

    /// The items of the offline data other than variables: the address the DTM connects to and
    /// the synchronised flag.
    void checkOfflineItem(const std::string& name, const std::string& nameKey,
                          const std::string& dataKey) {
        const auto data = value(dataKey);
        if (name == "POLLADDRESS") {
            const auto address = wholeValue(data);
            if (!address || *address < 0 || *address > kLastPollingAddress)
                fault(dataKey, "the stored polling address " + valueText(dataKey) +
                                   " is no address from 0 to " +
                                   std::to_string(kLastPollingAddress));
        } else if (name == "TAGNAME") {
            if (!data.isText())
                fault(dataKey, "the stored tag is no text");
            const auto tag = data.toString();
            std::size_t characters = 0;
            for (const char c : tag)
                characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            if (characters > kMaxTagCharacters)
                fault(dataKey, "the stored tag " + shown(tag) + " is longer than the " +
                                   std::to_string(kMaxTagCharacters) +
                                   " characters of a device's tag");
            for (const char c : tag)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    fault(dataKey, "the stored tag " + shown(tag) + " holds a control character");
        } else if (name == kSynchronizedFlag) {
            if (!data.isText() || (data.toString() != "0" && data.toString() != "1"))
                fault(dataKey, "the synchronised flag " + valueText(dataKey) + " is not 0 or 1");
        } else {
            fault(nameKey, "the item name " + shown(name) +
                               " is damaged: it names no item of a "
                               "saved instance");
        }
    }

    const PropertyBag& m_bag;
    const std::string& m_origin;
    /// The bag's keys in the order of the file, and the line of each.
    std::vector<std::string> m_names;
    /// Views of m_names.
    std::unordered_map<std::string_view, std::size_t> m_lines;
};

/// A stored variable: its name, and whether the item holds its attributes or its value.
struct ItemVariable {
    std::string name;
    bool attributes = false;
};

/// The variable an item of a list stores (its value or its attributes); nullopt for an item
/// of another kind (the address, the synchronised flag).
std::optional<ItemVariable> variableOfItem(const std::string& item) {
    if (!item.starts_with(kItemPrefix) || item == kSynchronizedFlag)
        return std::nullopt;
    ItemVariable variable{item.substr(kItemPrefix.size())};
    variable.attributes = variable.name.ends_with(kAttributesSuffix);
    if (variable.attributes)
        variable.name.resize(variable.name.size() - kAttributesSuffix.size());
    return variable;
}

/// The attributes `value` holds as a message shows them, without the time stamp: the time the
/// device gave a value, which says nothing of the value itself. Without `withGiver` also
/// without who gave it.
std::string attributesShown(const Variant& value, bool withGiver = true) {
    if (!value.isText())
        return "(no text)";
    const auto stored = value.toString();
    std::string text;
    for (const auto field : attributeFields(stored))
        if (!field.starts_with(kTimeStampField) && (withGiver || !field.starts_with(kGiverField)))
            text.append(text.empty() ? "" : ", ").append(field);
    return "'" + text + "'";
}

/// The text form of a variable's attributes `attributes` with its mark to be written cleared.
std::string withoutMark(std::string attributes) {
    const auto marked = std::string(kToBeWrittenField) + "1";
    if (const auto at = attributes.find(marked); at != std::string::npos)
        attributes.replace(at, marked.size(), std::string(kToBeWrittenField) + "0");
    return attributes;
}

/// Whether a DTM holds the stored attributes `stored` as `held`. Imported data give it their
/// values, and it decides itself who gave each and whether to write it: whether its own device
/// holds the value already; from a file that names no giver it infers one.
bool takesAttributes(const Variant& held, const Variant& stored, bool imported) {
    if (!held.isText() || !stored.isText())
        return false;
    std::string kept = held.toString();
    std::string given = stored.toString();
    if (imported || !namesGiver(given)) {
        kept = withoutGiver(kept);
        given = withoutGiver(given);
    }
    if (imported) {
        kept = withoutMark(kept);
        given = withoutMark(given);
    }
    return kept == given;
}

/// Compares what a DTM holds after it was loaded with what it was loaded from.
class HeldCheck {
public:
    HeldCheck(const PropertyBag& stored, const std::vector<std::size_t>& lines,
              const std::string& origin)
        : m_stored(stored), m_lines(lines), m_names(stored.names()), m_origin(origin) {}

    /// The offline data: every variable, as stored (see checkInstanceHeld()).
    void offline(const PropertyBag& held, bool newMarks) {
        std::unordered_map<std::string, StoredItem> taken;
        for (auto& item : storedItems(held, kOffline))
            taken.emplace(item.name, std::move(item));
        const auto items = storedItems(m_stored, kOffline);
        // The DTM connects with the address its address items hold. When the variable of the
        // tag or of the polling address (by their HART names, as it finds them) names another,
        // it sets the variable from them and saves that: two stored copies of one address that
        // disagree would lose one without a word, so the file is refused naming both.
        std::vector<const StoredItem*> addressItems;
        for (const auto& item : items)
            if (item.name == "POLLADDRESS" || item.name == "TAGNAME")
                addressItems.push_back(&item);
        for (const auto& item : items) {
            // The address the DTM connects to is checked for its bounds (checkInstanceContent())
            // and is the DTM's to take or refuse; the synchronised flag is written anew with
            // every save and never read back.
            const auto variable = variableOfItem(item.name);
            // The DTM's own items: it sets some of them anew whenever it loads (the host's
            // locale, the refresh times the registry gives).
            if (!variable || isHostItem(variable->name))
                continue;
            const auto found = taken.find(item.name);
            if (found == taken.end())
                fault(item.nameKey,
                      "'" + variable->name +
                          "' is no variable the DTM keeps of the device: the stored " +
                          (variable->attributes ? "attributes" : "value") +
                          " would be lost at the next save");
            const auto& kept = found->second;
            if (sameData(kept, item) ||
                (variable->attributes && takesAttributes(kept.value, item.value, newMarks)))
                continue;
            if (variable->attributes)
                fault(item.dataKey,
                      "the DTM does not take the stored attributes of the variable '" +
                          variable->name + "' (" + shownValue(item.data()) + "): it holds " +
                          shownValue(kept.data()) + " instead");
            const auto address = isAddressVariable(variable->name)
                                     ? std::find_if(addressItems.begin(), addressItems.end(),
                                                    [&](const StoredItem* a) {
                                                        return sameAddress(kept.value, a->value);
                                                    })
                                     : addressItems.end();
            // The same address but for the blanks that fill a field: no copy is lost.
            if (address != addressItems.end() && sameAddress(kept.value, item.value))
                continue;
            if (address != addressItems.end())
                fault(item.dataKey,
                      "the stored value " + shownValue(item.data()) + " of the variable '" +
                          variable->name + "' disagrees with the stored " + (*address)->name + " " +
                          shownValue((*address)->data()) + " at line " +
                          std::to_string(lineOf((*address)->dataKey)) +
                          ", the copy the DTM connects with and sets the variable from when it "
                          "loads: one of the two would be replaced without a word; make them "
                          "agree");
            fault(item.dataKey, "the stored value " + shownValue(item.data()) +
                                    " is none the variable '" + variable->name +
                                    "' takes: the DTM holds " + shownValue(kept.data()) +
                                    " instead, and would save that");
        }
    }

    /// Each value of both lists of the kind its variable holds (see checkStoredTypes()).
    void types(const VariableKinds& kinds) {
        for (const auto list : {kOffline, kOnline})
            for (const auto& item : storedItems(m_stored, list)) {
                const auto variable = variableOfItem(item.name);
                if (!variable || variable->attributes || isHostItem(variable->name))
                    continue;
                const bool object = item.type == platform::com::VT_DISPATCH;
                const auto kind = kinds.find(variable->name);
                if ((!object && isNoValue(item.value)) || kind == kinds.end() ||
                    (object ? item.type : kindType(item.value)) == kind->second)
                    continue;
                fault(item.dataKey, std::string("the stored ") +
                                        (list == kOnline ? "device value " : "value ") +
                                        shownValue(item.data()) + " is " + kindName(item.type) +
                                        ", of another type than the variable '" + variable->name +
                                        "' holds (" + kindName(kind->second) + ")");
            }
    }

    /// The DTM's copy of the device's values, each variable as stored but for the time stamp of
    /// its value. Answers the variables `held` lacks; with `allHeld` each of them is a fault.
    std::vector<std::string> online(const PropertyBag& held, bool allHeld) {
        std::unordered_map<std::string, StoredItem> taken;
        for (auto& item : storedItems(held, kOnline))
            taken.emplace(item.name, std::move(item));
        // The variables the DTM's DD has, as far as what it saves shows them.
        std::set<std::string> known;
        for (const auto& item : storedItems(held, kOffline))
            if (const auto variable = variableOfItem(item.name))
                known.insert(variable->name);
        for (const auto& [name, item] : taken)
            if (const auto variable = variableOfItem(name))
                known.insert(variable->name);
        std::vector<std::string> missing;
        for (const auto& item : storedItems(m_stored, kOnline)) {
            const auto variable = variableOfItem(item.name);
            if (!variable || isHostItem(variable->name))
                continue;
            const auto found = taken.find(item.name);
            if (found == taken.end()) {
                if (!allHeld) {
                    if (!variable->attributes)
                        missing.push_back(variable->name);
                    continue;
                }
                if (known.contains(variable->name))
                    fault(item.dataKey, "the stored device value " + shownValue(item.data()) +
                                            " is none the variable '" + variable->name +
                                            "' takes: the DTM would lose it at the next save");
                fault(item.nameKey, "the DTM takes no device value '" + variable->name + "' (" +
                                        shownValue(item.data()) +
                                        "): its DD has no variable of that name, or none that "
                                        "takes such a value; it would be lost at the next save");
            }
            if (!variable->attributes && !sameData(found->second, item))
                fault(item.dataKey, "the stored device value " + shownValue(item.data()) +
                                        " is none the variable '" + variable->name +
                                        "' takes: the DTM holds " +
                                        shownValue(found->second.data()) + " instead");
            const bool giverStored =
                variable->attributes && item.value.isText() && namesGiver(item.value.toString());
            if (variable->attributes && attributesShown(found->second.value, giverStored) !=
                                            attributesShown(item.value, giverStored))
                fault(item.dataKey,
                      "the DTM does not take the stored attributes of the device's variable '" +
                          variable->name + "' (" + attributesShown(item.value) + "): it holds " +
                          attributesShown(found->second.value) + " instead");
        }
        return missing;
    }

private:
    std::size_t lineOf(const std::string& key) const {
        for (std::size_t i = 0; i < m_names.size() && i < m_lines.size(); ++i)
            if (m_names[i] == key)
                return m_lines[i];
        return 0;
    }

    [[noreturn]] void fault(const std::string& key, const std::string& why) const {
        throw ComError(platform::com::E_FAIL, "fdtframe",
                       m_origin + ", line " + std::to_string(lineOf(key)) + ": " + why);
    }

    const PropertyBag& m_stored;
    const std::vector<std::size_t>& m_lines;
    std::vector<std::string> m_names;
    const std::string& m_origin;
};

} // namespace

void checkInstanceContent(const PropertyBag& bag, const std::vector<std::size_t>& lines,
                          const std::string& origin) {
    ContentCheck(bag, lines, origin).run();
}

void checkInstanceHeld(const PropertyBag& stored, const std::vector<std::size_t>& lines,
                       const PropertyBag& held, const std::string& origin, bool newMarks) {
    HeldCheck(stored, lines, origin).offline(held, newMarks);
}

VariableKinds variableKinds(const PropertyBag& defaults) {
    VariableKinds kinds;
    for (const auto& item : storedItems(defaults, kOffline))
        if (const auto variable = variableOfItem(item.name);
            variable && !variable->attributes && !isNoValue(item.value))
            kinds.emplace(variable->name, kindType(item.value));
    return kinds;
}

void checkStoredTypes(const PropertyBag& stored, const std::vector<std::size_t>& lines,
                      const VariableKinds& kinds, const std::string& origin) {
    HeldCheck(stored, lines, origin).types(kinds);
}

PropertyBag withoutStoredValues(const PropertyBag& stored) {
    PropertyBag bare;
    if (stored.contains("DDCLASS") && !stored.objectClass("DDCLASS"))
        bare.Write("DDCLASS", stored.Read("DDCLASS"));
    return bare;
}

std::vector<std::string> checkDeviceValuesHeld(const PropertyBag& stored,
                                               const std::vector<std::size_t>& lines,
                                               const PropertyBag& held, const std::string& origin) {
    return HeldCheck(stored, lines, origin).online(held, /*allHeld=*/false);
}

void checkDeviceValuesTaken(const PropertyBag& stored, const std::vector<std::size_t>& lines,
                            const PropertyBag& held, const std::string& origin) {
    HeldCheck(stored, lines, origin).online(held, /*allHeld=*/true);
}

PropertyBag withDeviceValuesCurrent(const PropertyBag& stored) {
    PropertyBag current = stored;
    for (const auto& item : storedItems(stored, kOnline)) {
        const auto variable = variableOfItem(item.name);
        if (!variable || !variable->attributes || !item.value.isText() ||
            item.nameKey == item.dataKey)
            continue;
        const auto attributes = item.value.toString();
        std::string text(1, '\0');
        for (const auto field : attributeFields(attributes))
            text.append(field.starts_with(kTimeStampField)
                            ? std::string(kTimeStampField) + std::string(kTimeStampNever)
                            : std::string(field))
                .append(1, '\0');
        current.Write(item.dataKey, Variant(text));
    }
    return current;
}

std::vector<std::string> variablesToBeWritten(const PropertyBag& bag) {
    std::vector<std::string> marked;
    for (const auto& item : storedItems(bag, kOffline)) {
        const auto variable = variableOfItem(item.name);
        if (!variable || !variable->attributes || isHostItem(variable->name) ||
            !item.value.isText())
            continue;
        const auto attributes = item.value.toString();
        for (const auto field : attributeFields(attributes))
            if (field == std::string(kToBeWrittenField) + "1")
                marked.push_back(variable->name);
    }
    return marked;
}

bool isInstanceKey(std::string_view key) {
    return isKnownKey(key, true) || isKnownKey(key, false);
}

std::optional<InstanceItemKey> instanceItemKey(std::string_view key) {
    for (const auto list : {kOffline, kOnline}) {
        if (!key.starts_with(list))
            continue;
        if (const auto index = indexAfter(key, list))
            return InstanceItemKey{std::string(), *index};
        const auto rest = key.substr(list.size());
        for (const auto part : kItemParts)
            if (const auto index = indexAfter(rest, part))
                return InstanceItemKey{std::string(list) + "_COUNT", *index};
    }
    return std::nullopt;
}

std::optional<std::int64_t> storedItemCount(const PropertyBag& bag, std::string_view countKey) {
    if (!bag.contains(countKey) || bag.objectClass(countKey))
        return std::nullopt;
    const auto count = wholeValue(bag.Read(countKey));
    if (!count || *count < 0 || *count > kMaxItems)
        return std::nullopt;
    return count;
}

std::vector<std::string> valuesNotTheDevices(const PropertyBag& bag) {
    std::vector<std::string> names;
    for (const auto& item : storedItems(bag, kOffline)) {
        const auto variable = variableOfItem(item.name);
        if (!variable || !variable->attributes || !item.value.isText())
            continue;
        // What a window's write the device took leaves of the data set's own value: the flags
        // nothing else sets together on a value of the data set.
        const auto text = item.value.toString();
        const auto fields = attributeFields(text);
        const auto has = [&](std::string_view field, std::string_view content) {
            return std::any_of(fields.begin(), fields.end(), [&](std::string_view each) {
                return each.starts_with(field) && each.substr(field.size()) == content;
            });
        };
        if (has(kAvailableField, "0") && has(kGiverField, "N"))
            names.push_back(variable->name);
    }
    return names;
}

std::vector<std::string> storedVariables(const PropertyBag& bag) {
    std::vector<std::string> names;
    for (const auto& item : storedItems(bag, kOffline))
        if (const auto variable = variableOfItem(item.name); variable && !variable->attributes)
            names.push_back(variable->name);
    return names;
}

std::string quotedForMessage(std::string_view text) {
    return shown(text);
}

} // namespace frame
