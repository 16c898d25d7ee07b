#include "Ctrl/container/TabStrip.h"

#include "Ctrl/PlatformNames.h"
#include "platform/com/CaseFold.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <utility>

namespace ctrl {

namespace {

using platform::ui::Twips;
using platform::ui::TwipsRect;

/// The frame around the client area, in pixels on each side.
constexpr int kFramePixels = 2;

// Each tab keeps its key and its tag as its data.
enum DataSlot { kKeySlot = 0, kTagSlot = 1 };

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)) {
    setObjectName("tabSelection");
    m_bar->setObjectName("tabSelectionTabs");
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    // The row keeps its height with no tab in it, so that the client area does not jump when the
    // first tab comes.
    m_bar->addTab(QStringLiteral("X"));
    m_rowHeight = m_bar->sizeHint().height();
    m_bar->removeTab(0);
    m_bar->setGeometry(0, 0, width(), m_rowHeight);
    QObject::connect(m_bar, &QTabBar::currentChanged, this, [this](int) {
        if (m_onClick)
            m_onClick();
    });
}

int TabStrip::count() const {
    return m_bar->count();
}

int TabStrip::indexOf(const std::string& key) const {
    for (int i = 0; i < m_bar->count(); ++i) {
        const std::string tabKey = m_bar->tabData(i).toStringList().value(kKeySlot).toStdString();
        if (platform::com::equalsIgnoringCase(tabKey, key))
            return i;
    }
    return -1;
}

int TabStrip::require(const std::string& key) const {
    const int index = indexOf(key);
    if (index < 0)
        throw ComError(platform::com::kInvalidProcedureCall, "TabStrip",
                       "no tab has the key '" + key + "'");
    return index;
}

bool TabStrip::contains(const std::string& key) const {
    return indexOf(key) >= 0;
}

void TabStrip::Add(const std::string& key) {
    if (contains(key))
        throw ComError(platform::com::kDuplicateKey, "TabStrip",
                       "a tab has the key '" + key + "' already");
    const QSignalBlocker quiet(m_bar);
    const int index = m_bar->addTab(QString());
    m_bar->setTabData(index, QStringList{qText(key), QString()});
}

void TabStrip::Remove(const std::string& key) {
    const int index = require(key);
    const QSignalBlocker quiet(m_bar);
    m_bar->removeTab(index);
}

void TabStrip::Clear() {
    const QSignalBlocker quiet(m_bar);
    while (m_bar->count() > 0)
        m_bar->removeTab(0);
}

std::string TabStrip::Key(int index) const {
    if (index < 0 || index >= m_bar->count())
        throw ComError(platform::com::kSubscriptOutOfRange, "TabStrip",
                       "no tab at position " + std::to_string(index));
    return m_bar->tabData(index).toStringList().value(kKeySlot).toStdString();
}

std::string TabStrip::Tag(const std::string& key) const {
    return m_bar->tabData(require(key)).toStringList().value(kTagSlot).toStdString();
}

void TabStrip::SetTag(const std::string& key, const std::string& tag) {
    const int index = require(key);
    QStringList data = m_bar->tabData(index).toStringList();
    data[kTagSlot] = qText(tag);
    m_bar->setTabData(index, data);
}

std::string TabStrip::Caption(const std::string& key) const {
    return m_bar->tabText(require(key)).toStdString();
}

void TabStrip::SetCaption(const std::string& key, const std::string& caption) {
    m_bar->setTabText(require(key), qText(caption));
}

std::optional<std::string> TabStrip::SelectedKey() const {
    if (m_bar->currentIndex() < 0)
        return std::nullopt;
    return Key(m_bar->currentIndex());
}

void TabStrip::Select(const std::string& key) {
    m_bar->setCurrentIndex(require(key));
}

TwipsRect TabStrip::ClientArea() const {
    const TwipsRect strip = platform::ui::placementInTwips(*this);
    const double sideX = Twips::fromPixelsX(kFramePixels);
    const double sideY = Twips::fromPixelsY(kFramePixels);
    const double row = Twips::fromPixelsY(m_rowHeight);
    return {strip.left + sideX, strip.top + row + sideY, strip.width - 2 * sideX,
            strip.height - row - 2 * sideY};
}

void TabStrip::setClickHandler(std::function<void()> handler) {
    m_onClick = std::move(handler);
}

void TabStrip::resizeEvent(QResizeEvent* /*event*/) {
    m_bar->setGeometry(0, 0, width(), m_rowHeight);
}

void TabStrip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, m_rowHeight, width(), height() - m_rowHeight);
    frame.lineWidth = kFramePixels;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

} // namespace ctrl
