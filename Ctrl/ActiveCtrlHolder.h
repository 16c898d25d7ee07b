#pragma once

#include "Ctrl/PlatformNames.h"

#include <QPointer>
#include <QWidget>

namespace ctrl {

/// A control inside a view, as the view's host keeps it: the object stays valid when the control
/// goes, and then names none.
class ActiveControlRef final : public IUnknown {
public:
    explicit ActiveControlRef(QWidget* control) : m_control(control) {}

    /// The control; nullptr once it is gone.
    QWidget* control() const { return m_control.data(); }

private:
    QPointer<QWidget> m_control;
};

/// A host of views that keeps the control which has the user's attention in its views (its
/// ActiveCtrl): the parameter view names the item whose action or edit runs there, and no
/// object when the edit ends. The host itself does not read it.
class ActiveCtrlHolder {
public:
    virtual ~ActiveCtrlHolder() = default;

    virtual const ObjectPtr& ActiveCtrl() const = 0;
    virtual void SetActiveCtrl(ObjectPtr value) = 0;
};

} // namespace ctrl
