#pragma once

#include "platform/com/IUnknown.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QEvent;
class QPainter;

namespace platform::ui {

class ControlWindow;

/// The object side of a control that hosts create by ProgID (a "user control"): a COM-like
/// object, held by std::shared_ptr like every object of the class registry, whose window is a
/// QWidget. The interfaces a control offers live on the object; its children are widgets inside
/// its window.
///
/// Ownership: the object creates its window, without a parent, when it is constructed, and
/// deletes it if it ends before a host adopted it. A host (Controls::Add) gives the window its
/// parent with adopt(); from then on the window belongs to its Qt parent and keeps the object
/// alive for as long as it lives. When the window goes, its children go first, the object
/// loses its window (window() answers nullptr) and hears onTerminate(); the object itself ends
/// when nobody else holds it. The object's destructor must not use its window.
///
/// Window events reach the object through the protected on...() members only after adoption, so
/// that no event can reach a derived object that is still being constructed.
class Control : public virtual platform::com::IUnknown {
public:
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    /// The control's window; nullptr once it has been destroyed.
    QWidget* window() const { return m_window.data(); }

    /// The control whose window `window` is, once a host has adopted it; nullptr for any other
    /// widget (and for nullptr). A control finds its host control this way from its window's
    /// parent.
    static std::shared_ptr<Control> ofWindow(const QWidget* window);

    /// Makes `parent` the owner of this control's window and starts its events; `self` is this
    /// object, which the window keeps alive from now on. The window stays hidden until shown.
    /// Throws ComError E_UNEXPECTED when the window was adopted before or is gone, and
    /// E_INVALIDARG when `self` is not this object or `parent` is nullptr.
    void adopt(const std::shared_ptr<Control>& self, QWidget* parent);

protected:
    Control();

    /// The window has been resized (also the first time before it is shown).
    virtual void onResize() {}
    /// The window has been shown, by the program or with its parent; not a spontaneous
    /// show (restoring a minimised window).
    virtual void onShow() {}
    /// The window has been hidden by the program; not a spontaneous hide (minimising).
    virtual void onHide() {}
    /// The window needs painting; `painter` draws on the window.
    virtual void onPaint(QPainter& /*painter*/) {}
    /// The keyboard focus has moved into the window or one of its children from outside.
    virtual void onEnterFocus() {}
    /// The keyboard focus has left the window and all of its children.
    virtual void onExitFocus() {}
    /// Any event of the window (before the ones above are derived from it); answer true when
    /// it is handled and the window should not process it further.
    virtual bool onEvent(QEvent& /*event*/) { return false; }
    /// The window is being destroyed: its children are gone already and window() answers
    /// nullptr. The last notification; the object may still live on while others hold it, so
    /// this is where it lets go of what would keep it alive. A failure is reported and dropped.
    virtual void onTerminate() {}

private:
    friend class ControlWindow;

    QPointer<QWidget> m_window;
    bool m_adopted = false;
};

} // namespace platform::ui
