#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string_view>

namespace platform::hart {
class DDObjectList;
}

namespace lib {

inline constexpr std::string_view IID_IGuiCont2 = "{D48F5869-5097-4BBF-A384-8B1B748541CF}";

/// The container's second interface, through which the GUI bridge checks where a registered
/// container runs and collects its views' needs.
class IGuiCont2 : public virtual platform::com::IUnknown {
public:
    /// Id of the thread on which the container runs.
    virtual std::int32_t ThreadId() = 0;
    /// Instance id of the module that holds the container.
    virtual std::int32_t hAppInstance() = 0;
    /// Adds the refresh needs of the container's views (none while its controls are locked).
    virtual void CollectRefreshData(platform::hart::DDObjectList& DynData) = 0;
    /// Adds the observed objects of the container's views.
    virtual void CollectObservedData(platform::hart::DDObjectList& ObsData) = 0;
};

} // namespace lib
