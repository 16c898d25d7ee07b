#pragma once

#include "Ctrl/display/DisplayItem.h"

#include <QPixmap>

class QLabel;
class QPushButton;

namespace ctrl {

/// An action item: an icon and a caption the user clicks (or presses Space on) to open a
/// sub-menu (kind 0), run a method (kind 1) or open an edit display (kind 2). A click while the
/// host still handles the item's previous one is ignored.
class DisplayTextItem final : public DisplayItem {
public:
    DisplayTextItem(DisplayContainer& page, std::string_view key, std::int32_t kind,
                    QWidget* parent);

    std::string Caption() const override;
    /// The caption; "&" marks the access key.
    void SetCaption(std::string_view caption) override;
    /// Replaces the kind's icon; the icon's place grows to the picture's device-independent
    /// size when that is larger than the kind's icon, so that a big picture shows whole.
    void SetIcon(const QPixmap& icon);

    bool isAction() const override { return true; }

    /// Whether the caption breaks into lines at spaces to fit the item's width, as a message's
    /// text does; off (one line) for menu entries. Caption() stays the caption as it was set.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    /// The width the caption takes on one line, plus what the item needs beside it.
    int unwrappedWidth() const;

protected:
    QWidget* focusTarget() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clicked();
    /// Shows the caption, broken into lines when it wraps.
    void showCaption();

    QLabel* m_icon;
    QPushButton* m_button;
    QString m_caption;
    bool m_wordWrap = false;
};

} // namespace ctrl
