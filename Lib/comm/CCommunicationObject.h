#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/hart/ByteBuffer.h"
#include "platform/hart/DDTransaction.h"
#include "platform/hart/DDTransactionDef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::hart {
class DDVariable;
class IDDComponents;
class IDDWorkerDB;
} // namespace platform::hart

namespace lib {

class CommandChannel;

/// The record of one HART exchange in progress (a command transaction, a connect or a
/// disconnect request) and the one codec of HART request and reply bytes.
///
/// The command channel creates one per exchange, files it under its InvokeID and drops it when
/// the exchange has ended. The record holds its own copy of the transaction; the channel copies
/// the decoded transaction back where it belongs. When the record goes, a finished asynchronous
/// transaction is announced to the GUI bridge (LifeSignal 3) and the user-interface lock it holds
/// is released.
///
/// Encoding and decoding never raise for bad input: a reply that ends before its items marks the
/// variables it did not reach, DD faults are reported through the channel's DD messages.
class CCommunicationObject {
public:
    /// Kinds of exchange.
    static constexpr std::int32_t kTransaction = 0;
    static constexpr std::int32_t kConnect = 1;
    static constexpr std::int32_t kDisconnect = 2;

    /// Error code of a reply variable that the reply did not reach.
    static constexpr std::int32_t kShortReplyError = 0x100000;
    /// Text of string 1012, written with kShortReplyError.
    static constexpr const char* kShortReplyText = "Not enough bytes received!";

    CCommunicationObject() = default;
    ~CCommunicationObject();
    CCommunicationObject(const CCommunicationObject&) = delete;
    CCommunicationObject& operator=(const CCommunicationObject&) = delete;

    /// For a synchronous command and for connect and disconnect requests (number -1, no
    /// transaction): fresh empty buffers, not finished, not asynchronous, time stamps of now.
    /// The lock object stays as the caller set it. Needs the thread's dispatcher (its clock).
    void InitializeSync(const std::shared_ptr<platform::hart::IDDComponents>& nComponents,
                        const std::string& nInvokeID, std::int32_t Kind, std::int16_t number,
                        std::optional<platform::hart::DDTransaction> nTransaction);
    /// For an asynchronous command: as InitializeSync, with the definition kept and the number
    /// taken from its command. The caller then sets Transaction and ComParent.
    void InitializeASync(const std::shared_ptr<platform::hart::IDDComponents>& nComponents,
                         const std::string& nInvokeID, std::int32_t Kind,
                         std::shared_ptr<platform::hart::DDTransactionDef> nTransactionDef);

    const std::string& InvokeID() const noexcept { return m_InvokeID; }
    void SetInvokeID(std::string id) { m_InvokeID = std::move(id); }
    std::int32_t Kind() const noexcept { return m_Kind; }
    void SetKind(std::int32_t kind) noexcept { m_Kind = kind; }
    /// HART command number; above 255 an extended command; -1 for connect and disconnect.
    std::int16_t number() const noexcept { return m_number; }
    void SetNumber(std::int16_t number) noexcept { m_number = number; }
    /// The transaction whose items are encoded and decoded; none for connect and disconnect.
    const std::optional<platform::hart::DDTransaction>& Transaction() const noexcept {
        return m_Transaction;
    }
    std::optional<platform::hart::DDTransaction>& Transaction() noexcept { return m_Transaction; }
    void SetTransaction(std::optional<platform::hart::DDTransaction> transaction) {
        m_Transaction = std::move(transaction);
    }
    /// The kernel's token of an asynchronous command; nullptr for a synchronous one.
    const std::shared_ptr<platform::hart::DDTransactionDef>& TransactionDef() const noexcept {
        return m_TransactionDef;
    }
    void SetTransactionDef(std::shared_ptr<platform::hart::DDTransactionDef> def) {
        m_TransactionDef = std::move(def);
    }
    /// Tick count (ms) at initialisation; none: the exchange never times out.
    std::optional<std::uint32_t> TimeStamp() const noexcept { return m_TimeStamp; }
    void SetTimeStamp(std::optional<std::uint32_t> ticks) noexcept { m_TimeStamp = ticks; }
    /// Local date and time (date serial) at initialisation; shown to people, never measured.
    double StartTime() const noexcept { return m_StartTime; }
    void SetStartTime(double serial) noexcept { m_StartTime = serial; }
    bool TimedOut() const noexcept { return m_TimedOut; }
    void SetTimedOut(bool on) noexcept { m_TimedOut = on; }
    /// The component set of the exchange; nullptr once it has gone.
    std::shared_ptr<platform::hart::IDDComponents> components() const {
        return m_components.lock();
    }
    void SetComponents(const std::shared_ptr<platform::hart::IDDComponents>& set) {
        m_components = set;
    }
    /// The command channel that owns the record; nullptr once it has gone.
    std::shared_ptr<CommandChannel> ComParent() const { return m_ComParent.lock(); }
    void SetComParent(const std::shared_ptr<CommandChannel>& channel) { m_ComParent = channel; }
    /// A user-interface lock held for the exchange; dropping it releases the lock.
    const ObjectPtr& LockObject() const noexcept { return m_LockObject; }
    void SetLockObject(ObjectPtr lock) noexcept { m_LockObject = std::move(lock); }
    bool IsAsync() const noexcept { return m_IsAsync; }
    void SetIsAsync(bool on) noexcept { m_IsAsync = on; }
    /// Reply bytes: the two status bytes, then the data bytes.
    platform::hart::ByteBuffer& ResponseData() noexcept { return m_ResponseData; }
    const platform::hart::ByteBuffer& ResponseData() const noexcept { return m_ResponseData; }
    platform::hart::ByteBuffer& RequestData() noexcept { return m_RequestData; }
    const platform::hart::ByteBuffer& RequestData() const noexcept { return m_RequestData; }
    /// True once the exchange has ended (answered, aborted or timed out).
    bool Finished() const noexcept { return m_Finished; }
    void SetFinished(bool on) noexcept { m_Finished = on; }

    /// True when the exchange has timed out, which then is declared (SetTimeOut(True)). An
    /// exchange older than `TimeOutMS` on the monotonic clock times out unless the optional
    /// response monitor is there to say it may go on; while the monitor's window is open the
    /// monitor is asked at every call. An exchange without time stamp never times out.
    bool IsTimeOut(std::int32_t TimeOutMS, bool = true, bool = true);
    /// Declares the exchange timed out and finished; with `Verbatime` also tells the user.
    void SetTimeOut(bool Verbatime);

    /// Encodes the request items into RequestData (which the caller empties first).
    void BuildRequestData(bool = false);
    /// Empties ResponseData and encodes the reply items' current values into it.
    void BuildResponseData(bool = false);
    /// Decodes ResponseData into the reply items' variables. Answers False when the reply ended
    /// before its items (the variables not reached then carry kShortReplyError).
    bool ReadReply();

    /// Index of the lowest set bit of `mask`; 0 when the mask is 0.
    static std::int16_t LowestSetBit(std::int32_t mask) noexcept;
    /// Whether `a` and `b` are the same value of `variable` as the device tells values apart:
    /// as a request carries them and a reply brings them back (a float in 4 bytes, a text
    /// filled to its size, the small letters of packed ASCII as capitals). Values of a type the
    /// codec does not carry compare as they are.
    static bool SameWhenCarried(const platform::hart::DDVariable& variable, const Variant& a,
                                const Variant& b);

private:
    void initialize(const std::shared_ptr<platform::hart::IDDComponents>& set,
                    const std::string& invokeId, std::int32_t kind);
    void EncodeItems(const platform::hart::DDDataItemList& items,
                     platform::hart::ByteBuffer& target);
    void ShowCommunicationWarning(const std::string& text);
    void showDDMessage(std::int32_t textId, std::int16_t severity, const std::string& name);
    void markShortReply(std::int32_t from);
    void Class_Terminate();

    std::string m_InvokeID;
    std::int32_t m_Kind = kTransaction;
    std::int16_t m_number = 0;
    std::optional<platform::hart::DDTransaction> m_Transaction;
    std::shared_ptr<platform::hart::DDTransactionDef> m_TransactionDef;
    std::optional<std::uint32_t> m_TimeStamp;
    double m_StartTime = 0;
    bool m_TimedOut = false;
    std::weak_ptr<platform::hart::IDDComponents> m_components;
    std::weak_ptr<CommandChannel> m_ComParent;
    ObjectPtr m_LockObject;
    bool m_IsAsync = false;
    platform::hart::ByteBuffer m_ResponseData;
    platform::hart::ByteBuffer m_RequestData;
    bool m_Finished = false;
};

} // namespace lib
