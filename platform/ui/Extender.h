#pragma once

#include "platform/ui/ScaleMode.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace platform::ui {

class Control;

/// What a host sees of one control it added at run time (the control's extender): its name, its
/// placement in the host's scale, visibility, tab stop, front-to-back order, tooltip, the window
/// it sits in and the control's object. Owned by the host's Controls collection.
///
/// Members that reach the window raise ComError E_UNEXPECTED once the window is gone.
class Extender {
public:
    Extender(std::string name, std::shared_ptr<Control> object, ScaleMode scale);
    Extender(const Extender&) = delete;
    Extender& operator=(const Extender&) = delete;

    const std::string& Name() const { return m_name; }

    /// The control's own visibility flag, whatever its container shows.
    bool Visible() const;
    void SetVisible(bool value);

    /// Placement in the host's scale units, relative to the window the control sits in.
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    void SetLeft(double value);
    void SetTop(double value);
    void SetWidth(double value);
    void SetHeight(double value);
    /// Moves the control; a size not given stays.
    void Move(double left, std::optional<double> top = std::nullopt,
              std::optional<double> width = std::nullopt,
              std::optional<double> height = std::nullopt);

    /// Whether the Tab key stops at the control; a control it skips still takes the focus when
    /// clicked.
    bool TabStop() const;
    void SetTabStop(bool value);

    /// Brings the control in front of its siblings (0) or sends it behind them (1).
    void ZOrder(int position = 0);

    std::string ToolTipText() const;
    void SetToolTipText(const std::string& value);

    /// The window the control sits in.
    QWidget* Container() const;
    /// The control's object.
    const std::shared_ptr<Control>& Object() const { return m_object; }
    /// The control's window; nullptr once it is gone.
    QWidget* window() const { return m_window.data(); }

private:
    QWidget& liveWindow() const;
    struct Placement {
        double left, top, width, height;
    };
    Placement placement() const;
    void place(const Placement& placement);

    std::string m_name;
    std::shared_ptr<Control> m_object;
    QPointer<QWidget> m_window;
    ScaleMode m_scale;
};

} // namespace platform::ui
