#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::fdt {
class IFdtCommunication;
class IFdtContainer;
} // namespace platform::fdt

namespace platform::hart {
class KernelInformation;
}

namespace lib {

class CDDComponents;

inline constexpr std::string_view IID_IFdtModelProvider = "{0D131F59-3A35-40BC-95E9-ABB5F1B6485F}";

/// The DTM business object as its companions and the controls read it. All members are
/// read-only properties.
class IFdtModelProvider : public virtual platform::com::IUnknown {
public:
    /// The system tag the frame gave the instance; every notice to the frame carries it first.
    virtual std::string systemTag() = 0;
    /// The frame's container of the instance; nullptr before the frame gave one.
    virtual std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() = 0;
    /// The frame's communication channel; nullptr before the frame set one.
    virtual std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() = 0;
    /// Folder of the FDT XML schemas.
    virtual std::string SchemaPath() = 0;
    /// Whether the DTM may open its own dialogs.
    virtual bool PrivateDialogsEnabled() = 0;
    /// The library's version as "major.minor.revision", each without leading zeros.
    virtual std::string LocalVersion() = 0;
    /// The online component set; the first request creates it.
    virtual std::shared_ptr<CDDComponents> OnlineComponentsObject() = 0;
    /// The offline component set; the first request creates it.
    virtual std::shared_ptr<CDDComponents> OfflineComponentsObject() = 0;
    /// The DD library's information object.
    virtual std::shared_ptr<platform::hart::KernelInformation> InformationObject() = 0;
    /// The optional device SDK manager, bound late by name; nullptr when none is loaded.
    virtual platform::com::ObjectPtr SdkManager() = 0;
};

} // namespace lib
