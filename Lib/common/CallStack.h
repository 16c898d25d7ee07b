#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

/// The call stack of one GUI bridge (its `StackInformation`): an ordered list of texts with
/// positions from 1. Position 1 is the base entry, which starts as "No Trace Info Available!"
/// and afterwards holds the latest stack folded into it; the entries above it belong to the
/// trace objects that opened them, in opening order. The list is never empty.
///
/// The bridge owns it through a shared_ptr and every trace object it hands out shares it, so a
/// trace object that outlives its bridge still folds into a live stack.
///
/// Each opened entry carries the slot that opened it. A trace object acts only on an entry that
/// is still its own: after an outer object released the entries above it, or after they were
/// folded away, a stale position must neither index past the end nor touch an entry that a
/// later trace object opened at the same position.
class CallStack {
public:
    /// The text of the base entry of a new stack.
    static constexpr std::string_view kPlaceholder = "No Trace Info Available!";

    /// An entry as its opener knows it: position and identity. The default slot holds nothing.
    struct Slot {
        std::int32_t position = 0;
        std::uint64_t id = 0;
    };

    CallStack();

    /// The number of entries (at least 1).
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_count); }
    /// The entry at `position` (1-based); ComError 9 (subscript out of range) outside 1..Count.
    const std::string& Item(std::int32_t position) const;
    /// Every entry, each preceded by CR LF.
    std::string Text() const;

    /// Appends `text` + `more` as a new last entry and answers its slot.
    Slot open(std::string_view text, std::string_view more = {});
    /// Whether the entry that `slot` opened is still at its position.
    bool holds(const Slot& slot) const noexcept;
    /// Appends CR LF and the line that `write` appends to the string it is given to the entry of
    /// `slot`, written in place; nothing when the slot no longer holds its entry. A line that
    /// comes out empty is not kept, nor is one whose writing raised.
    template <class Write> void writeLine(const Slot& slot, Write&& write) {
        if (!holds(slot))
            return;
        auto& text = m_entries[indexOf(slot)].text;
        const auto start = text.size();
        text += kNewLine;
        try {
            write(text);
        } catch (const std::exception&) {
            text.resize(start); // no half-written line stays; the writer's error goes on
            throw;
        }
        if (text.size() == start + kNewLine.size())
            text.resize(start);
    }
    /// Removes the entry of `slot` and every entry above it; nothing when the slot no longer
    /// holds its entry.
    void removeFrom(const Slot& slot);
    /// Appends the entry of `slot` and every entry above it, in order and each after CR LF, to
    /// the entry just below; when that is the base entry its former text goes first. Nothing when
    /// the slot no longer holds its entry.
    void foldFrom(const Slot& slot);

private:
    static constexpr std::string_view kNewLine = "\r\n";

    struct Entry {
        std::string text;
        std::uint64_t id = 0; ///< 0 for the base entry
    };

    std::size_t indexOf(const Slot& slot) const noexcept {
        return static_cast<std::size_t>(slot.position) - 1;
    }

    /// Removes every entry from position `index` + 1 on. Their storage stays for the next
    /// entries: every kernel call opens and closes one, and a fresh text each time would cost a
    /// heap allocation per call.
    void truncate(std::size_t index) noexcept;

    /// The entries; only the first m_count are on the stack, the rest are spare storage.
    std::vector<Entry> m_entries;
    std::size_t m_count = 0;
    std::uint64_t m_lastId = 0;
};

} // namespace lib
