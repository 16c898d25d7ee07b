#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string>

namespace platform::fdt {

class IFdtCommunicationEvents;

/// A communication channel: the frame's channel to the field bus, and equally whatever stands
/// between a requester and that channel. Requests are FDT communication documents (texts);
/// true means the request was accepted and its answer will arrive through the callback given
/// with ConnectRequest.
class IFdtCommunication : public virtual platform::com::IUnknown {
public:
    /// Ends the connection named by `communicationReference` at once, without a response.
    virtual void Abort(const std::string& communicationReference) = 0;
    /// Opens a connection. The channel keeps `callback` for every answer on this connection;
    /// it should drop it (or hold it weakly) once the connection ends, since the requester
    /// usually holds the channel too.
    virtual bool ConnectRequest(const std::shared_ptr<IFdtCommunicationEvents>& callback,
                                const std::string& invokeId, const std::string& protocolId,
                                const std::string& fieldbusFrame) = 0;
    virtual bool DisconnectRequest(const std::string& invokeId,
                                   const std::string& fieldbusFrame) = 0;
    virtual bool TransactionRequest(const std::string& invokeId,
                                    const std::string& fieldbusFrame) = 0;
    /// The protocols document of the channel (bus categories and communication types).
    virtual std::string GetSupportedProtocols() = 0;
    /// Announces a sequence of transactions described by `sequenceDescription`.
    virtual bool SequenceBegin(const std::string& invokeId,
                               const std::string& sequenceDescription) = 0;
    virtual bool SequenceStart(const std::string& invokeId) = 0;
    virtual bool SequenceEnd(const std::string& invokeId) = 0;
};

} // namespace platform::fdt
