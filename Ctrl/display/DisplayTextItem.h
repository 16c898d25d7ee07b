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

protected:
    QWidget* focusTarget() const override;

private:
    void clicked();

    QLabel* m_icon;
    QPushButton* m_button;
};

} // namespace ctrl
