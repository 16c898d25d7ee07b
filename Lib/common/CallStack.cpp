#include "Lib/common/CallStack.h"

#include "Lib/common/PlatformNames.h"

#include <algorithm>

namespace lib {

CallStack::CallStack() {
    m_entries.push_back({std::string(kPlaceholder), 0});
    m_count = 1;
}

const std::string& CallStack::Item(std::int32_t position) const {
    if (position < 1 || position > Count())
        throw ComError(kSubscriptOutOfRange, "CallStack",
                       "no call-stack entry at position " + std::to_string(position));
    return m_entries[static_cast<std::size_t>(position) - 1].text;
}

std::string CallStack::Text() const {
    std::size_t size = 0;
    for (std::size_t i = 0; i < m_count; ++i)
        size += kNewLine.size() + m_entries[i].text.size();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < m_count; ++i) {
        text += kNewLine;
        text += m_entries[i].text;
    }
    return text;
}

CallStack::Slot CallStack::open(std::string_view text, std::string_view more) {
    // An entry gathers a few lines of arguments and results and lives only as long as its
    // call: room for them at once spares a reallocation at every second line.
    constexpr std::size_t kEntryRoom = 256;
    if (m_count == m_entries.size()) {
        std::string entry;
        entry.reserve(std::max(kEntryRoom, text.size() + more.size()));
        m_entries.push_back({std::move(entry), 0});
    }
    auto& entry = m_entries[m_count++];
    entry.text.assign(text).append(more);
    entry.id = ++m_lastId;
    return {Count(), m_lastId};
}

bool CallStack::holds(const Slot& slot) const noexcept {
    // The base entry belongs to nobody, so position 1 never counts as held.
    return slot.id != 0 && slot.position > 1 && slot.position <= Count() &&
           m_entries[indexOf(slot)].id == slot.id;
}

void CallStack::removeFrom(const Slot& slot) {
    if (holds(slot))
        truncate(indexOf(slot));
}

void CallStack::truncate(std::size_t index) noexcept {
    // A spare entry must not be taken for the one a stale slot opened.
    for (auto i = index; i < m_count; ++i)
        m_entries[i].id = 0;
    m_count = index;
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
    for (auto i = first; i < m_count; ++i) {
        below.text += kNewLine;
        below.text += m_entries[i].text;
    }
    truncate(first);
}

} // namespace lib
