/*
 * Creates a page's buttons, wires their clicks to the page and finds them by number or address.
 * The list only grows, so a number stays with its button.
 */
#include "Ctrl/display/DisplayButtons.h"

#include "Ctrl/PlatformNames.h"
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayContainer.h"

#include <QBoxLayout>

namespace ctrl {

DisplayButtons::DisplayButtons(DisplayContainer& page, QBoxLayout& row)
    : m_page(page), m_row(row) {}

DisplayButton& DisplayButtons::Add(std::string_view key, std::string_view caption) {
    auto* button = new DisplayButton(key, caption, m_row.parentWidget());
    m_row.addWidget(button);
    m_buttons.emplace_back(button);
    // With the button as context, the connection ends when the button is destroyed.
    QObject::connect(button, &QPushButton::clicked, button,
                     [this, button] { m_page.buttonClickedOn(*button); });
    m_page.watchButton(*button);
    return *button;
}

DisplayButton& DisplayButtons::Item(std::int32_t index) const {
    // A destroyed button leaves a null pointer in its place: its number throws here, though Count
    // still includes it.
    if (index < 1 || index > Count() || !m_buttons[static_cast<std::size_t>(index - 1)])
        throw ComError(platform::com::kSubscriptOutOfRange, "DisplayButtons",
                       "no button " + std::to_string(index));
    return *m_buttons[static_cast<std::size_t>(index - 1)];
}

std::int32_t DisplayButtons::IndexOf(const DisplayButton& button) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] == &button)
            return static_cast<std::int32_t>(i + 1);
    return 0;
}

} // namespace ctrl
