#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <string_view>

namespace lib {

inline constexpr std::string_view IID_IInternalFDT12Util = "{EDB33892-E04E-4E52-8C4C-6123805FA588}";

/// Access to a DTM instance's persistent data for another component of the device family,
/// outside the frame: the block is the contents of the instance's property bag.
class IInternalFDT12Util : public virtual platform::com::IUnknown {
public:
    /// The block of a fresh save of the instance.
    virtual platform::com::Variant GetPersistentData() = 0;
    /// Loads the instance from a block; the instance counts as loaded afterwards.
    virtual void SetPersistentData(const platform::com::Variant& data) = 0;
    /// Nothing to prepare: the instance ends cleanly whenever it is dropped.
    virtual void PrepareForcedDestruction() = 0;
};

} // namespace lib
