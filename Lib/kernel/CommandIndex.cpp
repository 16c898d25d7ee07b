#include "Lib/kernel/CommandIndex.h"

#include "platform/hart/DDCommand.h"
#include "platform/hart/DDDataItem.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDTransaction.h"

#include <algorithm>

namespace lib {

namespace {

void insertSorted(std::vector<std::int32_t>& positions, std::int32_t position) {
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    if (at == positions.end() || *at != position)
        positions.insert(at, position);
}

} // namespace

void CommandIndex::reset(std::int32_t count) {
    m_entries.assign(static_cast<std::size_t>(std::max(count, 0)), Entry{});
    m_unsettled.clear();
    for (std::int32_t position = 1; position <= count; ++position)
        m_unsettled.insert(m_unsettled.end(), position);
    m_byName.clear();
    m_withIndexItems.clear();
}

bool CommandIndex::isSettled(std::int32_t position) const noexcept {
    return position >= 1 && position <= count() &&
           m_entries[static_cast<std::size_t>(position) - 1].settled;
}

void CommandIndex::settle(std::int32_t position, const platform::hart::DDCommand& command) {
    if (position < 1 || position > count() || isSettled(position))
        return;
    Names names;
    bool indexed = false;
    for (const auto& transaction : command.Transactions()) {
        for (const auto* items : {&transaction.RequestItems(), &transaction.ReplyItems()})
            for (const auto& item : *items)
                if (item.Kind() == platform::hart::DDDataItemKind::Reference && item.Reference())
                    names.insert(item.Reference()->Name());
        for (const auto& item : transaction.RequestItems())
            if (item.Kind() == platform::hart::DDDataItemKind::Reference && item.Index() &&
                item.Reference())
                indexed = true;
    }
    settle(position, command.Operation(), names, indexed);
}

void CommandIndex::settle(std::int32_t position, const Names& names, bool indexed) {
    if (position < 1 || position > count() || isSettled(position))
        return;
    settle(position, kAnyOperation, names, indexed);
}

void CommandIndex::settle(std::int32_t position, std::int32_t operation, const Names& names,
                          bool indexed) {
    auto& entry = m_entries[static_cast<std::size_t>(position) - 1];
    entry.settled = true;
    entry.operation = operation;
    m_unsettled.erase(position);
    for (const auto& name : names)
        insertSorted(m_byName[name], position);
    if (indexed)
        insertSorted(m_withIndexItems, position);
}

std::int32_t CommandIndex::firstOf(const Positions& positions, std::int32_t after,
                                   std::int32_t limit, std::int32_t operation) const {
    for (auto at = std::upper_bound(positions.begin(), positions.end(), after);
         at != positions.end() && (limit == 0 || *at < limit); ++at) {
        const std::int32_t held = m_entries[static_cast<std::size_t>(*at) - 1].operation;
        if (held == kAnyOperation || held == operation)
            return *at;
    }
    return limit;
}

std::int32_t CommandIndex::next(std::int32_t after, const platform::hart::DDObjectRef& variable,
                                bool indexed, std::int32_t operation) const {
    const auto unsettled = m_unsettled.upper_bound(after);
    const std::int32_t limit = unsettled == m_unsettled.end() ? 0 : *unsettled;
    if (indexed)
        return firstOf(m_withIndexItems, after, limit, operation);
    const auto named = m_byName.find(variable.FoldedName());
    return named == m_byName.end() ? limit : firstOf(named->second, after, limit, operation);
}

} // namespace lib
