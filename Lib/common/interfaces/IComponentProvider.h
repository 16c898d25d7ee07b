#pragma once

#include "Lib/common/interfaces/NotImplemented.h"
#include "platform/com/IUnknown.h"

#include <memory>
#include <string_view>

namespace platform::hart {
class KernelInformation;
}

namespace lib {

class CDDComponents;

inline constexpr std::string_view IID_IComponentProvider = "{A4CA4BEF-0A76-4A07-80A1-29CCF159906B}";

/// A further view of the DTM business object. Nothing in the system calls it; the members the
/// business object does not support raise E_NOTIMPL unless an implementer overrides them.
class IComponentProvider : public virtual platform::com::IUnknown {
public:
    virtual std::shared_ptr<CDDComponents> ComponentsObject() {
        raiseNotImplemented("IComponentProvider", "ComponentsObject");
    }
    /// The DD library's information object (the same as IFdtModelProvider's, so one override
    /// serves both in a class that implements the two).
    virtual std::shared_ptr<platform::hart::KernelInformation> InformationObject() = 0;
    virtual bool CheckForSynchronizedData() {
        raiseNotImplemented("IComponentProvider", "CheckForSynchronizedData");
    }
};

} // namespace lib
