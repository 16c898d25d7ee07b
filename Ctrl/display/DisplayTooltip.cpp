#include "Ctrl/display/DisplayTooltip.h"

#include "Ctrl/display/DisplayColors.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextList>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace ctrl {

namespace {

constexpr int kMaxWidth = 480; // pixels; longer lines wrap
constexpr int kTabTwips = 480;

int pixels(std::int32_t twips) {
    return platform::ui::Twips::toPixelsX(twips);
}

} // namespace

DisplayTooltip::DisplayTooltip(QWidget* page)
    : QFrame(page, Qt::ToolTip | Qt::FramelessWindowHint), m_browser(new QTextBrowser(this)) {
    setObjectName("tooltip");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::Base, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    colours.setColor(QPalette::Text, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_browser);
    m_browser->setFrameStyle(QFrame::NoFrame);
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setPalette(colours);
    m_browser->setTabStopDistance(pixels(kTabTwips));
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setLineWrapMode(QTextEdit::FixedPixelWidth);
    SetStart(0);
}

DisplayTooltip::~DisplayTooltip() {
    if (m_watching)
        qApp->removeEventFilter(this);
}

void DisplayTooltip::SetStart(std::int32_t position) {
    QTextDocument& document = *m_browser->document();
    if (position <= 0) {
        document.clear();
        m_charFormat = QTextCharFormat();
        m_charFormat.setFont(font());
        m_charFormat.setForeground(palette().color(QPalette::WindowText));
        m_listMarks = false;
        m_indent = 0;
        m_firstLineIndent = 0;
        m_alignment = 0;
        applyBlockFormat();
        return;
    }
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.setPosition(std::min(position, cursor.position()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void DisplayTooltip::SetFontName(std::string_view name) {
    m_charFormat.setFontFamilies(
        {QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))});
}

void DisplayTooltip::SetFontSize(double points) {
    if (points > 0)
        m_charFormat.setFontPointSize(points);
}

void DisplayTooltip::SetBold(bool bold) {
    m_charFormat.setFontWeight(bold ? QFont::Bold : QFont::Normal);
}

void DisplayTooltip::SetItalic(bool italic) {
    m_charFormat.setFontItalic(italic);
}

void DisplayTooltip::SetColor(std::int32_t color) {
    // A colour the host chose for a light ground keeps its hue on a dark one, made light enough
    // to stand out.
    m_charFormat.setForeground(platform::ui::Contrast::distinctOn(
        DisplayColors::toQColor(color, palette()), palette().color(QPalette::Base)));
}

void DisplayTooltip::SetListMarks(bool marks) {
    m_listMarks = marks;
    applyBlockFormat();
}

void DisplayTooltip::SetIndent(std::int32_t twips) {
    m_indent = twips;
    applyBlockFormat();
}

void DisplayTooltip::SetFirstLineIndent(std::int32_t twips) {
    m_firstLineIndent = twips;
    applyBlockFormat();
}

void DisplayTooltip::SetParagraphAlignment(std::int32_t alignment) {
    m_alignment = alignment;
    applyBlockFormat();
}

void DisplayTooltip::applyBlockFormat() {
    QTextCursor cursor(m_browser->document());
    cursor.movePosition(QTextCursor::End);
    QTextList* list = cursor.currentList();
    if (m_listMarks && !list) {
        // Join the list of the paragraph before, so that consecutive marked paragraphs are one
        // list.
        const QTextBlock previous = cursor.block().previous();
        if (previous.isValid() && previous.textList())
            previous.textList()->add(cursor.block());
        else
            cursor.createList(QTextListFormat::ListDisc);
    } else if (!m_listMarks && list) {
        list->remove(cursor.block());
    }
    // Read after the list step: the block's format tells which list it belongs to.
    QTextBlockFormat format = cursor.blockFormat();
    format.setIndent(0);
    format.setLeftMargin(pixels(m_indent));
    format.setTextIndent(pixels(m_firstLineIndent) - pixels(m_indent));
    format.setAlignment(m_alignment == 1   ? Qt::AlignRight
                        : m_alignment == 2 ? Qt::AlignHCenter
                                           : Qt::AlignLeft);
    cursor.setBlockFormat(format);
}

void DisplayTooltip::AddText(std::string_view text) {
    QTextCursor cursor(m_browser->document());
    cursor.movePosition(QTextCursor::End);
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QStringList lines = QString(all).remove('\r').split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            cursor.insertBlock();
            applyBlockFormat();
            cursor.movePosition(QTextCursor::End);
        }
        cursor.insertText(lines[i], m_charFormat);
    }
    fit();
}

std::string DisplayTooltip::Text() const {
    return m_browser->document()->toPlainText().toStdString();
}

void DisplayTooltip::fit() {
    QTextDocument& document = *m_browser->document();
    const int frame = 2 * (frameWidth() + 2) + 4; // the frame, the layout's margins, some air
    int textWidth = 0;
    if ((m_style & kAtPageTop) && parentWidget()) {
        textWidth = parentWidget()->width() - frame;
    } else {
        // Laid out as wide as allowed, the text tells how much of that it uses. A copy, as the
        // browser keeps its own document laid out at the width it was given last.
        const std::unique_ptr<QTextDocument> probe(document.clone());
        probe->setTextWidth(kMaxWidth - frame);
        textWidth = std::min(kMaxWidth - frame, static_cast<int>(probe->idealWidth()) + 1);
    }
    textWidth = std::max(textWidth, 16);
    m_browser->setLineWrapColumnOrWidth(textWidth);
    document.setTextWidth(textWidth);
    int height = static_cast<int>(document.size().height()) + frame;
    if (m_maxHeight > 0)
        height = std::min(height, m_maxHeight);
    resize(textWidth + frame, std::max(height, 16));
}

void DisplayTooltip::showFor(QWidget& anchor, QWidget& page, std::int32_t style) {
    m_style = style;
    m_maxHeight = (style & kPageHigh) ? page.height() : 0;
    if (m_maxHeight == 0)
        if (const QScreen* screen = page.screen())
            m_maxHeight = screen->availableGeometry().height() / 2;
    move((style & kAtPageTop) ? page.mapToGlobal(QPoint(0, 0))
                              : anchor.mapToGlobal(QPoint(0, anchor.height())));
    fit();
    show();
    raise();
    if ((style & kClosesOnInput) && !m_watching) {
        m_watching = true;
        // Later, so that the key or click that asked for the tooltip does not close it while
        // it still travels to the widgets above the one it was meant for.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_watching)
                    qApp->installEventFilter(this);
            },
            Qt::QueuedConnection);
    }
}

bool DisplayTooltip::eventFilter(QObject* watched, QEvent* event) {
    const bool input =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
    if (input && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (widget != this && !isAncestorOf(widget)))
            hide();
    }
    return false;
}

void DisplayTooltip::hideEvent(QHideEvent* event) {
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    QFrame::hideEvent(event);
}

} // namespace ctrl
