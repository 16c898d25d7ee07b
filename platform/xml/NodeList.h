/*
 * Keeps tree positions and hands them out as Node values, by index or through iterators. Both ways
 * end in item(), which joins an entry with the shared tree.
 */
#pragma once

#include "platform/xml/Node.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace platform::xml {

/// A list of nodes (children, a selection, elements by name): a snapshot taken when it was made.
class NodeList {
public:
    // Refers to the list by pointer, so it must not outlive that list object.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Node;

        // Belongs to no list: it may be assigned or compared, but not dereferenced.
        iterator() = default;
        Node operator*() const { return m_list->item(m_index); }
        iterator& operator++() {
            ++m_index;
            return *this;
        }
        iterator operator++(int) {
            auto old = *this;
            ++m_index;
            return old;
        }
        bool operator==(const iterator& other) const = default;

    private:
        friend class NodeList;
        iterator(const NodeList* list, long index) : m_list(list), m_index(index) {}
        const NodeList* m_list = nullptr;
        long m_index = 0;
    };

    NodeList() = default;

    long length() const noexcept { return static_cast<long>(m_entries.size()); }
    /// The node at `index` (from 0); Nothing when out of range.
    Node item(long index) const;

    iterator begin() const { return {this, 0}; }
    // With three entries this is index 3, where item() gives an empty Node.
    iterator end() const { return {this, length()}; }

private:
    friend class Node;
    struct Entry {
        pugi::xml_node node;
        pugi::xml_attribute attribute;
    };
    explicit NodeList(std::shared_ptr<DocumentTree> tree) : m_tree(std::move(tree)) {}

    // Keeps the tree alive while the list exists, since the pugi handles in m_entries own nothing.
    std::shared_ptr<DocumentTree> m_tree;
    std::vector<Entry> m_entries;
};

} // namespace platform::xml
