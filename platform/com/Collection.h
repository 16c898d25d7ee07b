#pragma once

#include "platform/com/CaseFold.h"
#include "platform/com/ComError.h"
#include "platform/com/FoldedKeyIndex.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::com {

/// The runtime's keyed collection: elements at 1-based positions in the order they were added,
/// each optionally with a unique text key. Keys compare without regard to case.
///
/// Errors are the runtime's: a key already in use raises kDuplicateKey (457), a position outside
/// 1..count() raises kSubscriptOutOfRange (9), a key that is not there raises
/// kInvalidProcedureCall (5). find() and contains() answer absence without raising.
/// Lookup by key takes constant time; adding or removing in the middle moves only pointers.
/// Iterators (in position order) are invalidated by every change.
template <class T> class Collection {
    struct Node {
        // The key first: a lookup compares it and then reads the value, mostly in one line.
        std::string key;
        std::size_t hash; ///< hashIgnoringCase(key) when hasKey
        bool hasKey;
        T value;
        FoldedKey foldedKey() const noexcept { return FoldedKey(key, hash); }
    };
    using Nodes = std::vector<std::unique_ptr<Node>>;

public:
    template <class NodeIterator, class Value> class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        explicit Iterator(NodeIterator it) : m_it(it) {}
        reference operator*() const { return (*m_it)->value; }
        pointer operator->() const { return &(*m_it)->value; }
        Iterator& operator++() {
            ++m_it;
            return *this;
        }
        Iterator operator++(int) { return Iterator(m_it++); }
        Iterator& operator--() {
            --m_it;
            return *this;
        }
        Iterator operator--(int) { return Iterator(m_it--); }
        Iterator& operator+=(difference_type n) {
            m_it += n;
            return *this;
        }
        Iterator& operator-=(difference_type n) {
            m_it -= n;
            return *this;
        }
        Iterator operator+(difference_type n) const { return Iterator(m_it + n); }
        friend Iterator operator+(difference_type n, const Iterator& it) { return it + n; }
        Iterator operator-(difference_type n) const { return Iterator(m_it - n); }
        difference_type operator-(const Iterator& other) const { return m_it - other.m_it; }
        reference operator[](difference_type n) const { return m_it[n]->value; }
        bool operator==(const Iterator& other) const = default;
        auto operator<=>(const Iterator& other) const = default;

    private:
        NodeIterator m_it{};
    };
    using iterator = Iterator<typename Nodes::iterator, T>;
    using const_iterator = Iterator<typename Nodes::const_iterator, const T>;

    Collection() = default;
    Collection(Collection&&) noexcept = default;
    Collection& operator=(Collection&&) noexcept = default;
    Collection(const Collection& other) { copyFrom(other); }
    Collection& operator=(const Collection& other) {
        if (this != &other) {
            Collection copy(other);
            swap(copy);
        }
        return *this;
    }

    std::int32_t count() const noexcept { return static_cast<std::int32_t>(m_items.size()); }
    bool empty() const noexcept { return m_items.empty(); }

    /// Appends an element without a key.
    void add(T item) { insertAt(m_items.size(), std::move(item), std::nullopt); }
    /// Appends an element under `key`.
    void add(T item, std::string_view key) { insertAt(m_items.size(), std::move(item), key); }
    /// Inserts before the element at position `before` (1..count()).
    void addBefore(T item, std::optional<std::string_view> key, std::int32_t before) {
        insertAt(slotOf(before), std::move(item), key);
    }
    /// Inserts before the element with key `before`.
    void addBefore(T item, std::optional<std::string_view> key, std::string_view before) {
        insertAt(slotOf(before), std::move(item), key);
    }
    /// Inserts behind the element at position `after` (1..count()).
    void addAfter(T item, std::optional<std::string_view> key, std::int32_t after) {
        insertAt(slotOf(after) + 1, std::move(item), key);
    }
    /// Inserts behind the element with key `after`.
    void addAfter(T item, std::optional<std::string_view> key, std::string_view after) {
        insertAt(slotOf(after) + 1, std::move(item), key);
    }

    /// The element at 1-based `index`.
    T& item(std::int32_t index) { return m_items[slotOf(index)]->value; }
    const T& item(std::int32_t index) const { return m_items[slotOf(index)]->value; }
    /// The element with `key`.
    T& item(std::string_view key) { return nodeOf(key).value; }
    const T& item(std::string_view key) const { return nodeOf(key).value; }
    T& item(const char* key) { return item(std::string_view(key)); }
    const T& item(const char* key) const { return item(std::string_view(key)); }
    T& item(const std::string& key) { return item(std::string_view(key)); }
    const T& item(const std::string& key) const { return item(std::string_view(key)); }
    /// A text selects by key, anything else by position (converted as CLng converts it).
    T& item(const Variant& indexOrKey) {
        if (const auto* key = std::get_if<std::string>(&indexOrKey.storage()))
            return item(std::string_view(*key));
        return item(indexOrKey.toInt32());
    }
    const T& item(const Variant& indexOrKey) const {
        if (const auto* key = std::get_if<std::string>(&indexOrKey.storage()))
            return item(std::string_view(*key));
        return item(indexOrKey.toInt32());
    }

    /// The element with `key`, or nullptr.
    T* find(std::string_view key) noexcept { return find(FoldedKey(key)); }
    const T* find(std::string_view key) const noexcept { return find(FoldedKey(key)); }
    bool contains(std::string_view key) const noexcept { return contains(FoldedKey(key)); }
    /// The same for a key whose hash the caller knows.
    T* find(const FoldedKey& key) noexcept {
        Node* node = m_keys.find(key);
        return node ? &node->value : nullptr;
    }
    const T* find(const FoldedKey& key) const noexcept {
        const Node* node = m_keys.find(key);
        return node ? &node->value : nullptr;
    }
    bool contains(const FoldedKey& key) const noexcept { return m_keys.find(key) != nullptr; }

    /// The key of the element at 1-based `index`; nullopt when it has none.
    std::optional<std::string_view> keyOf(std::int32_t index) const {
        const Node& node = *m_items[slotOf(index)];
        return node.hasKey ? std::optional<std::string_view>(node.key) : std::nullopt;
    }

    /// Removes the element at 1-based `index`.
    void remove(std::int32_t index) { eraseSlot(slotOf(index)); }
    /// Removes the element with `key`.
    void remove(std::string_view key) { eraseSlot(slotOf(key)); }
    void remove(const char* key) { remove(std::string_view(key)); }
    void remove(const std::string& key) { remove(std::string_view(key)); }
    /// A text removes by key, anything else by position.
    void remove(const Variant& indexOrKey) {
        if (const auto* key = std::get_if<std::string>(&indexOrKey.storage()))
            remove(std::string_view(*key));
        else
            remove(indexOrKey.toInt32());
    }

    void clear() noexcept {
        m_keys.clear();
        m_items.clear();
    }
    void swap(Collection& other) noexcept {
        m_items.swap(other.m_items);
        m_keys.swap(other.m_keys);
    }
    friend void swap(Collection& a, Collection& b) noexcept { a.swap(b); }

    iterator begin() noexcept { return iterator(m_items.begin()); }
    iterator end() noexcept { return iterator(m_items.end()); }
    const_iterator begin() const noexcept { return const_iterator(m_items.begin()); }
    const_iterator end() const noexcept { return const_iterator(m_items.end()); }

private:
    std::size_t slotOf(std::int32_t index) const {
        if (index < 1 || index > count())
            throw ComError(kSubscriptOutOfRange);
        return static_cast<std::size_t>(index - 1);
    }
    Node& nodeOf(std::string_view key) const {
        Node* node = m_keys.find(FoldedKey(key));
        if (!node)
            throw ComError(kInvalidProcedureCall);
        return *node;
    }
    std::size_t slotOf(std::string_view key) const {
        const Node* node = &nodeOf(key);
        for (std::size_t slot = 0; slot < m_items.size(); ++slot)
            if (m_items[slot].get() == node)
                return slot;
        throw ComError(kInvalidProcedureCall); // not reached: every keyed node is listed
    }

    void insertAt(std::size_t slot, T&& item, std::optional<std::string_view> key) {
        const std::size_t hash = key ? hashIgnoringCase(*key) : 0;
        if (key && m_keys.find(FoldedKey(*key, hash)))
            throw ComError(kDuplicateKey);
        auto node = std::make_unique<Node>(
            Node{key ? std::string(*key) : std::string(), hash, key.has_value(), std::move(item)});
        // Room first, then the key, then the list: the final inserts cannot fail, so a failure
        // leaves the list and the key index as they were.
        if (m_items.size() == m_items.capacity())
            m_items.reserve(m_items.empty() ? 4 : 2 * m_items.size());
        if (key) {
            m_keys.reserveOneMore();
            m_keys.insert(node.get());
        }
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(slot), std::move(node));
    }

    void eraseSlot(std::size_t slot) {
        const Node& node = *m_items[slot];
        if (node.hasKey)
            m_keys.erase(&node);
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(slot));
    }

    void copyFrom(const Collection& other) {
        m_items.reserve(other.m_items.size());
        m_keys.reserve(other.m_keys.size());
        for (const auto& node : other.m_items) {
            m_items.push_back(std::make_unique<Node>(*node));
            if (node->hasKey)
                m_keys.insert(m_items.back().get());
        }
    }

    Nodes m_items;
    // Pointers to the nodes, which live on the heap, so the index stays valid while positions
    // move. Each slot keeps its key's hash, so that a lookup compares hashes before texts and
    // a copy or a rehash need not hash the keys again.
    FoldedKeyIndex<Node> m_keys;
};

} // namespace platform::com
