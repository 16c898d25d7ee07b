#include "Lib/common/CallStack.h"

#include "Lib/common/PlatformNames.h"

#include <algorithm>

namespace lib {

namespace {
constexpr std::string_view kNewLine = "\r\n";
}

CallStack::CallStack() {
    m_entries.push_back({std::string(kPlaceholder), 0});
}

const std::string& CallStack::Item(std::int32_t position) const {
    if (position < 1 || position > Count())
        throw ComError(kSubscriptOutOfRange, "CallStack",
                       "no call-stack entry at position " + std::to_string(position));
    return m_entries[static_cast<std::size_t>(position) - 1].text;
}

std::string CallStack::Text() const {
    std::size_t size = 0;
    for (const auto& entry : m_entries)
        size += kNewLine.size() + entry.text.size();
    std::string text;
    text.reserve(size);
    for (const auto& entry : m_entries) {
        text += kNewLine;
        text += entry.text;
    }
    return text;
}

CallStack::Slot CallStack::open(std::string_view text) {
    // An entry gathers a few lines of arguments and results and lives only as long as its
    // call: room for them at once spares a reallocation at every second line.
    constexpr std::size_t kEntryRoom = 256;
    std::string entry;
    entry.reserve(std::max(kEntryRoom, text.size()));
    entry.append(text);
    m_entries.push_back({std::move(entry), ++m_lastId});
    return {Count(), m_lastId};
}

bool CallStack::holds(const Slot& slot) const noexcept {
    // The base entry belongs to nobody, so position 1 never counts as held.
    return slot.id != 0 && slot.position > 1 && slot.position <= Count() &&
           m_entries[indexOf(slot)].id == slot.id;
}

void CallStack::appendLine(const Slot& slot, std::string_view line) {
    if (!holds(slot))
        return;
    auto& text = m_entries[indexOf(slot)].text;
    text += kNewLine;
    text += line;
}

void CallStack::removeFrom(const Slot& slot) {
    if (holds(slot))
        m_entries.resize(indexOf(slot));
}

void CallStack::foldFrom(const Slot& slot) {
    if (!holds(slot))
        return;
    const auto first = indexOf(slot);
    auto& below = m_entries[first - 1];
    // A fold into the base replaces whatever it held: the placeholder, or the stack of an
    // earlier failure that has been reported by now.
    if (first == 1)
        below.text.clear();
    for (auto i = first; i < m_entries.size(); ++i) {
        below.text += kNewLine;
        below.text += m_entries[i].text;
    }
    m_entries.resize(first);
}

} // namespace lib
