#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <optional>

namespace platform::hart {

/// The kernel's menu members that never wait for the device. Members in slot order.
class IDDKernel2 : public virtual com::IUnknown {
public:
    /// The menu with its items bound; nothing is read from the device.
    virtual std::optional<DDMenu> AsyncStartMenu(const DDObjectRef& Def) = 0;
    virtual void AsyncExecuteMenu(const DDMenu& Menu, WorkerDBEntry& Obj, bool IsEntered) = 0;
};

} // namespace platform::hart
