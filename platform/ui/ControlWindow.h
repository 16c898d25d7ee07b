#pragma once

#include <QWidget>

#include <memory>

namespace platform::ui {

class Control;

/// The window of a Control: a plain QWidget that passes its events to its object and, once a
/// host has adopted it, keeps that object alive. Library-internal; hosts see a QWidget.
class ControlWindow final : public QWidget {
public:
    explicit ControlWindow(Control& control);
    ~ControlWindow() override;

    /// Takes `self` (the control's own object) as the object this window keeps alive, and starts
    /// passing events to it.
    void adopt(std::shared_ptr<Control> self);
    /// The object this window keeps alive; nullptr before adoption and once it has let go.
    const std::shared_ptr<Control>& object() const { return m_keepAlive; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void focusChanged(QWidget* previous, QWidget* now);
    bool contains(const QWidget* widget) const;

    Control* m_control; // nullptr while events do not go to the object
    Control& m_owner;
    std::shared_ptr<Control> m_keepAlive;
};

} // namespace platform::ui
