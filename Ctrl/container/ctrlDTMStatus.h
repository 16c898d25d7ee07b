#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/ui/Control.h"

#include <QPixmap>

#include <cstdint>
#include <string>
#include <string_view>

class QEvent;
class QFrame;
class QLabel;
class QWidget;

namespace ctrl {

/// The status cell: in one line a connection icon, a status text and a progress bar, which
/// either fills with a percentage or sweeps a block back and forth while work of unknown length
/// goes on. A private control of the library, created by its class name inside the bottom bar;
/// it only draws what it is given and has no timer: the sweep advances on AutoProgress calls.
/// Measures in pixels. Its grounds keep their fixed light colours in any palette; its text takes
/// a palette colour that reads on them, in the cell's font as far as the fixed height allows.
class ctrlDTMStatus final : public platform::ui::Control {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlDTMStatus";

    ctrlDTMStatus();

    /// False: icon and bar side by side on a 22-pixel line; True: the bar under the icon in a
    /// 44-pixel cell.
    bool DoubleHeight() const { return m_doubleHeight; }
    void SetDoubleHeight(bool value);

    /// The progress in percent: negative for none, 0 and below hide the fill, 100 and above fill
    /// the whole bar. A value of 0 or more ends the sweep.
    double Value() const { return m_value; }
    void SetValue(double value);

    /// The connection icon, an enumConnectionStatusIcon value.
    std::int32_t StatusIcon() const { return m_statusIcon; }
    void SetStatusIcon(std::int32_t value);

    /// The status text; setting it ends the sweep.
    std::string text() const;
    void SetText(const std::string& value);

    /// The tooltip of the icon.
    std::string IconToolTipText() const;
    void SetIconToolTipText(const std::string& value);

    /// Advances the sweep, only while there is no determinate progress: by one step without an
    /// argument; with one, by five steps when it compares equal to an empty value (0, "" or
    /// Empty) or cannot be compared with one, else not at all. A full sweep there and back takes
    /// 200 steps.
    void AutoProgress(const Variant& Arg = Variant::missing());

protected:
    void onResize() override;
    void onShow() override;
    bool onEvent(QEvent& event) override;

private:
    void layout();
    void updateProgress();
    void drawAutoProgress();
    int barInnerWidth() const;
    int barInnerHeight() const;
    void updateLook();
    void showStatusIcon();

    QWidget* m_picIcon;
    QLabel* m_imgStatusIcon;
    QFrame* m_picBar;
    QWidget* m_barInner; // the bar area's inner area, inside its border
    QLabel* m_lblText1;
    QWidget* m_picProgress;
    QLabel* m_lblText2;
    QLabel* m_picAutoProgress;
    QLabel* m_lblText3;

    QPixmap m_iconStrip; // at the cell's device pixel ratio
    qreal m_pictureRatio = 0;
    int m_blockHalf = 0; // the height of each half of the sweep block's picture

    bool m_doubleHeight = false;
    double m_value = -1;
    std::int32_t m_statusIcon = 0;
    double m_position = -1; // of the sweep: -1 off, else 0 to below 200
    Variant m_compareWith;  // what AutoProgress compares its argument with; never set
};

} // namespace ctrl
