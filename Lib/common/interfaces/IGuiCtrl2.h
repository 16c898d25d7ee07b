#pragma once

#include "platform/com/IUnknown.h"

#include <string_view>

namespace platform::hart {
class DDObjectList;
}

namespace lib {

inline constexpr std::string_view IID_IGuiCtrl2 = "{333E2663-F500-4D5F-B3D5-C220F07A0377}";

/// A view that observes DD objects (trend curves, observed bars, shown parameters).
class IGuiCtrl2 : public virtual platform::com::IUnknown {
public:
    /// Adds the DD objects the view observes; the list is filled, not replaced.
    virtual void CollectObservedData(platform::hart::DDObjectList& ObsData) = 0;
};

} // namespace lib
