#include "platform/ui/Control.h"

#include "platform/com/ComError.h"
#include "platform/ui/ControlWindow.h"

namespace platform::ui {

using platform::com::ComError;

Control::Control() : m_window(new ControlWindow(*this)) {}

Control::~Control() {
    // An adopted window belongs to its parent and has already let go of this object; a window
    // nobody adopted is still ours.
    if (!m_adopted)
        delete m_window.data();
}

void Control::adopt(const std::shared_ptr<Control>& self, QWidget* parent) {
    if (self.get() != this)
        throw ComError(platform::com::E_INVALIDARG, "Control",
                       "a control is adopted with a reference to itself");
    if (!parent)
        throw ComError(platform::com::E_INVALIDARG, "Control", "a control needs a parent window");
    if (m_adopted || !m_window)
        throw ComError(platform::com::E_UNEXPECTED, "Control",
                       "the control's window has been adopted before or is gone");
    m_window->setParent(parent);
    m_adopted = true;
    static_cast<ControlWindow*>(m_window.data())->adopt(self);
}

std::shared_ptr<Control> Control::ofWindow(const QWidget* window) {
    if (const auto* controlWindow = dynamic_cast<const ControlWindow*>(window))
        return controlWindow->object();
    return nullptr;
}

} // namespace platform::ui
