#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDDataItem.h"
#include "platform/hart/DDTransaction.h"
#include "platform/hart/StatusByteArray.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hart {
class IDDComponents;
}

namespace lib {

class CCommunicationObject;
class CommandChannel;

/// The FDT HART communication documents of one command channel: writes its ConnectRequest,
/// DataExchangeRequest and DisconnectRequest, and takes the frame's DataExchangeResponse (or
/// communication error) over into a command's reply items, the channel's status bytes, its
/// last-response buffer and its LastResult.
///
/// The channel owns this object and outlives it. Values that come from the frame (the
/// communication reference, the tag) are escaped when a request carries them, and a value is
/// never searched for placeholders, so no answer of the frame can change a later request's
/// structure.
class HartDocuments {
public:
    /// What a ConnectResponse says, read as far as it can be read.
    struct ConnectResponse {
        enum class Outcome {
            Empty,   ///< no document at all: the request failed
            Refused, ///< a communication error with a text: no connection
            Accepted ///< no communication error: the fields below as far as they were read
        };
        Outcome outcome = Outcome::Empty;
        /// The device's tag; none when the document has none (the old tag stays).
        std::optional<std::string> tag;
        /// The reference of the connection; none when the reading ended before it, in which
        /// case no connection was made.
        std::optional<std::string> communicationReference;
        /// The five long-address parts joined; none without a complete LongAddress element.
        std::optional<std::string> longAddress;
        /// The short (polling) address; none when the reading ended before it.
        std::optional<std::int32_t> pollingAddress;
        /// Every step was read: a LongAddress element, when there is one, had all five parts and
        /// the short address was a number.
        bool complete = false;
    };

    /// The parts of a DataExchangeResponse a device-SDK client receives; each none when its
    /// element or attribute is missing.
    struct ExchangeParts {
        std::optional<std::string> byteArray;          ///< of fdt:CommunicationData
        std::optional<std::string> communicationError; ///< of fdt:CommunicationError
        std::optional<std::string> commandResponse;    ///< the value of Status/CommandResponse
    };

    explicit HartDocuments(CommandChannel& channel) : m_channel(channel) {}

    /// The ConnectRequest for the device with `Tag` at `PollingAddress`.
    static std::string BuildConnectRequest(std::string_view Tag, std::int32_t PollingAddress);
    /// The DisconnectRequest of the connection `CommunicationReference`.
    static std::string BuildDisconnectRequest(std::string_view CommunicationReference);
    /// The DataExchangeRequest of `command` on the connection `CommunicationReference`; encodes
    /// the command's request items into its (emptied) RequestData on the way. Never raises.
    static std::string BuildDataExchangeRequest(CCommunicationObject& command,
                                                std::string_view CommunicationReference);

    /// Takes a DataExchangeResponse or communication error over into `command`'s transaction,
    /// the status bytes, the last-response buffer and LastResult. True only when a reply was
    /// taken over. A document that cannot be used (no XML, status values that are no byte, data
    /// that are no hex text) counts as an unusable response: LastResult -4 and the data reply
    /// variables marked with -1 and "Invalid XML Document".
    bool PostExecuteCommand(CCommunicationObject& command, std::string_view document);

    /// Reads a ConnectResponse; never raises.
    static ConnectResponse ReadConnectResponse(std::string_view document);
    /// Reads the parts of a DataExchangeResponse; a document that does not parse has none.
    /// Never raises.
    static ExchangeParts ReadExchangeParts(std::string_view document);

    /// Marks the data reply items (3 on) of `transaction` that carry neither the INDEX nor the
    /// INFO qualifier as failed with `code` and `text` (in the user's language).
    void SetReplyError(platform::hart::DDTransaction& transaction, std::int32_t code,
                       std::string_view text);
    /// Gives a reply item its value: a variable item not bound yet is first bound to the worker
    /// database's variable of its reference (left alone when there is none); a constant item
    /// takes it as its constant.
    static void SetReplyItemValue(CCommunicationObject& command, platform::hart::DDDataItem& item,
                                  const Variant& value);
    /// The computed DD command named `name`, else the one with `number`: of several with that
    /// number the last in the worker database. None when there is none (or no kernel).
    static std::optional<platform::hart::DDCommand>
    FindCommand(platform::hart::IDDComponents& components, std::int16_t number,
                const std::string& name);
    /// "0" + `text` for a text of odd length, else the text.
    static std::string PadHexEven(std::string_view text);

    /// Response code, communication status and device status of the last response.
    const platform::hart::StatusByteArray& LastStatus() const noexcept { return m_LastStatus; }
    void SetLastStatus(const platform::hart::StatusByteArray& status) noexcept {
        m_LastStatus = status;
    }
    /// The bytes of the last reply taken over: both status bytes, then the data bytes.
    const std::vector<std::uint8_t>& ResponseBuffer() const noexcept { return m_ResponseBuffer; }

private:
    void failExchange(CCommunicationObject& command, std::int32_t result,
                      std::uint8_t communicationStatus, std::int32_t code, std::string_view text);

    CommandChannel& m_channel;
    platform::hart::StatusByteArray m_LastStatus{};
    std::vector<std::uint8_t> m_ResponseBuffer;
};

} // namespace lib
