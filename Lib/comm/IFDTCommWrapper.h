#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::fdt {
class IFdtCommunication;
class IFdtContainer;
} // namespace platform::fdt

namespace lib {

class IFdtModelProvider;

inline constexpr std::string_view IID_IFDTCommWrapper = "{ED8D3548-2F70-4F36-8968-E96DAD4BACDE}";
inline constexpr std::string_view CLSID_IFDTCommWrapper = "{6A34BA14-D0E0-4962-9F34-0FF4933D56D8}";

/// The command channel as the business object and the job engine see it: its bindings to the
/// frame and the connection members. Members in slot order.
class IFDTCommWrapper : public virtual platform::com::IUnknown {
public:
    /// Name of the DD menu with the connection parameters; a new name takes effect at the next
    /// Initialize.
    virtual std::string CommunicationMenu() = 0;
    virtual void SetCommunicationMenu(const std::string& menu) = 0;
    /// The scheduler that wraps the frame's channel (not the frame's channel itself); nullptr
    /// while the frame gave none.
    virtual std::shared_ptr<platform::fdt::IFdtCommunication> FDTCommunication() = 0;
    /// Hands the frame's channel over (nullptr releases it).
    virtual void
    SetFDTCommunication(const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) = 0;
    virtual std::shared_ptr<platform::fdt::IFdtContainer> FDTContainer() = 0;
    virtual void
    SetFDTContainer(const std::shared_ptr<platform::fdt::IFdtContainer>& container) = 0;
    virtual std::shared_ptr<IFdtModelProvider> FDTModelProvider() = 0;
    /// Raises the failed query's ComError when `provider` is not the business object.
    virtual void SetFDTModelProvider(const std::shared_ptr<IFdtModelProvider>& provider) = 0;
    virtual bool Connect() = 0;
    virtual bool IsConnecting() = 0;
    virtual bool CheckConnection() = 0;
    virtual bool DisConnect() = 0;
};

} // namespace lib
