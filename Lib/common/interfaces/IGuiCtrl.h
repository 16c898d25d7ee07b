#pragma once

#include "Lib/common/interfaces/HartEnums.h"
#include "platform/com/IUnknown.h"

#include <string>
#include <string_view>

namespace platform::hart {
class DDObjectList;
}

namespace lib {

inline constexpr std::string_view IID_IGuiCtrl = "{2EF8193B-87DB-4871-BC5C-D39E20FF5FBC}";

/// A view inside the container (parameter, trend, observe and simulation views), and the
/// message object, which is registered like a view. Properties are a getter and a setter of the
/// same name.
class IGuiCtrl : public virtual platform::com::IUnknown {
public:
    /// Name of the DD menu the view shows. The container sets it once when it starts the view,
    /// after ActionType and before IsOnline.
    virtual void SetStartMenu(const std::string& vNewValue) = 0;
    virtual std::string Title() = 0;
    virtual void SetTitle(const std::string& value) = 0;
    /// Whether the view accepts input.
    virtual bool Enabled() = 0;
    virtual void SetEnabled(bool value) = 0;
    /// Adds the DD objects whose values the view needs refreshed; the list is filled, not
    /// replaced.
    virtual void CollectRefreshData(platform::hart::DDObjectList& DynData) = 0;
    /// Called before the container closes the view; the view ends any edit in progress.
    virtual bool QueryClose() = 0;
    /// Whether the view works on the online component set.
    virtual bool IsOnline() = 0;
    virtual void SetIsOnline(bool value) = 0;
    virtual enumGuiActions ActionType() = 0;
    virtual void SetActionType(enumGuiActions value) = 0;
    /// Re-reads and redraws every shown value.
    virtual void RefreshAllData() = 0;
    /// Whether an edit goes to the device at once; the container sets it exactly when the
    /// action type contains gatWriteIncremental.
    virtual bool SynchronousMode() = 0;
    virtual void SetSynchronousMode(bool value) = 0;
};

} // namespace lib
