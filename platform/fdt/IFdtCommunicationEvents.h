#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::fdt {

/// Answers of a communication channel to the requester that gave itself as callback in
/// IFdtCommunication::ConnectRequest. Responses are FDT communication documents (texts).
class IFdtCommunicationEvents : public virtual platform::com::IUnknown {
public:
    /// The channel lost the connection named by `communicationReference`.
    virtual void OnAbort(const std::string& communicationReference) = 0;
    virtual void OnConnectResponse(const std::string& invokeId, const std::string& response) = 0;
    virtual void OnDisconnectResponse(const std::string& invokeId, const std::string& response) = 0;
    virtual void OnTransactionResponse(const std::string& invokeId,
                                       const std::string& response) = 0;
};

} // namespace platform::fdt
