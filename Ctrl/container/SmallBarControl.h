#pragma once

#include "Ctrl/PlatformNames.h"
#include "Ctrl/container/CtrlEnums.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <QPixmap>
#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QEvent;
class QLabel;
class QWidget;

namespace ctrl {

class PictureButton;
class SmallBarControlEvents;
class ctrlDTMStatus;

/// The bottom bar of the container: eight picture buttons, a life-signal indicator and an
/// embedded status cell in one row. It holds no device logic: clicks and key presses on its
/// buttons are raised as events and the container carries the commands out; the container also
/// decides which buttons are shown and enabled, drives the indicator and writes the status cell.
/// Measures in twips, the indicator and its strip in pixels.
class SmallBarControl final : public platform::ui::Control {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.SmallBarControl";
    static constexpr std::string_view CLSID = "{6C1D0B52-93A4-4E1B-8F27-5B0E3D9A4C11}";

    SmallBarControl();
    ~SmallBarControl() override;

    /// Stores whether the container's function needs the device; nothing here depends on it.
    void SetOnlineRequired(bool value);

    /// Whether the button of that type is shown. Raises ComError kSubscriptOutOfRange (9) for a
    /// type outside 1 to buttonLastButton, as do the other members taking a button type.
    bool ButtonVisible(enumBarButtons ButtonType) const;
    void SetButtonVisible(enumBarButtons ButtonType, bool value);
    void SetButtonEnabled(enumBarButtons ButtonType, bool value);
    /// Gives the keyboard focus to that button; answers Empty.
    Variant SetFocusButton(enumBarButtons ButtonType);

    /// Sets every button's tooltip from its text in the library's current language.
    void UpdateLanguageToolTips();

    /// Turns the indicator one frame on: codes 1 and 3 show the strip's column at `offset`
    /// pixels, code 2 the column to its right; other codes change nothing.
    void LifeSignal(std::int32_t LifeSignalCode, std::int32_t offset);

    /// Lays the bar out again.
    void Resize();

    /// Whether the Tab key stops at the buttons; a failure on one button is ignored.
    void SetTabStop(bool value);

    /// The embedded status cell.
    const std::shared_ptr<ctrlDTMStatus>& StatusCell() const { return m_statusCell; }
    /// The status cell's extender, through which it is shown, hidden and measured.
    platform::ui::Extender& StatusCellHost() const { return *m_statusCellHost; }
    /// Stores the indicator's tooltip text; it shows only while the tooltip is switched on by a
    /// right click on the indicator.
    void SetIndicatorToolTip(const std::string& value);

    /// Sends the bar's events to `sink`, held weakly; replaces an earlier sink.
    void setSink(std::weak_ptr<SmallBarControlEvents> sink);

protected:
    void onResize() override;
    void onShow() override;
    bool onEvent(QEvent& event) override;

private:
    PictureButton& button(enumBarButtons ButtonType) const;
    void layout();
    void applyIndicatorToolTip();
    void showIndicatorFrame();
    void raiseClick(enumBarButtons ButtonType);
    bool raiseKeyPress(enumBarButtons ButtonType, std::int16_t keyAscii);
    void indicatorPressed(Qt::MouseButton pressed);

    platform::ui::Controls m_controls;
    std::array<PictureButton*, buttonLastButton> m_buttons{};
    QWidget* m_indicator = nullptr;     // IndicatorS
    QLabel* m_indicatorStrip = nullptr; // imgIndicatorS: the frame shown
    QPixmap m_stripPicture;             // the whole strip, at the indicator's pixel ratio
    QPoint m_stripOffset;               // of the strip in the window: its frame there shows
    platform::ui::Extender* m_statusCellHost = nullptr;
    std::shared_ptr<ctrlDTMStatus> m_statusCell;
    std::weak_ptr<SmallBarControlEvents> m_sink;

    std::int32_t m_phase = 0;
    bool m_indicatorToolTipShown = false;
    std::string m_indicatorToolTip;
    bool m_onlineRequired = false;
};

} // namespace ctrl
