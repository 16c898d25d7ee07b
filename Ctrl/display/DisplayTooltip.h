#pragma once

#include <QFrame>
#include <QTextCharFormat>

#include <cstdint>
#include <string>
#include <string_view>

class QTextBrowser;

namespace ctrl {

/// The formatted tooltip window of a page: text appended in pieces, each piece taking the
/// formatting set before it. Character settings (font name and size, bold, italic, colour)
/// apply to the pieces appended after them; paragraph settings (list marks, indent, first-line
/// indent, alignment) to the paragraph being appended to and the ones after it. A line break is
/// "\r\n" or "\n". Text is always plain: markup in it is shown as written. Owned by its page.
class DisplayTooltip final : public QFrame {
public:
    /// Bits of the style of DisplayContainer::DisplayToolTip.
    static constexpr std::int32_t kClosesOnInput = 0x1; ///< goes at the next key or click
    static constexpr std::int32_t kAtPageTop = 0x2;     ///< at the page's top left, page wide
    static constexpr std::int32_t kPageHigh = 0x8;      ///< at most as high as the page

    explicit DisplayTooltip(QWidget* page);
    ~DisplayTooltip() override;

    /// Drops the text from character `position` on; the next pieces continue there. 0 starts an
    /// empty tooltip with the default formatting.
    void SetStart(std::int32_t position);
    void SetFontName(std::string_view name);
    void SetFontSize(double points);
    void SetBold(bool bold);
    void SetItalic(bool italic);
    /// 0x00BBGGRR or a system colour (DisplayColors).
    void SetColor(std::int32_t color);
    /// Paragraphs with a bullet in front.
    void SetListMarks(bool marks);
    /// Indent of the paragraph's lines from the left edge, in twips.
    void SetIndent(std::int32_t twips);
    /// Indent of the paragraph's first line from the left edge, in twips.
    void SetFirstLineIndent(std::int32_t twips);
    /// 0 left, 1 right, 2 centred.
    void SetParagraphAlignment(std::int32_t alignment);
    /// Appends `text` with the current formatting and fits the window to the text.
    void AddText(std::string_view text);

    /// The text as appended, paragraphs separated by "\n".
    std::string Text() const;
    /// The formatted text.
    QTextBrowser& browser() const { return *m_browser; }

    /// Shows the window for `anchor` (an item, or the page itself) in `style`.
    void showFor(QWidget& anchor, QWidget& page, std::int32_t style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyBlockFormat();
    void fit();

    QTextBrowser* m_browser;
    QTextCharFormat m_charFormat;
    bool m_listMarks = false;
    std::int32_t m_indent = 0;
    std::int32_t m_firstLineIndent = 0;
    std::int32_t m_alignment = 0;
    std::int32_t m_style = 0;
    int m_maxHeight = 0;
    bool m_watching = false;
};

} // namespace ctrl
