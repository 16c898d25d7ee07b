#pragma once

#include "platform/fdt/IFdtCommunication.h"

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace devices::sim {
class SimHartDevice;
class SimHartLoop;
} // namespace devices::sim

namespace platform::com {
class ComError;
}

namespace platform::fdt {
class IFdtCommunicationEvents;
}

namespace frame {

/// The frame host's HART communication channel, whose far end is a loop of simulated devices.
/// It reads the DTM's ConnectRequest, DataExchangeRequest and DisconnectRequest documents and
/// answers them later, on the same thread, through the IFdtCommunicationEvents callback given
/// with ConnectRequest: each answer is a timer of the thread's dispatcher, due after the
/// device's reply delay on the dispatcher's clock, so virtual time in tests makes slow devices
/// instant. A device that stays silent gets no answer (or, by option, a communication error after
/// the channel's time-out).
///
/// Refused (false): a ConnectRequest without callback or for another bus, a transaction or
/// disconnect on a connection that does not exist, and every request while the thread has no
/// dispatcher to bring the answer back. A request document that cannot be read is
/// accepted and answered with a communication error, so that the requester is never left
/// waiting. Callbacks are held weakly: the requester usually holds the channel.
///
/// A judge (the frame's schema check) may refuse documents in either direction. A refused
/// request never reaches the device, and no answer the judge refuses reaches the requester: a
/// connect is answered with a communication error that names the refused document and why, and
/// a transaction or disconnect ends its connection, which the requester hears as OnAbort, so that
/// nothing more of its goes to the device.
class HartChannel : public platform::fdt::IFdtCommunication {
public:
    struct Options {
        /// Answer a ConnectRequest that no device answers with a communication error.
        bool answerSilentConnect = true;
        /// Answer a transaction the device does not answer with a communication error.
        bool answerSilentTransaction = false;
        /// How long the channel waits for a silent device before it says so.
        std::chrono::milliseconds noAnswerTimeout{500};
    };

    /// The kinds of request, and of answer (Abort: the frame's OnAbort).
    enum class Kind { Connect, Transaction, Disconnect, Abort };

    /// One call of the requester, as it came.
    struct Call {
        Kind kind;
        std::string invokeId;
        std::string protocolId;
        std::string document;
        bool accepted;
    };

    /// One answer handed to a callback.
    struct Response {
        Kind kind;
        std::string invokeId;
        std::string document;
    };

    explicit HartChannel(std::shared_ptr<devices::sim::SimHartLoop> loop);
    ~HartChannel() override;
    HartChannel(const HartChannel&) = delete;
    HartChannel& operator=(const HartChannel&) = delete;

    void Abort(const std::string& communicationReference) override;
    bool ConnectRequest(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& callback,
                        const std::string& invokeId, const std::string& protocolId,
                        const std::string& fieldbusFrame) override;
    bool DisconnectRequest(const std::string& invokeId, const std::string& fieldbusFrame) override;
    bool TransactionRequest(const std::string& invokeId, const std::string& fieldbusFrame) override;
    std::string GetSupportedProtocols() override;
    /// Sequences are not offered: each transaction stands alone.
    bool SequenceBegin(const std::string& invokeId, const std::string& description) override;
    bool SequenceStart(const std::string& invokeId) override;
    bool SequenceEnd(const std::string& invokeId) override;

    // Misbehaviour of the frame, for tests of the requester. Each scripted rule applies to the
    // next request of its kind and is then used up.

    /// The next `count` requests of `kind` are refused (false) without being looked at.
    void refuseNext(Kind kind, int count = 1);
    /// The next request of `kind` is accepted and answered with exactly `document` after `delay`
    /// (nullopt: never answered); the device is not asked. A scripted ConnectResponse that names
    /// a communicationReference opens that connection to the device at the requested address.
    void answerNextWith(Kind kind, std::optional<std::string> document,
                        std::chrono::milliseconds delay = {});
    /// Posts an answer nobody asked for (a duplicate or foreign invoke id, say) to the callback
    /// of the latest ConnectRequest; for Abort, `document` is the communication reference.
    void inject(Kind kind, const std::string& invokeId, const std::string& document,
                std::chrono::milliseconds delay = {});
    /// The frame loses the connection: it is dropped and its callback hears OnAbort later.
    /// Answers false when there is no such connection.
    bool loseConnection(const std::string& communicationReference);

    /// Hears every call of the requester as it is recorded (after the channel decided whether to
    /// accept it); an empty function stops it. The frame puts them into its call log.
    void observeCalls(std::function<void(const Call&)> observer) {
        m_observer = std::move(observer);
    }

    /// Why a document must not pass (the request `kind` from the requester, or the answer to it
    /// when `answer`), or nullopt when it may.
    using Judge =
        std::function<std::optional<std::string>(Kind kind, bool answer, const std::string&)>;
    /// Has `judge` look at every request document before the channel acts on it and at every
    /// answer document before the requester has it; an empty function stops it. A scripted or
    /// injected answer is shown to it too, but goes out as scripted, since it stands for a frame
    /// that sends it anyway.
    void judgeDocuments(Judge judge) { m_judge = std::move(judge); }

    /// One document the judge refused, which ended what it belonged to.
    struct Refusal {
        Kind kind;
        bool answer;
        std::string reason;
        /// The document's name in the HART communication schema: "DataExchangeRequest",
        /// "ConnectResponse", ...
        std::string documentName() const;
    };
    /// The refusals so far, in order.
    const std::vector<Refusal>& refusals() const { return m_judgedRefusals; }

    Options& options() { return m_options; }
    devices::sim::SimHartLoop& loop() { return *m_loop; }
    /// The references of the open connections.
    std::vector<std::string> connections() const;
    /// The device of an open connection; nullptr when there is none.
    std::shared_ptr<devices::sim::SimHartDevice> deviceOf(const std::string& reference) const;
    const std::vector<Call>& calls() const { return m_calls; }
    /// Answers delivered so far, in delivery order.
    const std::vector<Response>& responses() const;
    /// Answers posted but not yet delivered.
    std::size_t pendingResponses() const;
    /// Errors that callbacks raised while taking an answer (they are trapped here, so that they
    /// never unwind through the dispatcher).
    const std::vector<std::string>& callbackErrors() const;

private:
    class Outbox;
    struct Connection {
        std::shared_ptr<devices::sim::SimHartDevice> device;
        std::weak_ptr<platform::fdt::IFdtCommunicationEvents> callback;
    };

    struct ScriptedAnswer {
        std::optional<std::string> document;
        std::chrono::milliseconds delay;
    };

    bool record(Call call);
    /// True when the script refuses this request (it is recorded as refused).
    bool scriptRefuses(Kind kind, const std::string& invokeId, const std::string& protocolId,
                       const std::string& document);
    std::optional<ScriptedAnswer> takeScriptedAnswer(Kind kind);
    /// Accepts a transaction or disconnect request that cannot be read and answers it (its
    /// scripted answer, else a communication error saying why) to the latest requester; refuses
    /// it when there is none.
    bool answerUnreadable(Kind kind, const std::string& invokeId, const std::string& document,
                          const platform::com::ComError& error);
    /// What the judge says of `document`, kept among the refusals when it refuses it.
    std::optional<std::string> judged(Kind kind, bool answer, const std::string& document);
    /// Ends the connection `reference` at a refused document: it is dropped and its callback
    /// hears OnAbort after `delay`.
    void endConnection(const std::string& reference,
                       const std::weak_ptr<platform::fdt::IFdtCommunicationEvents>& callback,
                       std::chrono::milliseconds delay);
    /// Sends the channel's own answer to a request of the connection `reference` (empty for a
    /// connect that opened none), once the judge takes it; see the class comment for one it
    /// refuses.
    void answer(Kind kind, const std::string& invokeId, std::string document,
                const std::string& reference,
                const std::weak_ptr<platform::fdt::IFdtCommunicationEvents>& callback,
                std::chrono::milliseconds delay);
    void post(Kind kind, const std::string& invokeId, std::string document,
              const std::weak_ptr<platform::fdt::IFdtCommunicationEvents>& callback,
              std::chrono::milliseconds delay);
    /// Posts a scripted or injected answer, which the judge sees but cannot stop.
    void postScripted(Kind kind, const std::string& invokeId, std::string document,
                      const std::weak_ptr<platform::fdt::IFdtCommunicationEvents>& callback,
                      std::chrono::milliseconds delay);

    std::shared_ptr<devices::sim::SimHartLoop> m_loop;
    std::shared_ptr<Outbox> m_outbox;
    Options m_options;
    std::unordered_map<std::string, Connection> m_connections;
    /// The callback of the latest ConnectRequest: it hears about documents that name no
    /// connection because they cannot be read.
    std::weak_ptr<platform::fdt::IFdtCommunicationEvents> m_lastCallback;
    std::vector<Call> m_calls;
    std::function<void(const Call&)> m_observer;
    Judge m_judge;
    std::vector<Refusal> m_judgedRefusals;
    std::array<int, 3> m_refusals{};
    std::array<std::deque<ScriptedAnswer>, 3> m_scriptedAnswers;
};

} // namespace frame
