#pragma once

#include "Ctrl/display/DisplayItem.h"

#include <QPointer>

class QToolButton;

namespace ctrl {

class DisplayValueItem;

/// A parameter item: the value control (label, editor, unit) and a status icon that tells the
/// item's state and opens its information when clicked. Its widgets are made when its page
/// first shows it (build()), or when it takes the focus; until then the row stands in with the
/// size of a made one and keeps what it would show.
///
/// `ParamState` bits: 0x1 read only, 0x2 dynamic, 0x4 changed by the user, 0x8 has to be
/// edited, 0x20 range check failed, 0x40 error, 0x80 to be written, 0x100 initial value, 0x200
/// dynamic in an offline view; they choose the icon and the value's colour, and 0x1 makes the
/// value read only. Bit 0x10 is the item's own: it is set while the user's entry fails the input
/// check, whatever the host writes. Bit 0x20 tells that the value the host wrote failed its
/// check; a change by the user replaces that value, so it clears 0x20 and the entry's own check
/// decides. Every bit from 0x400 up is kept as written.
class DisplayItemPart final : public DisplayItem {
public:
    // ParamState bits, as above.
    static constexpr std::int32_t kReadOnly = 0x1;
    static constexpr std::int32_t kDynamic = 0x2;
    static constexpr std::int32_t kChanged = 0x4;
    static constexpr std::int32_t kNeeded = 0x8;
    static constexpr std::int32_t kInputFailed = 0x10;
    static constexpr std::int32_t kRangeFailed = 0x20;
    static constexpr std::int32_t kError = 0x40;
    static constexpr std::int32_t kToBeWritten = 0x80;
    static constexpr std::int32_t kInitialValue = 0x100;
    static constexpr std::int32_t kDynamicOffline = 0x200;
    /// Every bit from bit 15 up: page building marks the items of read-only menu entries so,
    /// and an update keeps such an item read only.
    static constexpr auto kReadOnlyMarker = static_cast<std::int32_t>(0xFFFF8000u);

    DisplayItemPart(DisplayContainer& page, std::string_view key, std::int32_t kind,
                    QWidget* parent);

    std::int32_t ParamState() const { return m_state; }
    void SetParamState(std::int32_t state);
    /// The value shown (see DisplayValueItem::Value); writing it discards the user's entry.
    const Variant& ParamValue() const;
    void SetParamValue(const Variant& value);
    /// The check result of the user's last entry (ValueInput: 0 none, 1 to 6).
    std::int32_t InputCheckError() const;
    /// The host refuses the user's entry with check result `error` (ValueInput: 1 to 6): the item
    /// shows it as failed (0x10) until the user changes the entry. Ignored when the value is not
    /// the user's entry or for kNoError.
    void RefuseEntry(std::int32_t error);
    bool ValueChanged() const;
    std::string ValueText() const;
    /// The colour the value is drawn in, as 0x00BBGGRR or a system colour: red while the entry
    /// or the value is wrong, blue when changed by the user, grey when read only, else the
    /// window-text colour.
    std::int32_t ValueForeColor() const;
    const std::string& Icon2ToolTip() const { return m_icon2ToolTip; }
    void SetIcon2ToolTip(std::string_view text);
    /// Selects part of a text value (start, length; -1 to the end).
    void SetSelection(std::int32_t start, std::int32_t length);

    /// The item's value control.
    DisplayValueItem& ValueItem() const { return *m_value; }

    /// Makes the row's widgets; nothing when they are made already.
    void build();
    bool built() const { return m_icon2 != nullptr; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    std::string Caption() const override;
    void SetCaption(std::string_view caption) override;
    bool isAction() const override { return false; }

protected:
    QWidget* focusTarget() const override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void applyState();
    void edited();
    void watchEditor();

    DisplayValueItem* m_value;
    QToolButton* m_icon2 = nullptr;
    int m_shownStatus = -1; // the DisplayPictures::Status the icon shows; -1 none yet
    std::int32_t m_state = 0;
    std::string m_icon2ToolTip;
    QPointer<QWidget> m_watchedEditor;
};

} // namespace ctrl
