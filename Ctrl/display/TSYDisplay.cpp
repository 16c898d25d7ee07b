#include "Ctrl/display/TSYDisplay.h"

#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/RaiseEvent.h"
#include "Ctrl/display/TSYDisplayEvents.h"
#include "platform/com/ClassRegistry.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace ctrl {

namespace {

const char* const kControl = "display";

const platform::com::ClassRegistration kClass(std::string(TSYDisplay::ProgID),
                                              platform::com::factoryOf<TSYDisplay>());

} // namespace

TSYDisplay::TSYDisplay() : m_title(new QLabel(window())) {
    auto* column = new QVBoxLayout(window());
    column->setContentsMargins(0, 0, 0, 0);
    m_title->setObjectName("title");
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setContentsMargins(4, 2, 4, 2);
    m_title->hide();
    m_page = new DisplayContainer("page", "", 0, this, window());
    column->addWidget(m_title);
    column->addWidget(m_page, 1);
}

TSYDisplay::~TSYDisplay() {
    if (m_page)
        m_page->detach();
}

DisplayContainer& TSYDisplay::Page() const {
    if (!m_page)
        throw ComError(E_UNEXPECTED, "TSYDisplay", "the display's window is gone");
    return *m_page;
}

void TSYDisplay::setSink(std::weak_ptr<TSYDisplayEvents> sink) {
    m_sink = std::move(sink);
}

void TSYDisplay::actionClick(DisplayContainer& /*page*/, std::int32_t item) {
    raiseEvent(m_sink, kControl, "ActionClick",
               [&](TSYDisplayEvents& sink) { sink.ActionClick(item); });
}

void TSYDisplay::buttonClick(DisplayContainer& /*page*/, std::int32_t button) {
    raiseEvent(m_sink, kControl, "ButtonClick",
               [&](TSYDisplayEvents& sink) { sink.ButtonClick(button); });
}

void TSYDisplay::keyDown(DisplayContainer& /*page*/, std::int16_t& key, std::int16_t& shift) {
    raiseEvent(m_sink, kControl, "KeyDown",
               [&](TSYDisplayEvents& sink) { sink.KeyDown(key, shift); });
}

void TSYDisplay::parameterChange(DisplayContainer& /*page*/, std::int32_t item) {
    raiseEvent(m_sink, kControl, "ParameterChange",
               [&](TSYDisplayEvents& sink) { sink.ParameterChange(item); });
}

void TSYDisplay::parameterStatusChange(DisplayContainer& /*page*/, std::int32_t item) {
    raiseEvent(m_sink, kControl, "ParameterStatusChange",
               [&](TSYDisplayEvents& sink) { sink.ParameterStatusChange(item); });
}

void TSYDisplay::pageChanged(DisplayContainer& page) {
    m_title->setText(QString::fromStdString(page.Caption()));
    m_title->setVisible(!page.Caption().empty());
}

} // namespace ctrl
