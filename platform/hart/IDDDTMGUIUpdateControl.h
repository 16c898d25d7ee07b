#pragma once

#include "platform/com/IUnknown.h"

namespace platform::hart {

/// Refresh control between the GUI bridge and the controls. Members in slot order.
class IDDDTMGUIUpdateControl : public virtual com::IUnknown {
public:
    virtual bool LockUpdate() = 0;
    virtual void SetLockUpdate(bool Lock) = 0;
    virtual void RefreshView() = 0;
};

} // namespace platform::hart
