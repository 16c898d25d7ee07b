#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <string>

namespace platform::hart {

/// Numbered extension functions of the builtin library and the unit table. Members in slot order.
class IDDBuiltinLib2 : public virtual com::IUnknown {
public:
    virtual com::Variant Func1(std::int32_t ID, const com::Variant& par) = 0;
    virtual com::Variant Func2(std::int32_t ID, const com::Variant& par1,
                               const com::Variant& par2) = 0;
    /// Adds unit `ID` to the unit table; a code already there raises.
    virtual void AddUnit(std::int32_t ID, double factor, double offset, const std::string& Name,
                         const std::string& Help) = 0;
};

} // namespace platform::hart
