#include "Ctrl/display/DisplayTextItem.h"

#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayPictures.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

namespace ctrl {

namespace {

/// Left and right padding of the caption inside its button, as its style sheet sets them.
constexpr int kCaptionPadding = 2 * 4 + 2;

/// The width the caption's text has inside `button`.
int captionWidth(const QPushButton& button) {
    return button.width() - kCaptionPadding;
}

/// `text` broken into lines no wider than `room` at spaces; a word wider than the room on its
/// own is broken where it reaches the edge. Line breaks in the text are kept.
QString wrapped(const QString& text, const QFontMetrics& metrics, int room) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(joined) <= room || (line.isEmpty() && word.isEmpty())) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            line = word;
            // A word that fills a line alone is cut where it reaches the edge.
            while (line.size() > 1 && metrics.horizontalAdvance(line) > room) {
                qsizetype fits = line.size() - 1;
                while (fits > 1 && metrics.horizontalAdvance(line.left(fits)) > room)
                    --fits;
                lines << line.left(fits);
                line = line.mid(fits);
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

DisplayTextItem::DisplayTextItem(DisplayContainer& page, std::string_view key, std::int32_t kind,
                                 QWidget* parent)
    : DisplayItem(page, key, kind, parent), m_icon(new QLabel(this)),
      m_button(new QPushButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_icon->setObjectName("icon");
    m_icon->setPixmap(DisplayPictures::actionIcon(kind).pixmap(
        QSize(DisplayPictures::kSize, DisplayPictures::kSize), devicePixelRatioF()));
    m_icon->setFixedSize(DisplayPictures::kSize, DisplayPictures::kSize);
    m_button->setObjectName("caption");
    m_button->setFlat(true);
    m_button->setAutoDefault(false);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setStyleSheet("QPushButton { text-align: left; padding: 2px 4px; }");
    row->addWidget(m_icon);
    row->addWidget(m_button, 1);
    QObject::connect(m_button, &QPushButton::clicked, this, [this] { clicked(); });
    watch(*m_button, /*reportPress=*/false);
}

std::string DisplayTextItem::Caption() const {
    return m_caption.toStdString();
}

void DisplayTextItem::SetCaption(std::string_view caption) {
    m_caption = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    showCaption();
}

void DisplayTextItem::SetWordWrap(bool wrap) {
    m_wordWrap = wrap;
    // A wrapping caption takes the width the row gives it; its one-line width must not widen
    // the row, which would wrap nothing and scroll the page sideways instead.
    m_button->setSizePolicy(wrap ? QSizePolicy::Ignored : QSizePolicy::Expanding,
                            QSizePolicy::Preferred);
    showCaption();
}

int DisplayTextItem::unwrappedWidth() const {
    const QFontMetrics metrics = m_button->fontMetrics();
    int widest = 0;
    for (const QString& line : m_caption.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + (width() - captionWidth(*m_button));
}

void DisplayTextItem::resizeEvent(QResizeEvent* event) {
    DisplayItem::resizeEvent(event);
    if (m_wordWrap)
        showCaption();
}

void DisplayTextItem::showCaption() {
    if (!m_wordWrap) {
        m_button->setText(m_caption);
        return;
    }
    // The row's layout has placed the button before the item hears of its new size.
    const QString text =
        wrapped(m_caption, m_button->fontMetrics(), std::max(captionWidth(*m_button), 1));
    if (text != m_button->text()) {
        m_button->setText(text);
        updateGeometry();
    }
}

void DisplayTextItem::SetIcon(const QPixmap& icon) {
    m_icon->setPixmap(icon);
    // A picture larger than the kind's icon (a message's, say) gets the room it needs, measured
    // in the widget's own pixels: at a device pixel ratio of 2 the pixmap has twice as many.
    const QSize side = icon.deviceIndependentSize().toSize().expandedTo(
        QSize(DisplayPictures::kSize, DisplayPictures::kSize));
    m_icon->setFixedSize(side);
}

QWidget* DisplayTextItem::focusTarget() const {
    return m_button;
}

void DisplayTextItem::clicked() {
    if (ActionState() & kActionRunning)
        return; // a nested loop of the running action must not start it a second time
    SetActionState(ActionState() | kActionRunning);
    Parent().actionClickedIn(*this);
    SetActionState(ActionState() & ~kActionRunning);
}

} // namespace ctrl
