#include "Ctrl/display/DisplayItem.h"

#include "Ctrl/display/DisplayContainer.h"
#include "platform/ui/EventFilter.h"
#include "platform/ui/WindowHandles.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace ctrl {

DisplayItem::DisplayItem(DisplayContainer& page, std::string_view key, std::int32_t kind,
                         QWidget* parent)
    : QWidget(parent), m_page(page), m_kind(kind) {
    setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

DisplayItem::~DisplayItem() {
    // The item's children go with the widget base, after this: a focused editor or button then
    // loses its focus, and that must not reach an item that is half gone.
    *m_alive = false;
}

std::string DisplayItem::Name() const {
    return objectName().toStdString();
}

void DisplayItem::SetVisible(bool visible) {
    m_visible = visible;
    setVisible(visible);
}

void DisplayItem::SetFocus() {
    if (QWidget* target = focusTarget())
        target->setFocus(Qt::OtherFocusReason);
}

void DisplayItem::AddMenuItem(std::string_view text) {
    m_menuItems.emplace_back(text);
}

std::int32_t DisplayItem::hWnd() {
    return platform::ui::WindowHandles::of(*this);
}

void DisplayItem::watch(QWidget& widget, bool reportPress) {
    platform::ui::EventFilter::install(
        widget, [this, alive = m_alive, reportPress](QObject& watched, QEvent& event) {
            return *alive && inputEvent(watched, event, reportPress);
        });
}

bool DisplayItem::inputEvent(QObject& /*watched*/, QEvent& event, bool reportPress) {
    switch (event.type()) {
    case QEvent::KeyPress:
        return m_page.keyPressed(static_cast<QKeyEvent&>(event), this);
    case QEvent::KeyRelease:
        m_page.keyReleasedIn(*this, static_cast<QKeyEvent&>(event));
        return false;
    case QEvent::ContextMenu:
        if (m_menuItems.empty())
            return false;
        showMenu(static_cast<QContextMenuEvent&>(event).globalPos());
        return true;
    case QEvent::MouseButtonPress:
        if (reportPress)
            m_page.pressedIn(*this);
        return false;
    default:
        return false;
    }
}

void DisplayItem::showMenu(const QPoint& globalPosition) {
    // Not exec(): the menu must not open a loop of its own inside an event of the item.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (std::size_t i = 0; i < m_menuItems.size(); ++i) {
        QAction* action = menu->addAction(QString::fromStdString(m_menuItems[i]));
        const auto entry = static_cast<std::int32_t>(i + 1);
        QObject::connect(action, &QAction::triggered, this,
                         [this, entry] { m_page.menuChosenIn(*this, entry); });
    }
    menu->popup(globalPosition);
}

} // namespace ctrl
