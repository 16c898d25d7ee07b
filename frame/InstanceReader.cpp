#include "frame/InstanceReader.h"

#include "frame/InstanceContent.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace frame {

namespace {

/// What an entry costs the bag besides the text of its line: its name and value kept apart, its
/// place in the bag's index.
constexpr std::uint64_t kEntryCost = 160;
/// The one key whose value is not the DTM's own: the device SDK manager's data, of any type.
constexpr std::string_view kSdkManagerKey = "SDKManagerPersistent";

/// The blanks a line may start with.
std::size_t blanksAt(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

/// The start of an entry's line: its key as the line quotes it, and what follows the key.
struct EntryStart {
    /// The key without its quotes; with its escapes, which no key of a saved instance has.
    std::string_view key;
    /// The key is closed and has no escapes.
    bool plain = false;
    /// The type of the value: "I4", "BSTR", "Array", ...; empty when the line does not show it.
    std::string_view type;
    /// What follows the type.
    std::string_view payload;
};

/// The start of the entry on the line `text`; nullopt when the line holds no entry (a blank or
/// comment line, the bag's first line, the end of an object, or a damaged line, which the bag
/// reader refuses).
std::optional<EntryStart> entryStart(std::string_view text) {
    auto at = blanksAt(text, 0);
    if (at >= text.size() || text[at] != '"')
        return std::nullopt;
    EntryStart start;
    const auto keyStart = ++at;
    while (at < text.size() && text[at] != '"' && text[at] != '\\')
        ++at;
    start.key = text.substr(keyStart, at - keyStart);
    if (at >= text.size() || text[at] != '"') {
        // Shown as far as it goes: a key that long or with escapes is no key of an instance.
        const auto end = at < text.size() ? text.find('"', at + 2) : std::string_view::npos;
        start.key = text.substr(keyStart, std::min(end, text.size()) - keyStart);
        return start;
    }
    start.plain = true;
    at = blanksAt(text, at + 1);
    if (at >= text.size() || text[at] != '=')
        return start;
    at = blanksAt(text, at + 1);
    const auto typeEnd = std::min(text.find(' ', at), text.size());
    start.type = text.substr(at, typeEnd - at);
    start.payload = text.substr(typeEnd);
    return start;
}

/// How many values a line's array holds, at most: its element separators, or its pairs of hex
/// digits for bytes.
std::uint64_t arrayElements(const EntryStart& start) {
    if (start.type == "Bytes")
        return start.payload.size() / 2;
    if (start.type == "Array")
        return static_cast<std::uint64_t>(
                   std::count(start.payload.begin(), start.payload.end(), ',')) +
               1;
    return 0;
}

std::string mebibytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

} // namespace

InstanceReader::InstanceReader(std::string origin)
    : m_origin(std::move(origin)), m_parser(m_origin) {}

void InstanceReader::refuse(const std::string& why) const {
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                  m_origin + ", line " + std::to_string(m_parser.lineNumber() + 1) +
                                      ": " + why);
}

void InstanceReader::checkEntry(std::string_view text, bool whole) {
    const auto start = entryStart(text);
    if (!start) {
        if (!whole)
            refuse("the line is longer than any line of a saved instance (more than " +
                   std::to_string(kMaxLineBytes) + " bytes)");
        return;
    }
    const auto key = quotedForMessage(start->key);
    if (m_parser.openObjects() == 0) {
        if (!start->plain || !isInstanceKey(start->key))
            refuse(key + " is no key of a saved instance");
        if (const auto item = instanceItemKey(start->key)) {
            const auto count = item->countKey.empty()
                                   ? std::nullopt
                                   : storedItemCount(m_parser.bag(), item->countKey);
            if (count && item->index > *count)
                refuse(key + " lies beyond the count of " + std::to_string(*count) + " items in '" +
                       item->countKey + "'");
            if (item->index > kMaxInstanceItems)
                refuse(key + " lies beyond the " + std::to_string(kMaxInstanceItems) +
                       " items a list holds");
        }
        if (arrayElements(*start) > 0 && start->key != kSdkManagerKey)
            refuse("the value of " + key + " is an array; no item of a saved instance holds one");
    }
    if (!whole)
        refuse("the value of " + key + " is longer than any value of a saved instance (more than " +
               std::to_string(kMaxLineBytes) + " bytes)");
    // Each value of an array is a value of its own in the bag.
    m_cost += text.size() + kEntryCost + arrayElements(*start) * sizeof(platform::com::Variant);
    if (m_cost > kMaxBagBytes)
        refuse("the file holds more than the data set of a DTM: more than " +
               mebibytes(kMaxBagBytes) + " once read");
}

void InstanceReader::line(std::string_view text, bool whole) {
    checkEntry(text, whole);
    m_parser.line(text);
}

platform::com::PropertyBag InstanceReader::finish(std::vector<std::size_t>& lines) {
    auto bag = m_parser.finish(&lines);
    checkInstanceContent(bag, lines, m_origin);
    return bag;
}

} // namespace frame
