#pragma once

#include "platform/com/CaseFold.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform::com {

/// An index of nodes by case-insensitive text key. Each node lives elsewhere and stays where it
/// is while indexed; it offers `key` (its text) and `hash` (hashIgnoringCase of it), and no two
/// indexed nodes have equal keys. The index neither owns nor copies them.
///
/// Open addressing with linear probing in one array of (hash, node) slots, at most half full.
/// A lookup reads one or two adjacent slots and compares the stored hash before it touches a
/// node, where a node-based hash table follows a bucket, a list node and the key before it
/// reaches the node: in a large index each of those is a cache miss.
template <class Node> class FoldedKeyIndex {
public:
    FoldedKeyIndex() = default;
    FoldedKeyIndex(FoldedKeyIndex&& other) noexcept
        : m_slots(std::move(other.m_slots)), m_count(std::exchange(other.m_count, 0)) {
        other.m_slots.clear();
    }
    FoldedKeyIndex& operator=(FoldedKeyIndex&& other) noexcept {
        FoldedKeyIndex moved(std::move(other));
        swap(moved);
        return *this;
    }
    FoldedKeyIndex(const FoldedKeyIndex&) = delete;
    FoldedKeyIndex& operator=(const FoldedKeyIndex&) = delete;

    /// The node with that key, or nullptr.
    Node* find(const FoldedKey& key) const noexcept {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = home(key.hash);; slot = (slot + 1) & mask) {
            const Slot& at = m_slots[slot];
            if (!at.node)
                return nullptr;
            if (at.hash == key.hash && equalsIgnoringCase(at.node->key, key.text))
                return at.node;
        }
    }
    /// Makes room for one more key, so that the insert after it cannot fail.
    void reserveOneMore() {
        if (2 * (m_count + 1) > m_slots.size())
            rehash(std::max<std::size_t>(16, 2 * m_slots.size()));
    }
    /// Makes room for `keys` keys in all.
    void reserve(std::size_t keys) {
        if (keys == 0)
            return;
        std::size_t size = 16;
        while (size < 2 * keys)
            size *= 2;
        if (size > m_slots.size())
            rehash(size);
    }
    /// Adds a node whose key is not indexed yet; room must have been reserved
    /// (reserveOneMore, reserve).
    void insert(Node* node) noexcept {
        place(Slot{node->hash, node});
        ++m_count;
    }
    /// Takes the node out of the index; a node that is not indexed changes nothing.
    void erase(const Node* node) noexcept {
        if (m_slots.empty())
            return;
        const std::size_t mask = m_slots.size() - 1;
        std::size_t hole = home(node->hash);
        while (m_slots[hole].node != node) {
            if (!m_slots[hole].node)
                return;
            hole = (hole + 1) & mask;
        }
        // Backward shift: every later slot of the run that may move into the hole without
        // passing its home slot does, so that no probe meets an empty slot too early.
        for (std::size_t slot = (hole + 1) & mask; m_slots[slot].node; slot = (slot + 1) & mask) {
            const std::size_t wanted = home(m_slots[slot].hash);
            if (((slot - wanted) & mask) >= ((slot - hole) & mask)) {
                m_slots[hole] = m_slots[slot];
                hole = slot;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
    }
    /// The number of indexed nodes.
    std::size_t size() const noexcept { return m_count; }
    void clear() noexcept {
        m_slots.clear();
        m_count = 0;
    }
    void swap(FoldedKeyIndex& other) noexcept {
        m_slots.swap(other.m_slots);
        std::swap(m_count, other.m_count);
    }

private:
    struct Slot {
        std::size_t hash = 0;
        Node* node = nullptr;
    };

    /// The slot a hash starts probing at: its top bits after a multiplication, so that
    /// hashes that differ only in their high bits spread too.
    std::size_t home(std::size_t hash) const noexcept {
        const auto mixed = static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(mixed >> 32) & (m_slots.size() - 1);
    }
    void place(const Slot& entry) noexcept {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = home(entry.hash);
        while (m_slots[slot].node)
            slot = (slot + 1) & mask;
        m_slots[slot] = entry;
    }
    void rehash(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& entry : old)
            if (entry.node)
                place(entry);
    }

    std::vector<Slot> m_slots; ///< empty, or a power of two in size
    std::size_t m_count = 0;
};

} // namespace platform::com
