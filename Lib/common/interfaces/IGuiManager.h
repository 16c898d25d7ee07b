#pragma once

#include "platform/com/IUnknown.h"

#include <string_view>

namespace lib {

inline constexpr std::string_view IID_IGuiManager = "{98467C27-1BE2-45A9-9682-5A895BBF567A}";

/// The GUI bridge of a component set as the views and the container see it.
class IGuiManager : public virtual platform::com::IUnknown {
public:
    /// The set of objects a view or the container observes has changed; the bridge collects
    /// the observed set again from every registered control.
    virtual void ObservedDataChangeEvent() = 0;
};

} // namespace lib
