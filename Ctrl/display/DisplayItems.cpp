#include "Ctrl/display/DisplayItems.h"

#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "platform/com/CaseFold.h"

namespace ctrl {

namespace {

[[noreturn]] void noSuchItem(const std::string& which) {
    throw ComError(platform::com::kSubscriptOutOfRange, "DisplayItems", "no item " + which);
}

} // namespace

DisplayItems::DisplayItems(DisplayContainer& page, QWidget& area) : m_page(page), m_area(&area) {}

DisplayTextItem& DisplayItems::AddActionItem(std::string_view key, std::int32_t kind,
                                             std::int32_t position) {
    return add<DisplayTextItem>(key, kind, position);
}

DisplayItemPart& DisplayItems::AddParameterItem(std::string_view key, std::int32_t kind,
                                                std::int32_t position) {
    return add<DisplayItemPart>(key, kind, position);
}

template <class T>
T& DisplayItems::add(std::string_view key, std::int32_t kind, std::int32_t position) {
    if (position < 0)
        throw ComError(platform::com::kInvalidProcedureCall, "DisplayItems",
                       "negative item position " + std::to_string(position));
    std::string folded = platform::com::foldCase(key);
    if (const auto held = m_byKey.find(folded); held != m_byKey.end() && held->second)
        throw ComError(platform::com::kDuplicateKey, "DisplayItems",
                       "the page has an item '" + std::string(key) + "'");
    auto* item = new T(m_page, key, kind, m_area.data());
    m_byKey[std::move(folded)] = item;
    const std::size_t offset = position == 0 || position > Count()
                                   ? m_items.size()
                                   : static_cast<std::size_t>(position - 1);
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(offset), item);
    m_page.itemsChanged();
    return *item;
}

void DisplayItems::Remove(std::int32_t index) {
    if (index < 1 || index > Count())
        noSuchItem(std::to_string(index));
    removeAt(static_cast<std::size_t>(index - 1));
    m_page.itemsChanged();
}

void DisplayItems::Remove(std::string_view key) {
    const std::int32_t index = IndexOf(key);
    if (index == 0)
        noSuchItem("'" + std::string(key) + "'");
    Remove(index);
}

void DisplayItems::Clear() {
    while (!m_items.empty())
        removeAt(m_items.size() - 1);
    m_byKey.clear();
    m_page.itemsChanged();
}

void DisplayItems::removeAt(std::size_t offset) {
    const QPointer<DisplayItem> item = m_items[offset];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(offset));
    if (item) {
        m_byKey.erase(platform::com::foldCase(item->Name()));
        item->hide();
        item->deleteLater();
    }
}

DisplayItem& DisplayItems::Item(std::int32_t index) const {
    if (index < 1 || index > Count() || !m_items[static_cast<std::size_t>(index - 1)])
        noSuchItem(std::to_string(index));
    return *m_items[static_cast<std::size_t>(index - 1)];
}

DisplayItem& DisplayItems::Item(std::string_view key) const {
    const std::int32_t index = IndexOf(key);
    if (index == 0)
        noSuchItem("'" + std::string(key) + "'");
    return Item(index);
}

std::int32_t DisplayItems::IndexOf(std::string_view key) const {
    const auto held = m_byKey.find(platform::com::foldCase(key));
    return held == m_byKey.end() || !held->second ? 0 : IndexOf(*held->second);
}

std::int32_t DisplayItems::IndexOf(const DisplayItem& item) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == &item)
            return static_cast<std::int32_t>(i + 1);
    return 0;
}

std::vector<DisplayItem*> DisplayItems::items() const {
    std::vector<DisplayItem*> items;
    for (const auto& item : m_items)
        if (item)
            items.push_back(item.data());
    return items;
}

std::vector<DisplayItem*> DisplayItems::withPrefix(std::string_view prefix) const {
    std::vector<DisplayItem*> found;
    const std::string folded = platform::com::foldCase(prefix);
    for (auto at = m_byKey.lower_bound(folded);
         at != m_byKey.end() && std::string_view(at->first).starts_with(folded); ++at)
        if (at->second && at->second->Name().starts_with(prefix))
            found.push_back(at->second.data());
    return found;
}

} // namespace ctrl
