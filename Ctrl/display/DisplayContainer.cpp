#include "Ctrl/display/DisplayContainer.h"

#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainerEvents.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTooltip.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/display/KeyCodes.h"
#include "platform/com/ScopeExit.h"
#include "platform/ui/EventFilter.h"
#include "platform/ui/WindowHandles.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace ctrl {

namespace {

constexpr double kCentimetresPerInch = 2.54;

} // namespace

DisplayContainer::DisplayContainer(std::string_view key, std::string_view caption,
                                   std::int32_t kind, DisplayContainerEvents* owner,
                                   QWidget* parent)
    : QWidget(parent), m_caption(caption), m_kind(kind), m_owner(owner),
      m_scroll(new QScrollArea(this)), m_area(new QWidget), m_grid(new QGridLayout(m_area)) {
    setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName("items");
    m_scroll->setFrameStyle(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_area);
    m_grid->setContentsMargins(4, 4, 4, 4);
    m_grid->setVerticalSpacing(2);
    column->addWidget(m_scroll, 1);
    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName("buttons");
    m_buttonRow = new QHBoxLayout(m_buttonBar);
    m_buttonRow->setContentsMargins(4, 2, 4, 4);
    m_buttonRow->addStretch(1);
    column->addWidget(m_buttonBar);
    m_items = std::make_unique<DisplayItems>(*this, *m_area);
    m_buttons = std::make_unique<DisplayButtons>(*this, *m_buttonRow);
    m_buttonBar->hide();
    m_focusWatch =
        QObject::connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget* previous, QWidget* now) { focusChanged(previous, now); });
    // The rows the user can see are made once the grid has placed them, and again whenever
    // scrolling, a new layout or a larger window brings others into view.
    const auto buildOn = [this](std::vector<QEvent::Type> types) {
        return [this, types = std::move(types)](QObject&, QEvent& event) {
            if (std::find(types.begin(), types.end(), event.type()) != types.end())
                buildShownRows();
            return false;
        };
    };
    platform::ui::EventFilter::install(
        *m_area, buildOn({QEvent::LayoutRequest, QEvent::Move, QEvent::Resize, QEvent::Show}));
    platform::ui::EventFilter::install(*m_scroll->viewport(),
                                       buildOn({QEvent::Resize, QEvent::Show}));
}

DisplayContainer::~DisplayContainer() {
    // The items go with the widget base, after the members: focus moving away from them then
    // must not reach a page that is half gone.
    QObject::disconnect(m_focusWatch);
    m_owner = nullptr;
}

std::string DisplayContainer::Name() const {
    return objectName().toStdString();
}

void DisplayContainer::SetCaption(std::string_view caption) {
    m_caption = caption;
    if (m_owner)
        m_owner->pageChanged(*this);
}

void DisplayContainer::SetVisible(bool visible) {
    m_visible = visible;
    m_scroll->setVisible(visible);
    showButtonBar();
}

void DisplayContainer::showButtonBar() {
    // A row without a button to show would be an empty band under the items.
    bool anyButton = false;
    for (std::int32_t i = 1; i <= m_buttons->Count() && !anyButton; ++i)
        ignoreErrors([&] { anyButton = !m_buttons->Item(i).isHidden(); });
    m_buttonBar->setVisible(m_visible && anyButton);
}

void DisplayContainer::SetTitleStyle(std::int32_t style) {
    m_titleStyle = style;
    if (m_owner)
        m_owner->pageChanged(*this);
}

void DisplayContainer::Layout(bool fitWidth, std::int32_t columns, bool scroll, double labelWidth) {
    m_fitWidth = fitWidth;
    m_columns = std::max(columns, 1);
    m_scrolls = scroll;
    m_labelWidth = std::max(labelWidth, 0.0);
    m_scroll->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    arrange();
    reportNewItems();
}

void DisplayContainer::ReLayout(std::int32_t /*flags*/) {
    scheduleArrange(/*report=*/true);
}

void DisplayContainer::itemsChanged() {
    scheduleArrange(/*report=*/false);
}

void DisplayContainer::scheduleArrange(bool report) {
    m_reportPending = m_reportPending || report;
    if (m_arrangePending)
        return;
    m_arrangePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_arrangePending)
                return;
            const bool report = m_reportPending;
            arrange();
            if (report)
                reportNewItems();
        },
        Qt::QueuedConnection);
}

void DisplayContainer::arrange() {
    m_arrangePending = false;
    m_reportPending = false;
    while (QLayoutItem* cell = m_grid->takeAt(0))
        delete cell; // the widgets stay; only their cells go
    const std::vector<DisplayItem*> items = m_items->items();
    int labelWidth = -1;
    int unitWidth = 0;
    if (m_labelWidth > 0)
        labelWidth = static_cast<int>(m_labelWidth / kCentimetresPerInch * logicalDpiX() + 0.5);
    for (DisplayItem* item : items)
        if (auto* part = dynamic_cast<DisplayItemPart*>(item); part && part->Visible()) {
            if (m_labelWidth <= 0)
                labelWidth = std::max(labelWidth, part->ValueItem().labelWidthHint());
            unitWidth = std::max(unitWidth, part->ValueItem().unitWidthHint());
        }
    // Each item shown on its own would lay out the whole grid again (Qt activates the parent's
    // layout at every show): with the grid held back, the new items are shown first and the
    // grid is laid out once, so that a long page costs as much per item as a short one.
    m_grid->setEnabled(false);
    int placed = 0;
    DisplayItemPart* sample = nullptr;
    for (DisplayItem* item : items) {
        auto* part = dynamic_cast<DisplayItemPart*>(item);
        if (part)
            part->ValueItem().setColumnWidths(labelWidth, unitWidth);
        if (!item->Visible())
            continue;
        if (part && (!sample || (!sample->built() && part->built())))
            sample = part;
        m_grid->addWidget(item, placed / m_columns, placed % m_columns);
        if (item->isHidden() && !item->testAttribute(Qt::WA_WState_ExplicitShowHide))
            item->setVisible(true);
        ++placed;
    }
    // Rows not made yet stand in with the size of a made one, so that the grid places them
    // where they will be; a row made later that needs another size is placed anew.
    if (sample) {
        sample->build();
        m_unbuiltRowHint = sample->sizeHint();
    }
    const int rows = (placed + m_columns - 1) / m_columns;
    for (int row = 0; row <= rows; ++row)
        m_grid->setRowStretch(row, row == rows ? 1 : 0);
    m_grid->setEnabled(true);
    m_grid->invalidate();
    m_area->setMaximumWidth(m_fitWidth ? QWIDGETSIZE_MAX : m_area->sizeHint().width());
}

void DisplayContainer::buildShownRows() {
    // Laying the rows out may resize the area, which asks again: the loop below answers that.
    if (!m_area->isVisible() || m_arrangePending || m_buildingRows)
        return;
    m_buildingRows = true;
    const platform::com::ScopeExit done([this] { m_buildingRows = false; });
    // Rows made at another size than they stood in with move the others: the grid places them
    // at once, and the rows that come into view then are made in the same turn.
    for (;;) {
        // Where the grid has not placed its rows yet, it does so now: rows not placed would
        // all seem to be at the top. Until the scroll area has made room for all of them, the
        // grid squeezes them into the window and they would all seem to be in view.
        m_grid->activate();
        if (m_area->height() < m_area->minimumSizeHint().height())
            return;
        const QRect shown(-m_area->pos(), m_scroll->viewport()->size());
        // A screen above and below is made too: a line's scroll or the next item's focus then
        // finds its row made.
        const QRect wanted = shown.adjusted(0, -shown.height(), 0, shown.height());
        std::vector<DisplayItemPart*> due;
        for (DisplayItem* item : m_items->items())
            if (auto* part = dynamic_cast<DisplayItemPart*>(item);
                part && !part->built() && !part->isHidden() && m_grid->indexOf(part) >= 0 &&
                part->geometry().intersects(wanted))
                due.push_back(part);
        if (due.empty())
            return;
        // Qt lays out every layout above a widget it shows: the grid waits until all are made.
        m_grid->setEnabled(false);
        for (DisplayItemPart* part : due)
            part->build();
        m_grid->setEnabled(true);
    }
}

void DisplayContainer::reportNewItems() {
    std::vector<QPointer<DisplayItem>> fresh;
    for (DisplayItem* item : m_items->items())
        if (!item->laidOut())
            fresh.emplace_back(item);
    for (const QPointer<DisplayItem>& item : fresh) {
        // A listener may change the items meanwhile: each is looked up when its turn comes.
        if (!item || item->laidOut())
            continue;
        item->setLaidOut();
        const std::int32_t index = indexOf(item.data());
        if (index != 0 && m_owner)
            m_owner->itemLayout(*this, index, item->isAction());
    }
}

void DisplayContainer::SetItemFocus(std::int32_t index) {
    m_items->Item(index).SetFocus();
}

std::int32_t DisplayContainer::GetActiveItem(bool focusedOnly) const {
    if (!focusedOnly)
        return ActiveItem();
    if (m_keyItem)
        return indexOf(m_keyItem.data());
    return indexOf(itemOf(QApplication::focusWidget()));
}

std::int32_t DisplayContainer::ActiveItem() const {
    return indexOf(m_activeItem.data());
}

DisplayTooltip& DisplayContainer::DisplayToolTip(std::int32_t item, std::int32_t style) {
    QWidget* anchor = item == 0 ? static_cast<QWidget*>(this) : &m_items->Item(item);
    if (!m_tooltip)
        m_tooltip = new DisplayTooltip(this);
    m_tooltip->SetStart(0);
    m_tooltip->showFor(*anchor, *this, style);
    return *m_tooltip;
}

std::int32_t DisplayContainer::hWnd() {
    return platform::ui::WindowHandles::of(*this);
}

DisplayItem* DisplayContainer::itemOf(QWidget* widget) const {
    for (QWidget* each = widget; each && each != this; each = each->parentWidget())
        if (auto* item = dynamic_cast<DisplayItem*>(each))
            return &item->Parent() == this ? item : nullptr;
    return nullptr;
}

std::int32_t DisplayContainer::indexOf(const DisplayItem* item) const {
    return item ? m_items->IndexOf(*item) : 0;
}

void DisplayContainer::focusChanged(QWidget* previous, QWidget* now) {
    const QPointer<DisplayItem> left = itemOf(previous);
    const QPointer<DisplayItem> entered = itemOf(now);
    if (left == entered)
        return;
    if (entered)
        m_activeItem = entered;
    if (left && m_owner)
        if (const std::int32_t index = indexOf(left.data()))
            m_owner->itemLostFocus(*this, index);
    if (!entered || !m_owner)
        return;
    const std::int32_t index = indexOf(entered.data());
    if (index == 0)
        return;
    std::int32_t chosen = index;
    m_owner->itemGotFocus(*this, chosen);
    // The listener may name another item to work on: it gets the focus.
    if (chosen != index && chosen >= 1 && chosen <= m_items->Count())
        m_items->Item(chosen).SetFocus();
}

bool DisplayContainer::keyPressed(QKeyEvent& event, DisplayItem* item) {
    std::int16_t key = KeyCodes::keyCode(event);
    std::int16_t shift = KeyCodes::shiftState(event);
    if (key == 0 || !m_owner)
        return false;
    m_keysDown.insert(event.key());
    const QPointer<DisplayItem> outer = std::exchange(m_keyItem, item);
    const platform::com::ScopeExit handled([&] { m_keyItem = outer; });
    m_owner->keyDown(*this, key, shift);
    return key == 0;
}

void DisplayContainer::keyReleasedIn(DisplayItem& item, QKeyEvent& event) {
    const std::int16_t key = KeyCodes::keyCode(event);
    std::int32_t index = indexOf(&item);
    if (key == 0 || index == 0 || !m_owner)
        return;
    const bool wentDownHere =
        event.isAutoRepeat() ? m_keysDown.contains(event.key()) : m_keysDown.erase(event.key()) > 0;
    if (!wentDownHere)
        return;
    m_owner->itemKeyUp(*this, index, key, KeyCodes::shiftState(event));
}

void DisplayContainer::pressedIn(DisplayItem& item) {
    if (const std::int32_t index = indexOf(&item); index != 0 && m_owner)
        m_owner->parameterClick(*this, index);
}

void DisplayContainer::menuChosenIn(DisplayItem& item, std::int32_t entry) {
    if (const std::int32_t index = indexOf(&item); index != 0 && m_owner)
        m_owner->itemMenuClick(*this, index, entry);
}

void DisplayContainer::actionClickedIn(DisplayItem& item) {
    if (const std::int32_t index = indexOf(&item); index != 0 && m_owner)
        m_owner->actionClick(*this, index);
}

void DisplayContainer::icon2ClickedIn(DisplayItem& item) {
    if (const std::int32_t index = indexOf(&item); index != 0 && m_owner)
        m_owner->parameterIcon2Click(*this, index);
}

void DisplayContainer::parameterEditedIn(DisplayItem& item, bool statusChanged) {
    const QPointer<DisplayItem> guard(&item);
    if (const std::int32_t index = indexOf(&item); index != 0 && m_owner)
        m_owner->parameterChange(*this, index);
    if (statusChanged && guard)
        statusChangedIn(item);
}

void DisplayContainer::statusChangedIn(DisplayItem& item) {
    if (const std::int32_t index = indexOf(&item); index != 0 && m_owner)
        m_owner->parameterStatusChange(*this, index);
}

void DisplayContainer::buttonClickedOn(DisplayButton& button) {
    if (const std::int32_t index = m_buttons->IndexOf(button); index != 0 && m_owner)
        m_owner->buttonClick(*this, index);
}

void DisplayContainer::watchKeys(QWidget& widget) {
    platform::ui::EventFilter::install(widget, [this](QObject&, QEvent& event) {
        return event.type() == QEvent::KeyPress && keyPressed(static_cast<QKeyEvent&>(event));
    });
}

void DisplayContainer::watchButton(QWidget& button) {
    watchKeys(button);
    platform::ui::EventFilter::install(button, [this](QObject&, QEvent& event) {
        if (event.type() == QEvent::ShowToParent || event.type() == QEvent::HideToParent)
            showButtonBar();
        return false;
    });
}

} // namespace ctrl
