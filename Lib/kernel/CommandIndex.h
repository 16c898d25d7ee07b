#pragma once

#include "platform/com/CaseFold.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::hart {
class DDCommand;
class DDObjectRef;
} // namespace platform::hart

namespace lib {

/// Which positions of the kernel's command list a command search has to visit for a variable,
/// so that a search costs what the commands carrying the variable cost, not what the whole list
/// costs.
///
/// A position is unsettled until the kernel tells the index what the command there carries, and
/// it does so only for a command whose items cannot change while the index lasts (computed from
/// no value at all, or known static). A settled position keeps the names its items refer to,
/// whether its request has INDEX items, and its operation when known. A search visits every
/// unsettled position and the settled ones that may carry its variable, in list order, and
/// decides at each of them exactly as a walk over the whole list would; the positions it leaves
/// out are those where that walk would have found nothing.
///
/// Owned by the kernel, which starts it over whenever the list changes or what made a command
/// settled no longer holds.
class CommandIndex {
public:
    /// A settled command whose operation is not known: visited by read and write searches.
    static constexpr std::int32_t kAnyOperation = -1;
    using Names = std::unordered_set<std::string, platform::com::IgnoreCaseHash,
                                     platform::com::IgnoreCaseEqual>;

    /// Starts over for a list of `count` commands, every position unsettled.
    void reset(std::int32_t count);
    /// The length of the list the index describes.
    std::int32_t count() const noexcept { return static_cast<std::int32_t>(m_entries.size()); }
    /// False outside 1..count().
    bool isSettled(std::int32_t position) const noexcept;
    /// Settles `position` with what the transactions of `command` carry and its operation.
    /// Ignored outside 1..count() and for a position already settled.
    void settle(std::int32_t position, const platform::hart::DDCommand& command);
    /// Settles `position` with the names its command's items refer to (in any case) and
    /// whether its request has INDEX items; its operation is not known.
    void settle(std::int32_t position, const Names& names, bool indexed);

    /// The first position after `after` that a search for `variable` must visit: an unsettled
    /// one, or a settled one whose operation is `operation` or not known and whose command
    /// refers to the variable (`indexed` false) or has INDEX items (`indexed` true). 0 when no
    /// position is left.
    std::int32_t next(std::int32_t after, const platform::hart::DDObjectRef& variable, bool indexed,
                      std::int32_t operation) const;

private:
    struct Entry {
        bool settled = false;
        std::int32_t operation = kAnyOperation;
    };
    using Positions = std::vector<std::int32_t>; // ascending

    void settle(std::int32_t position, std::int32_t operation, const Names& names, bool indexed);
    /// The first position of `positions` after `after` and before `limit` (0: none) that a
    /// search of `operation` visits; `limit` when there is none.
    std::int32_t firstOf(const Positions& positions, std::int32_t after, std::int32_t limit,
                         std::int32_t operation) const;

    std::vector<Entry> m_entries;
    std::set<std::int32_t> m_unsettled;
    std::unordered_map<std::string, Positions, platform::com::IgnoreCaseHash,
                       platform::com::IgnoreCaseEqual>
        m_byName;
    Positions m_withIndexItems;
};

} // namespace lib
