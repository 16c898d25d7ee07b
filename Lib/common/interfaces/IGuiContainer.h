#pragma once

#include "Lib/common/interfaces/HartEnums.h"
#include "platform/com/IUnknown.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::hart {
class IDDComponents;
}

namespace lib {

inline constexpr std::string_view IID_IGuiContainer = "{FC2184FF-6937-41C6-B068-D18818105100}";

/// The host of views, as the views, the GUI bridge and the component-set guard see it.
class IGuiContainer : public virtual platform::com::IUnknown {
public:
    /// Whether the container's process lock is held.
    virtual bool SyncProcessLock() = 0;
    virtual void SetSyncProcessLock(bool value) = 0;
    /// The component set for a view, or nullptr while the process lock is held (the asking
    /// view must cope with that).
    virtual std::shared_ptr<platform::hart::IDDComponents> GetComponentModel(bool Synchoneous) = 0;
    /// Whether the container's views are locked.
    virtual bool LockControls() = 0;
    virtual void SetLockControls(bool value) = 0;
    /// Closes every view of the container.
    virtual void RemoveAllMenus() = 0;
    /// Path of an outside help file; there is no getter.
    virtual void SetExternalHelpFile(const std::string& value) = 0;
    virtual enumBottomBarStyle BottomBarStyle() = 0;
    virtual void SetBottomBarStyle(enumBottomBarStyle value) = 0;
};

} // namespace lib
