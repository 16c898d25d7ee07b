#pragma once

#include "platform/com/IUnknown.h"

#include <string_view>

namespace lib {

inline constexpr std::string_view IID_IDataBaseExtension = "{52E9180A-C218-434F-A8A9-99873B7C55DC}";

/// The data-set flags of a worker database.
class IDataBaseExtension : public virtual platform::com::IUnknown {
public:
    /// True marks unsaved changes; false records the present state as saved.
    virtual void SetIsDirty(bool value) = 0;
    /// True while the data set holds changes made since it was last marked saved.
    virtual bool IsDirty() = 0;
    /// True when the data set matches the device.
    virtual bool IsSynchronized() = 0;
    virtual void SetIsSynchronized(bool value) = 0;
    /// Whether each written value goes to the device at once.
    virtual bool SynchronousMode() = 0;
    virtual void SetSynchronousMode(bool value) = 0;
};

} // namespace lib
