#pragma once

#include <QPointer>

#include <cstdint>
#include <string_view>
#include <vector>

class QBoxLayout;

namespace ctrl {

class DisplayButton;
class DisplayContainer;

/// The buttons of one page, numbered from 1 in the order they were added, shown right-aligned
/// in the page's button row. Keys may be empty and need not be unique. Owned by its page.
class DisplayButtons {
public:
    DisplayButtons(DisplayContainer& page, QBoxLayout& row);
    DisplayButtons(const DisplayButtons&) = delete;
    DisplayButtons& operator=(const DisplayButtons&) = delete;

    /// Adds a hidden button at the end; clicking it raises ButtonClick with its number.
    DisplayButton& Add(std::string_view key, std::string_view caption);
    std::int32_t Count() const { return static_cast<std::int32_t>(m_buttons.size()); }
    /// Button `index` (from 1); ComError kSubscriptOutOfRange (9) when there is none.
    DisplayButton& Item(std::int32_t index) const;
    /// The number of `button`; 0 when it is not on the page.
    std::int32_t IndexOf(const DisplayButton& button) const;

private:
    DisplayContainer& m_page;
    QBoxLayout& m_row;
    std::vector<QPointer<DisplayButton>> m_buttons;
};

} // namespace ctrl
