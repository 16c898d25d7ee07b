#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devices::sim {
struct DeviceIdentity;
struct SimReply;
} // namespace devices::sim

namespace frame {

/// What the frame needs of a ConnectRequest document.
struct ConnectRequestDoc {
    std::string tag; ///< empty: any device at the address
    int shortAddress = 0;
};

/// What the frame needs of a DataExchangeRequest document.
struct DataExchangeRequestDoc {
    int commandNumber = 0; ///< the command byte: 31 for an extended command
    std::string communicationReference;
    std::vector<std::uint8_t> data; ///< request bytes; for 31 they start with the real number
};

/// What the frame needs of a DisconnectRequest document.
struct DisconnectRequestDoc {
    std::string communicationReference;
};

// Readers of the request documents the DTM sends. Element and attribute names are matched
// without their namespace prefix, so that a request stays readable whichever prefix its writer
// chose. Each throws ComError E_INVALIDARG, naming what is wrong, for a text that is no XML, a
// document of another kind, or a missing or malformed field (command number 0..255, decimal
// short address, hexadecimal byte array of at most 255 bytes).
ConnectRequestDoc parseConnectRequest(std::string_view document);
DataExchangeRequestDoc parseDataExchangeRequest(std::string_view document);
DisconnectRequestDoc parseDisconnectRequest(std::string_view document);

// Writers of the response documents. Attribute values are escaped by the XML writer, so a tag
// or reference can never change the shape of the document.

/// A ConnectResponse with the device's tag, the new reference, its long address (the HART 7
/// unique id split into manufacturerId, deviceTypeId, address1..3) and short address.
std::string connectResponse(const std::string& tag, const std::string& communicationReference,
                            const devices::sim::DeviceIdentity& identity, int shortAddress);
/// A DataExchangeResponse for a device reply of kind Data or CommError: the status with the
/// response code (or the communication status without its 0x80 bit) and the data as hex text.
std::string dataExchangeResponse(const std::string& communicationReference, int commandNumber,
                                 const devices::sim::SimReply& reply);
std::string disconnectResponse(const std::string& communicationReference);
/// A communication error; `errorCode` (written as hexadecimal) is left out when absent.
std::string communicationError(const std::string& error, const std::string& descriptor,
                               std::optional<int> errorCode = std::nullopt);
/// The protocols document GetSupportedProtocols answers: HART only.
std::string supportedProtocols();

// The requester's side, for the frame host's own command line: the same documents a DTM sends,
// and the reading of a transaction's answer.
std::string connectRequest(const std::string& tag, int shortAddress);
std::string dataExchangeRequest(const std::string& communicationReference, int commandNumber,
                                const std::vector<std::uint8_t>& data);
std::string disconnectRequest(const std::string& communicationReference);
/// The communicationReference of a ConnectResponse. Throws ComError E_FAIL with the error's
/// descriptor for a communication error, E_INVALIDARG for any other unreadable answer.
std::string readConnectResponse(std::string_view document);
/// The reply in a DataExchangeResponse: kind Data with the response code, device status and
/// data, or kind CommError with 0x80 | the communication status. Throws as readConnectResponse.
devices::sim::SimReply readDataExchangeResponse(std::string_view document);

} // namespace frame
