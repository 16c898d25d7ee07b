#include "Ctrl/display/TSYDisplayStack.h"

#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/RaiseEvent.h"
#include "Ctrl/display/TSYDisplayStackEvents.h"
#include "platform/com/CaseFold.h"
#include "platform/com/ClassRegistry.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ctrl {

namespace {

const char* const kControl = "display stack";

const platform::com::ClassRegistration kClass(std::string(TSYDisplayStack::ProgID),
                                              platform::com::factoryOf<TSYDisplayStack>());

// A caption as button text: "&" stands for itself, not for an access key.
QString literalCaption(const std::string& caption) {
    return QString::fromStdString(caption).replace('&', "&&");
}

} // namespace

TSYDisplayStack::TSYDisplayStack()
    : m_stack(new QStackedWidget(window())), m_title(new QWidget(window())),
      m_titleRow(new QHBoxLayout(m_title)) {
    auto* column = new QVBoxLayout(window());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title->setObjectName("title");
    m_titleRow->setContentsMargins(4, 2, 4, 2);
    m_stack->setObjectName("pages");
    column->addWidget(m_title);
    column->addWidget(m_stack, 1);
    m_title->hide();
}

TSYDisplayStack::~TSYDisplayStack() {
    for (const auto& page : m_pages)
        if (page)
            page->detach();
}

DisplayContainer* TSYDisplayStack::AddPage(std::string_view Key, std::string_view Caption,
                                           std::int32_t Kind) {
    if (FindPage(Key) != 0 || !window())
        return nullptr;
    auto* page = new DisplayContainer(Key, Caption, Kind, this, m_stack);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    m_pages.emplace_back(page);
    refreshTitle();
    return page;
}

DisplayContainer& TSYDisplayStack::Page(std::int32_t Index) const {
    if (Index < 1 || Index > PageCount() || !m_pages[static_cast<std::size_t>(Index - 1)])
        throw ComError(platform::com::kSubscriptOutOfRange, "TSYDisplayStack",
                       "no page " + std::to_string(Index));
    return *m_pages[static_cast<std::size_t>(Index - 1)];
}

std::int32_t TSYDisplayStack::FindPage(std::string_view Key) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] && platform::com::equalsIgnoringCase(m_pages[i]->Name(), Key))
            return static_cast<std::int32_t>(i + 1);
    return 0;
}

void TSYDisplayStack::Cut(std::int32_t Count) {
    if (Count < 0)
        throw ComError(platform::com::kInvalidProcedureCall, "TSYDisplayStack",
                       "cannot cut to " + std::to_string(Count) + " pages");
    closePages(Count, /*byUser=*/false);
}

void TSYDisplayStack::setSink(std::weak_ptr<TSYDisplayStackEvents> sink) {
    m_sink = std::move(sink);
}

void TSYDisplayStack::closePages(std::int32_t count, bool byUser) {
    const QPointer<DisplayContainer> formerTop = m_pages.empty() ? nullptr : m_pages.back();
    while (PageCount() > count) {
        const QPointer<DisplayContainer> page = m_pages.back();
        const std::int32_t number = PageCount();
        bool cancel = false;
        raiseEvent(m_sink, kControl, "PageClose",
                   [&](TSYDisplayStackEvents& sink) { sink.PageClose(number, cancel); });
        if (cancel && byUser)
            break;
        // The listener may have changed the stack meanwhile; the loop goes on from its top.
        if (m_pages.empty() || m_pages.back() != page)
            continue;
        m_pages.pop_back();
        if (page) {
            page->detach();
            m_stack->removeWidget(page);
            page->hide();
            page->deleteLater();
        }
    }
    if (!m_pages.empty() && m_pages.back())
        m_stack->setCurrentWidget(m_pages.back());
    refreshTitle();
    if (!m_pages.empty() && m_pages.back() && m_pages.back() != formerTop) {
        const std::int32_t top = PageCount();
        raiseEvent(m_sink, kControl, "PageActivate",
                   [&](TSYDisplayStackEvents& sink) { sink.PageActivate(top); });
    }
}

void TSYDisplayStack::refreshTitle() {
    if (!window())
        return;
    while (QLayoutItem* cell = m_titleRow->takeAt(0)) {
        if (QWidget* widget = cell->widget()) {
            widget->hide();
            widget->deleteLater(); // a link may be the sender of the click being handled
        }
        delete cell;
    }
    const DisplayContainer* top = m_pages.empty() ? nullptr : m_pages.back().data();
    if (!top || top->TitleStyle() == 0) {
        m_title->hide();
        return;
    }
    // A dialog page must be ended by its own buttons: the pages below it are out of reach.
    std::ptrdiff_t lastDialog = -1;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] && m_pages[i]->Kind() != 0)
            lastDialog = static_cast<std::ptrdiff_t>(i);
    for (std::size_t i = 0; i + 1 < m_pages.size(); ++i) {
        const QPointer<DisplayContainer> page = m_pages[i];
        auto* link = new QToolButton(m_title);
        link->setObjectName("titleLink");
        link->setAutoRaise(true);
        link->setText(page ? literalCaption(page->Caption()) : QString());
        link->setEnabled(static_cast<std::ptrdiff_t>(i) >= lastDialog);
        QObject::connect(link, &QToolButton::clicked, link, [this, page] {
            if (const std::int32_t number = page ? numberOf(*page) : 0)
                closePages(number, /*byUser=*/true);
        });
        m_titleRow->addWidget(link);
        auto* separator = new QLabel(">", m_title);
        m_titleRow->addWidget(separator);
    }
    auto* caption = new QLabel(m_title);
    caption->setObjectName("titleCaption");
    caption->setTextFormat(Qt::PlainText);
    caption->setText(QString::fromStdString(top->Caption()));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    m_titleRow->addWidget(caption);
    m_titleRow->addStretch(1);
    m_title->show();
}

std::int32_t TSYDisplayStack::numberOf(const DisplayContainer& page) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == &page)
            return static_cast<std::int32_t>(i + 1);
    return 0;
}

void TSYDisplayStack::actionClick(DisplayContainer& page, std::int32_t item) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "ActionClick",
                   [&](TSYDisplayStackEvents& sink) { sink.ActionClick(number, item); });
}

void TSYDisplayStack::itemLayout(DisplayContainer& page, std::int32_t item, bool action) {
    const std::int32_t number = numberOf(page);
    if (number == 0)
        return;
    if (action)
        raiseEvent(m_sink, kControl, "ActionLayout",
                   [&](TSYDisplayStackEvents& sink) { sink.ActionLayout(number, item); });
    else
        raiseEvent(m_sink, kControl, "ParameterLayout",
                   [&](TSYDisplayStackEvents& sink) { sink.ParameterLayout(number, item); });
}

void TSYDisplayStack::buttonClick(DisplayContainer& page, std::int32_t button) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "ButtonClick",
                   [&](TSYDisplayStackEvents& sink) { sink.ButtonClick(number, button); });
}

void TSYDisplayStack::itemGotFocus(DisplayContainer& page, std::int32_t& item) {
    std::int32_t number = numberOf(page);
    if (number != 0)
        raiseEvent(m_sink, kControl, "ItemGotFocus",
                   [&](TSYDisplayStackEvents& sink) { sink.ItemGotFocus(number, item); });
}

void TSYDisplayStack::itemKeyUp(DisplayContainer& page, std::int32_t& item, std::int32_t key,
                                std::int32_t shift) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "ItemKeyUp",
                   [&](TSYDisplayStackEvents& sink) { sink.ItemKeyUp(number, item, key, shift); });
}

void TSYDisplayStack::itemLostFocus(DisplayContainer& page, std::int32_t item) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "ItemLostFocus",
                   [&](TSYDisplayStackEvents& sink) { sink.ItemLostFocus(number, item); });
}

void TSYDisplayStack::itemMenuClick(DisplayContainer& page, std::int32_t item, std::int32_t entry) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "ItemMenuClick",
                   [&](TSYDisplayStackEvents& sink) { sink.ItemMenuClick(number, item, entry); });
}

void TSYDisplayStack::keyDown(DisplayContainer& page, std::int16_t& key, std::int16_t& shift) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "KeyDown",
                   [&](TSYDisplayStackEvents& sink) { sink.KeyDown(number, key, shift); });
}

void TSYDisplayStack::parameterChange(DisplayContainer& page, std::int32_t item) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "ParameterChange",
                   [&](TSYDisplayStackEvents& sink) { sink.ParameterChange(number, item); });
}

void TSYDisplayStack::parameterClick(DisplayContainer& page, std::int32_t item) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "ParameterClick",
                   [&](TSYDisplayStackEvents& sink) { sink.ParameterClick(number, item); });
}

void TSYDisplayStack::parameterIcon2Click(DisplayContainer& page, std::int32_t item) {
    if (const std::int32_t number = numberOf(page))
        raiseEvent(m_sink, kControl, "ParameterIcon2Click",
                   [&](TSYDisplayStackEvents& sink) { sink.ParameterIcon2Click(number, item); });
}

void TSYDisplayStack::parameterStatusChange(DisplayContainer& /*page*/, std::int32_t /*item*/) {
    // The stack tells a changed entry through ParameterChange alone.
}

void TSYDisplayStack::pageChanged(DisplayContainer& page) {
    if (numberOf(page) != 0)
        refreshTitle();
}

} // namespace ctrl
