#include "frame/HartChannel.h"

#include "frame/FdtXml.h"
#include "frame/HartDocuments.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/fdt/IFdtCommunicationEvents.h"
#include "platform/fdt/ProtocolIds.h"

#include <algorithm>
#include <cctype>

namespace frame {

using platform::com::ComError;
using platform::com::Guid;
using platform::fdt::IFdtCommunicationEvents;

namespace {

using Kind = HartChannel::Kind;
constexpr Kind kConnect = Kind::Connect;
constexpr Kind kTransaction = Kind::Transaction;
constexpr Kind kDisconnect = Kind::Disconnect;
constexpr Kind kAbort = Kind::Abort;

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Connect:
        return "Connect";
    case Kind::Transaction:
        return "Transaction";
    case Kind::Disconnect:
        return "Disconnect";
    case Kind::Abort:
        return "Abort";
    }
    return "";
}

// Communication error texts of this channel.
constexpr char kInvalidRequest[] = "invalidRequest";
constexpr char kNoDevice[] = "noDeviceFound";
/// A device answers at the address, but with another tag: another device than the one asked for.
constexpr char kOtherTag[] = "otherDeviceFound";
constexpr char kNoAnswer[] = "noAnswer";
constexpr char kGarbled[] = "communicationFailed";
/// The frame's check refused the request, or the answer it would have given.
constexpr char kRefusedDocument[] = "documentRefused";

std::string canonicalTag(const std::string& tag) {
    std::string text = tag;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return withoutTrailingBlanks(text);
}

/// The thread's dispatcher, or nullptr when none is installed: then no answer could ever come
/// back, so the channel refuses instead of accepting a request it cannot finish.
bool canAnswer() {
    return platform::com::ignoreErrors([] { platform::async::Dispatcher::current(); });
}

/// Where the devices of `loop` answer, for a connect that found none at its address (nor
/// `silent`, a device there that does not answer): "; the simulated loop has a device at polling
/// address 0". The loop's devices start afresh in each run of the tool, at their factory
/// address, whatever address an instance wrote to them in an earlier run.
std::string elsewhere(const devices::sim::SimHartLoop& loop,
                      const std::shared_ptr<devices::sim::SimHartDevice>& silent) {
    std::vector<int> addresses;
    for (const auto& device : loop.devices())
        if (device != silent)
            addresses.push_back(device->state().pollingAddress);
    if (addresses.empty())
        return {};
    std::sort(addresses.begin(), addresses.end());
    std::string text = addresses.size() == 1
                           ? "; the simulated loop has a device at polling address "
                           : "; the simulated loop has devices at polling addresses ";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        text += (i == 0                      ? ""
                 : i + 1 == addresses.size() ? " and "
                                             : ", ") +
                std::to_string(addresses[i]);
    return text;
}

bool isHart(const std::string& protocolId) {
    const auto id = Guid::parse(protocolId);
    return id && id == Guid::parse(platform::fdt::kProtocolIdHart);
}

} // namespace

/// The answers on their way. The dispatcher holds it weakly and keeps it alive while it hands
/// one over, so a callback may even release the channel meanwhile.
class HartChannel::Outbox final : public platform::async::Dispatcher::Target {
public:
    struct Pending {
        Kind kind;
        std::string invokeId;
        std::string document;
        std::weak_ptr<IFdtCommunicationEvents> callback;
    };

    std::uint64_t add(Pending pending) {
        const auto id = ++m_lastId;
        m_pending.emplace(id, std::move(pending));
        return id;
    }

    void timerDue(platform::async::Dispatcher&, std::uint64_t id) override {
        const auto found = m_pending.find(id);
        if (found == m_pending.end())
            return;
        const auto pending = std::move(found->second);
        m_pending.erase(found);
        const auto callback = pending.callback.lock();
        if (!callback)
            return; // the requester is gone; nobody waits for this answer
        m_delivered.push_back({pending.kind, pending.invokeId, pending.document});
        platform::com::trapErrors(
            [&] {
                if (pending.kind == kConnect)
                    callback->OnConnectResponse(pending.invokeId, pending.document);
                else if (pending.kind == kTransaction)
                    callback->OnTransactionResponse(pending.invokeId, pending.document);
                else if (pending.kind == kDisconnect)
                    callback->OnDisconnectResponse(pending.invokeId, pending.document);
                else
                    callback->OnAbort(pending.document);
            },
            [&](const ComError& error) {
                m_errors.push_back(std::string(kindName(pending.kind)) + " " + pending.invokeId +
                                   ": " + error.description());
            });
    }

    void signalled(const platform::com::Variant&) override {}

    std::size_t pendingCount() const { return m_pending.size(); }
    const std::vector<Response>& delivered() const { return m_delivered; }
    const std::vector<std::string>& errors() const { return m_errors; }

private:
    std::uint64_t m_lastId = 0;
    std::unordered_map<std::uint64_t, Pending> m_pending;
    std::vector<Response> m_delivered;
    std::vector<std::string> m_errors;
};

HartChannel::HartChannel(std::shared_ptr<devices::sim::SimHartLoop> loop)
    : m_loop(std::move(loop)), m_outbox(std::make_shared<Outbox>()) {}

HartChannel::~HartChannel() = default;

bool HartChannel::record(Call call) {
    const bool accepted = call.accepted;
    m_calls.push_back(std::move(call));
    if (m_observer)
        m_observer(m_calls.back());
    return accepted;
}

std::string HartChannel::Refusal::documentName() const {
    switch (kind) {
    case Kind::Connect:
        return answer ? "ConnectResponse" : "ConnectRequest";
    case Kind::Transaction:
        return answer ? "DataExchangeResponse" : "DataExchangeRequest";
    case Kind::Disconnect:
        return answer ? "DisconnectResponse" : "DisconnectRequest";
    case Kind::Abort:
        break;
    }
    return "Abort";
}

std::optional<std::string> HartChannel::judged(Kind kind, bool answer,
                                               const std::string& document) {
    if (!m_judge || kind == kAbort)
        return std::nullopt;
    auto reason = m_judge(kind, answer, document);
    if (reason)
        m_judgedRefusals.push_back({kind, answer, *reason});
    return reason;
}

void HartChannel::endConnection(const std::string& reference,
                                const std::weak_ptr<IFdtCommunicationEvents>& callback,
                                std::chrono::milliseconds delay) {
    m_connections.erase(reference);
    post(kAbort, "", reference, callback, delay);
}

void HartChannel::answer(Kind kind, const std::string& invokeId, std::string document,
                         const std::string& reference,
                         const std::weak_ptr<IFdtCommunicationEvents>& callback,
                         std::chrono::milliseconds delay) {
    const auto reason = judged(kind, true, document);
    if (!reason) {
        post(kind, invokeId, std::move(document), callback, delay);
    } else if (kind == kConnect) {
        // The connection the answer would have opened is not made: the requester learns why.
        if (!reference.empty())
            m_connections.erase(reference);
        post(kind, invokeId,
             communicationError(kRefusedDocument,
                                "The frame refuses its ConnectResponse: " + *reason),
             callback, delay);
    } else {
        endConnection(reference, callback, delay);
    }
}

void HartChannel::post(Kind kind, const std::string& invokeId, std::string document,
                       const std::weak_ptr<IFdtCommunicationEvents>& callback,
                       std::chrono::milliseconds delay) {
    auto& dispatcher = platform::async::Dispatcher::current();
    const auto id = m_outbox->add({kind, invokeId, std::move(document), callback});
    dispatcher.scheduleTimer(m_outbox, dispatcher.clock().now() + delay, id);
}

void HartChannel::Abort(const std::string& communicationReference) {
    m_connections.erase(communicationReference);
    record({kAbort, "", "", communicationReference, true});
}

bool HartChannel::scriptRefuses(Kind kind, const std::string& invokeId,
                                const std::string& protocolId, const std::string& document) {
    auto& refusals = m_refusals[static_cast<std::size_t>(kind)];
    if (refusals == 0)
        return false;
    --refusals;
    record({kind, invokeId, protocolId, document, false});
    return true;
}

std::optional<HartChannel::ScriptedAnswer> HartChannel::takeScriptedAnswer(Kind kind) {
    auto& answers = m_scriptedAnswers[static_cast<std::size_t>(kind)];
    if (answers.empty())
        return std::nullopt;
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

bool HartChannel::answerUnreadable(Kind kind, const std::string& invokeId,
                                   const std::string& document, const ComError& error) {
    // The document names no connection, so its answer goes to whoever connected last; with
    // nobody there the request is refused rather than left unanswered.
    if (m_lastCallback.expired())
        return record({kind, invokeId, "", document, false});
    record({kind, invokeId, "", document, true});
    if (judged(kind, false, document)) {
        // Which connection it was meant for cannot be told: the requester's connections end,
        // each one heard as OnAbort, which settles the request as well.
        std::vector<std::string> ended;
        for (const auto& [reference, connection] : m_connections)
            if (!connection.callback.owner_before(m_lastCallback) &&
                !m_lastCallback.owner_before(connection.callback))
                ended.push_back(reference);
        for (const auto& reference : ended)
            endConnection(reference, m_lastCallback, {});
        if (!ended.empty())
            return true;
    }
    if (const auto scripted = takeScriptedAnswer(kind)) {
        if (scripted->document)
            postScripted(kind, invokeId, *scripted->document, m_lastCallback, scripted->delay);
        return true;
    }
    post(kind, invokeId, communicationError(kInvalidRequest, error.description()), m_lastCallback,
         {});
    return true;
}

void HartChannel::postScripted(Kind kind, const std::string& invokeId, std::string document,
                               const std::weak_ptr<IFdtCommunicationEvents>& callback,
                               std::chrono::milliseconds delay) {
    if (m_judge && kind != kAbort)
        m_judge(kind, true, document);
    post(kind, invokeId, std::move(document), callback, delay);
}

void HartChannel::refuseNext(Kind kind, int count) {
    if (kind != kAbort)
        m_refusals[static_cast<std::size_t>(kind)] += count;
}

void HartChannel::answerNextWith(Kind kind, std::optional<std::string> document,
                                 std::chrono::milliseconds delay) {
    if (kind != kAbort)
        m_scriptedAnswers[static_cast<std::size_t>(kind)].push_back({std::move(document), delay});
}

void HartChannel::inject(Kind kind, const std::string& invokeId, const std::string& document,
                         std::chrono::milliseconds delay) {
    // A test that injects without a dispatcher has made a mistake: let it hear about it.
    postScripted(kind, invokeId, document, m_lastCallback, delay);
}

bool HartChannel::ConnectRequest(const std::shared_ptr<IFdtCommunicationEvents>& callback,
                                 const std::string& invokeId, const std::string& protocolId,
                                 const std::string& fieldbusFrame) {
    if (!callback || !isHart(protocolId) || !canAnswer())
        return record({kConnect, invokeId, protocolId, fieldbusFrame, false});
    if (scriptRefuses(kConnect, invokeId, protocolId, fieldbusFrame))
        return false;
    m_lastCallback = callback;
    record({kConnect, invokeId, protocolId, fieldbusFrame, true});
    if (const auto reason = judged(kConnect, false, fieldbusFrame)) {
        // The device is not asked: a request the frame cannot read as its schemas type it might
        // mean anything.
        post(kConnect, invokeId,
             communicationError(kRefusedDocument,
                                "The frame refuses the ConnectRequest: " + *reason),
             callback, {});
        return true;
    }

    if (const auto scripted = takeScriptedAnswer(kConnect)) {
        if (scripted->document) {
            // A scripted answer that names a reference opens that connection, so that the
            // requester can go on with it.
            platform::com::ignoreErrors([&] {
                const auto reference = readConnectResponse(*scripted->document);
                if (auto device = m_loop->deviceAt(parseConnectRequest(fieldbusFrame).shortAddress))
                    m_connections[reference] = {std::move(device), callback};
            });
            postScripted(kConnect, invokeId, *scripted->document, callback, scripted->delay);
        }
        return true;
    }

    ConnectRequestDoc request;
    try {
        request = parseConnectRequest(fieldbusFrame);
    } catch (const ComError& error) {
        answer(kConnect, invokeId, communicationError(kInvalidRequest, error.description()), {},
               callback, {});
        return true;
    }

    // Like a real master, the channel asks the device at the address for its identity; the
    // device's script (silence, garbling, delay) therefore applies to the connect as well.
    const auto device = m_loop->deviceAt(request.shortAddress);
    const auto reply = device ? device->answer(0, {}) : devices::sim::SimReply{};
    const auto noDevice =
        "No device answers at polling address " + std::to_string(request.shortAddress);
    if (reply.kind == devices::sim::ReplyKind::None) {
        if (m_options.answerSilentConnect)
            answer(kConnect, invokeId,
                   communicationError(kNoDevice, noDevice + elsewhere(*m_loop, device)), {},
                   callback, m_options.noAnswerTimeout);
        return true;
    }
    if (reply.kind == devices::sim::ReplyKind::CommError) {
        // A device is there, but it took the request for a garbled one.
        answer(kConnect, invokeId,
               communicationError(kGarbled,
                                  "The device at polling address " +
                                      std::to_string(request.shortAddress) +
                                      " answered with a communication error",
                                  reply.responseCode),
               {}, callback, reply.delay);
        return true;
    }
    const auto& state = device->state();
    // A blank tag asks for whatever device is at the address, as an empty one does.
    if (const auto asked = canonicalTag(request.tag);
        !asked.empty() && asked != canonicalTag(state.tag)) {
        answer(kConnect, invokeId,
               communicationError(kOtherTag, "The device at polling address " +
                                                 std::to_string(request.shortAddress) +
                                                 " has the tag '" + state.tag + "', not '" +
                                                 withoutTrailingBlanks(request.tag) + "'"),
               {}, callback, reply.delay);
        return true;
    }
    // A uuid as the communication schema types it: without braces.
    const auto reference = Guid::create().toString();
    m_connections[reference] = {device, callback};
    answer(kConnect, invokeId,
           connectResponse(state.tag, reference, state.identity, state.pollingAddress), reference,
           callback, reply.delay);
    return true;
}

bool HartChannel::TransactionRequest(const std::string& invokeId,
                                     const std::string& fieldbusFrame) {
    if (!canAnswer())
        return record({kTransaction, invokeId, "", fieldbusFrame, false});
    if (scriptRefuses(kTransaction, invokeId, "", fieldbusFrame))
        return false;
    DataExchangeRequestDoc request;
    try {
        request = parseDataExchangeRequest(fieldbusFrame);
    } catch (const ComError& error) {
        return answerUnreadable(kTransaction, invokeId, fieldbusFrame, error);
    }
    const auto found = m_connections.find(request.communicationReference);
    if (found == m_connections.end())
        return record({kTransaction, invokeId, "", fieldbusFrame, false});
    record({kTransaction, invokeId, "", fieldbusFrame, true});

    // A copy: ending the connection drops the map's entry.
    const auto connection = found->second;
    const auto& reference = request.communicationReference;
    if (judged(kTransaction, false, fieldbusFrame)) {
        endConnection(reference, connection.callback, {});
        return true;
    }
    if (const auto scripted = takeScriptedAnswer(kTransaction)) {
        if (scripted->document)
            postScripted(kTransaction, invokeId, *scripted->document, connection.callback,
                         scripted->delay);
        return true;
    }
    const auto reply = connection.device->answer(request.commandNumber, request.data);
    if (reply.kind == devices::sim::ReplyKind::None) {
        if (m_options.answerSilentTransaction)
            answer(kTransaction, invokeId,
                   communicationError(kNoAnswer, "The device did not answer command " +
                                                     std::to_string(request.commandNumber)),
                   reference, connection.callback, m_options.noAnswerTimeout);
        return true;
    }
    answer(kTransaction, invokeId, dataExchangeResponse(reference, request.commandNumber, reply),
           reference, connection.callback, reply.delay);
    return true;
}

bool HartChannel::DisconnectRequest(const std::string& invokeId, const std::string& fieldbusFrame) {
    if (!canAnswer())
        return record({kDisconnect, invokeId, "", fieldbusFrame, false});
    if (scriptRefuses(kDisconnect, invokeId, "", fieldbusFrame))
        return false;
    DisconnectRequestDoc request;
    try {
        request = parseDisconnectRequest(fieldbusFrame);
    } catch (const ComError& error) {
        return answerUnreadable(kDisconnect, invokeId, fieldbusFrame, error);
    }
    const auto found = m_connections.find(request.communicationReference);
    if (found == m_connections.end())
        return record({kDisconnect, invokeId, "", fieldbusFrame, false});
    record({kDisconnect, invokeId, "", fieldbusFrame, true});
    const auto callback = found->second.callback;
    const auto& reference = request.communicationReference;
    if (judged(kDisconnect, false, fieldbusFrame)) {
        endConnection(reference, callback, {});
        return true;
    }
    m_connections.erase(found);
    if (const auto scripted = takeScriptedAnswer(kDisconnect)) {
        if (scripted->document)
            postScripted(kDisconnect, invokeId, *scripted->document, callback, scripted->delay);
        return true;
    }
    answer(kDisconnect, invokeId, disconnectResponse(reference), reference, callback, {});
    return true;
}

std::string HartChannel::GetSupportedProtocols() {
    return supportedProtocols();
}

bool HartChannel::SequenceBegin(const std::string&, const std::string&) {
    return false;
}

bool HartChannel::SequenceStart(const std::string&) {
    return false;
}

bool HartChannel::SequenceEnd(const std::string&) {
    return false;
}

bool HartChannel::loseConnection(const std::string& communicationReference) {
    const auto found = m_connections.find(communicationReference);
    if (found == m_connections.end() || !canAnswer())
        return false;
    const auto callback = found->second.callback;
    m_connections.erase(found);
    post(kAbort, "", communicationReference, callback, {});
    return true;
}

std::vector<std::string> HartChannel::connections() const {
    std::vector<std::string> references;
    references.reserve(m_connections.size());
    for (const auto& [reference, connection] : m_connections)
        references.push_back(reference);
    return references;
}

std::shared_ptr<devices::sim::SimHartDevice>
HartChannel::deviceOf(const std::string& reference) const {
    const auto found = m_connections.find(reference);
    return found == m_connections.end() ? nullptr : found->second.device;
}

const std::vector<HartChannel::Response>& HartChannel::responses() const {
    return m_outbox->delivered();
}

std::size_t HartChannel::pendingResponses() const {
    return m_outbox->pendingCount();
}

const std::vector<std::string>& HartChannel::callbackErrors() const {
    return m_outbox->errors();
}

} // namespace frame
