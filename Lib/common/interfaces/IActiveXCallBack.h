#pragma once

#include "Lib/common/interfaces/NotImplemented.h"
#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

inline constexpr std::string_view IID_IActiveXCallBack = "{CF7D9673-D666-4568-A327-4A3143EDA11B}";

/// The DTM business object as its user-interface controls see it: they announce each user
/// interface they open and close. The arguments are declared by reference in the automation
/// interface but never assigned, so they are taken as values here.
class IActiveXCallBack : public virtual platform::com::IUnknown {
public:
    /// A user interface of the function opens; false refuses it.
    virtual bool ActiveXControlInit(std::int32_t FunctionID) = 0;
    /// The user interface of the function closes; false when another modal function is active.
    virtual bool ActiveXControlRelease(std::int32_t FunctionID) = 0;
    /// Notice by invoke id that nobody implements: raises E_NOTIMPL unless overridden.
    virtual void ActiveXControlOpened(const std::string& InvokeID) {
        static_cast<void>(InvokeID);
        raiseNotImplemented("IActiveXCallBack", "ActiveXControlOpened");
    }
    /// Notice by invoke id that nobody implements: raises E_NOTIMPL unless overridden.
    virtual void ActiveXControlClosed(const std::string& InvokeID) {
        static_cast<void>(InvokeID);
        raiseNotImplemented("IActiveXCallBack", "ActiveXControlClosed");
    }
    /// ActiveXControlInit and, when accepted, records the function under the invoke id.
    virtual bool AXInitialize(std::int32_t FunctionID, const std::string& InvokeID) = 0;
    /// ActiveXControlRelease and, when accepted, forgets the invoke id.
    virtual bool AXRelease(std::int32_t FunctionID, const std::string& InvokeID) = 0;
};

} // namespace lib
