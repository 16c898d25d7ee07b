#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::xml {

/// What the validator found the nodes of a loaded text declared as (an ElementDecl or an
/// AttributeDecl, nullptr for none), by where each node's name stands in the text. A typed read
/// looks its node up here in logarithmic time instead of resolving a prefix through every
/// ancestor, which on a deeply nested document would cost each read the depth of its node.
///
/// Nodes are added in document order, which is the order of their offsets. An entry takes 8
/// bytes: the declarations, a few per schema, are kept once each.
template <class Decl> class DeclarationIndex {
public:
    /// Records the node whose name stands at `offset` (greater than those added before); an
    /// offset that 32 bits cannot hold is left out, and its node read the slow way.
    void add(std::size_t offset, const Decl* decl) {
        if (offset > UINT32_MAX)
            return;
        auto [known, added] = m_known.try_emplace(decl, static_cast<std::uint32_t>(m_decls.size()));
        if (added)
            m_decls.push_back(decl);
        m_entries.push_back({static_cast<std::uint32_t>(offset), known->second});
    }

    /// The declaration recorded for the node at `offset`; nullopt when none was recorded.
    std::optional<const Decl*> find(std::size_t offset) const {
        if (offset > UINT32_MAX)
            return std::nullopt;
        const auto at = std::lower_bound(
            m_entries.begin(), m_entries.end(), offset,
            [](const Entry& entry, std::size_t wanted) { return entry.offset < wanted; });
        if (at == m_entries.end() || at->offset != offset)
            return std::nullopt;
        return m_decls[at->decl];
    }

    /// Ends the recording: what only the recording needed is let go.
    void done() { std::unordered_map<const Decl*, std::uint32_t>().swap(m_known); }

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t decl; ///< index into m_decls
    };
    std::vector<Entry> m_entries;
    std::vector<const Decl*> m_decls;
    std::unordered_map<const Decl*, std::uint32_t> m_known;
};

} // namespace platform::xml
