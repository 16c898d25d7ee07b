/*
 * Holds one exchange with a device, a transaction, a connect or a disconnect, from its request
 * bytes to its decoded reply or timeout. One of the two Initialize functions has to come first: it
 * sets the kind, the invoke id and the start time the timeout counts from. EncodeItems lays data
 * items out as bytes and ReadReply walks the same layout backwards into variables; both rely on
 * offsetBehind and MaskedField to agree on where a field ends. Trouble with one item is mostly
 * reported and passed over, while a reply that cannot be read to its end marks the remaining
 * variables and gives false.
 */
#include "Lib/comm/CCommunicationObject.h"

#include "Lib/comm/CommandChannel.h"
#include "Lib/comm/ResponseMonitor.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/TickCount.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Collection.h"
#include "platform/hart/HartDate.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace lib {

using platform::hart::ByteBuffer;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDDataItemList;
using platform::hart::DDVariable;
using platform::hart::DDVariableTypeCode;
using platform::hart::WorkerDBEntry;
namespace hart = platform::hart;

namespace {

constexpr char kSource[] = "CCommunicationObject";

// DD messages of the codec (string-table ids) and their severities.
constexpr std::int16_t kSyntaxError = 1;
constexpr std::int16_t kCriticalError = 2;

// What a float or double that is no number is sent as: a quiet NaN pattern HART devices know.
constexpr char kSingleNotANumber[] = "7F A0 00 00";
constexpr char kDoubleNotANumber[] = "7F A0 00 00 00 00 00 00";

/// What a date reply that its variable rejects is stored as: the first HART date, 1 January 1900.
constexpr std::int32_t kFirstDate = platform::hart::HartDate{}.packed();

// An item without a reference gives an empty name, so that messages can be built for it as well.
std::string referenceName(const DDDataItem& item) {
    return item.Reference() ? item.Reference()->Name() : std::string();
}

/// Bit strings, times, dates with time and durations have no byte layout here.
bool isUnsupported(DDVariableTypeCode code) noexcept {
    return code == hart::ddvTBitString || code == hart::ddvTTime || code == hart::ddvTDateAndTime ||
           code == hart::ddvTDuration;
}

/// An offset as the byte buffer takes it; beyond its range no reply can reach, so it counts as
/// a read beyond the end.
std::int32_t bufferOffset(std::int64_t offset) {
    // Offsets are counted in 64 bits and narrowed here, so adding up field sizes cannot wrap into
    // a valid-looking position.
    if (offset < 0 || offset > std::numeric_limits<std::int32_t>::max())
        throw ComError(platform::com::kSubscriptOutOfRange, kSource,
                       "offset " + std::to_string(offset) + " is beyond any reply");
    return static_cast<std::int32_t>(offset);
}

/// The offset behind a field of `code` at `offset`; `offset` itself for a type without field.
/// Packed text takes size * 3 / 4 bytes, the new offset rounded half to even: peers lay
/// odd-sized packed fields out that way.
std::int64_t offsetBehind(DDVariableTypeCode code, std::int32_t size, std::int64_t offset) {
    // A negative size counts as 0; the offset cannot move backwards.
    const std::int64_t typeSize = std::max(size, 0);
    switch (code) {
    case hart::ddvTFloat:
        return offset + 4;
    case hart::ddvTDouble:
        return offset + 8;
    case hart::ddvTInteger:
    case hart::ddvTUnsigned:
    case hart::ddvTEnumerated:
    case hart::ddvTBitEnumerated:
    case hart::ddvTIndex:
    case hart::ddvTAscii:
    case hart::ddvTPassword:
        return offset + typeSize;
    case hart::ddvTPackedAscii:
        // The sum is rounded, not the size alone, so the start matters: 8 characters at 0 end at
        // 6, while 2 characters end at 2 both from offset 0 (1.5) and from offset 1 (2.5).
        return static_cast<std::int64_t>(
            platform::com::roundHalfEven(static_cast<double>(offset) + typeSize * 3.0 / 4.0));
    case hart::ddvTDate:
        return offset + 3;
    case hart::ddvTTimeValue:
        return offset + 4;
    // The unchanged offset doubles as the sign for a type without layout, which carriedValue tests
    // for.
    default:
        return offset;
    }
}

/// A whole number as the smallest of the usual integer variants that holds it.
Variant integerVariant(std::int64_t value) {
    // A 4-byte unsigned field can exceed the int32 range: 3000000000 becomes a 64-bit variant
    // instead of a negative number.
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())
        return Variant(static_cast<std::int32_t>(value));
    return Variant(static_cast<long long>(value));
}

/// The value under a mask as the field takes it: the low 32 bits of the number.
std::uint32_t maskedValue(const Variant& value) {
    // The cast works modulo 2 to the 32nd, so -1 becomes FFFFFFFF and can fill any mask.
    return static_cast<std::uint32_t>(value.toInt64());
}

/// Consecutive masked items share one field whose width the first item fixes: the bytes up to
/// the highest byte its mask touches. The field is done once the masks cover all its bits.
struct MaskedField {
    // Union of the masks seen so far; zero also means that no field is open, so add must get a
    // mask that is not zero.
    std::uint32_t accumulated = 0;
    std::int32_t width = 0;

    bool open() const noexcept { return accumulated != 0; }
    void add(std::uint32_t mask) noexcept {
        accumulated |= mask;
        // Later masks do not widen the field. F000 followed by 0FFF gives a width of 2 and
        // completes at FFFF, so the item that touches the highest byte has to come first.
        if (width == 0)
            width = accumulated > 0xFFFFFFu ? 4
                    : accumulated > 0xFFFFu ? 3
                    : accumulated > 0xFFu   ? 2
                                            : 1;
    }
    bool complete() const noexcept {
        // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined; for a
        // width of 2 the shift gives 10000 less 1, which is FFFF.
        const std::uint32_t all = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1u;
        return (accumulated & all) == all;
    }
    // Moves past the whole field even if some of its bits were not covered, and resets the state
    // for the next masked run.
    void close(std::int64_t& offset) noexcept {
        offset += width;
        accumulated = 0;
        width = 0;
    }
};

/// Writes `value` as a field of `code` at `offset`.
void writeField(ByteBuffer& buffer, std::int32_t offset, const DDVariable& variable,
                const Variant& value) {
    // This size counts for integers and text; float, double, date and time value have fixed widths
    // that must match offsetBehind.
    const auto size = variable.TypeInfo().Size();
    switch (variable.TypeInfo().TypeCode()) {
    case hart::ddvTFloat:
        // Tested as a double before narrowing, so infinity and NaN are both sent as the one
        // pattern.
        if (!std::isfinite(value.toDouble()))
            buffer.putHex(offset, 4, kSingleNotANumber);
        else
            buffer.putSingle(offset, SingleToSend(variable.TypeInfo(), value));
        break;
    case hart::ddvTDouble:
        if (const double d = value.toDouble(); !std::isfinite(d))
            buffer.putHex(offset, 8, kDoubleNotANumber);
        else
            buffer.putDouble(offset, d);
        break;
    case hart::ddvTInteger:
        buffer.Signed(offset, size, value.toInt64());
        break;
    case hart::ddvTUnsigned:
    case hart::ddvTEnumerated:
    case hart::ddvTBitEnumerated:
    case hart::ddvTIndex:
        buffer.Unsigned(offset, size, value.toInt64());
        break;
    case hart::ddvTAscii:
    case hart::ddvTPassword:
        buffer.putText(offset, size, value.toString());
        break;
    case hart::ddvTPackedAscii:
        buffer.putPackedAscii(offset, size, value.toString());
        break;
    case hart::ddvTDate:
        buffer.Signed(offset, 3, value.toInt64());
        break;
    case hart::ddvTTimeValue:
        buffer.Unsigned(offset, 4, TimeValueCount(value));
        break;
    // Writes nothing for a type without layout; the callers sort those types out beforehand.
    default:
        break;
    }
}

/// Reads the field of `variable`'s type at `offset`; raises for a read beyond the reply and for
/// a type without layout.
Variant readField(const ByteBuffer& buffer, std::int32_t offset, const DDVariable& variable) {
    // The counterpart of writeField: a type added to one of them needs the same width in the other
    // and in offsetBehind, or the items behind it shift.
    const auto size = variable.TypeInfo().Size();
    switch (variable.TypeInfo().TypeCode()) {
    case hart::ddvTFloat:
        return Variant(buffer.getSingle(offset));
    case hart::ddvTDouble:
        return Variant(buffer.getDouble(offset));
    case hart::ddvTInteger:
        return Variant(buffer.Signed(offset, size));
    case hart::ddvTUnsigned:
    case hart::ddvTEnumerated:
    case hart::ddvTBitEnumerated:
    case hart::ddvTIndex:
        // Goes through integerVariant because the upper half of a 4-byte unsigned range does not
        // fit an int32.
        return integerVariant(buffer.Unsigned(offset, size));
    case hart::ddvTAscii:
    case hart::ddvTPassword:
        return Variant(buffer.getText(offset, size));
    case hart::ddvTPackedAscii:
        return Variant(buffer.getPackedAscii(offset, size));
    case hart::ddvTDate: {
        const Variant date(buffer.Signed(offset, 3));
        // A date that was read but is rejected by the variable is replaced and not raised, so it
        // does not make the whole reply count as short.
        return variable.CheckValue(date) ? date : Variant(kFirstDate);
    }
    case hart::ddvTTimeValue:
        return StoredTimeValue(buffer.Unsigned(offset, 4));
    default:
        throw ComError(platform::com::kTypeMismatch, kSource,
                       "variable '" + variable.Definition().Name() + "' has type code " +
                           std::to_string(variable.TypeInfo().TypeCode()) +
                           ", which has no reply layout");
    }
}

/// `value` as a request carries it for `variable` and a reply brings it back; nullopt for a
/// value or a type the codec does not carry.
std::optional<Variant> carriedValue(const DDVariable& variable, const Variant& value) {
    const auto code = variable.TypeInfo().TypeCode();
    // Measured from offset 0, the end equals the field's length in bytes; 0 means no layout or a
    // size of zero.
    const auto end = offsetBehind(code, variable.TypeInfo().Size(), 0);
    if (isUnsupported(code) || end <= 0 || value.isEmpty() || value.isNull())
        return std::nullopt;
    std::optional<Variant> carried;
    ignoreErrors([&] {
        ByteBuffer buffer;
        // The buffer gets its full length before the write, so the read back finds a complete
        // field.
        buffer.setLength(bufferOffset(end));
        writeField(buffer, 0, variable, value);
        // Reading back what was just written applies the field's width and rounding to the value;
        // a raise in either step leaves nullopt.
        carried = readField(buffer, 0, variable);
    });
    return carried;
}

// Stores a device value as available, no longer initial and free of error text. The callers test
// Info and ToBeWritten first, since this would overwrite a change that waits to be sent.
void takeReplyValue(DDVariable& variable, Variant value) {
    variable.SetErrorText("");
    variable.SetValue(std::move(value));
    variable.SetAvailable(true);
    variable.SetInitialValue(false);
    variable.SetGiver(platform::hart::ValueGiver::Device);
}

} // namespace

CCommunicationObject::~CCommunicationObject() {
    Class_Terminate();
}

// Shared start of both kinds of exchange. The tick count serves to measure elapsed time, while the
// local time is what the response monitor is given; setting m_TimeStamp is what lets IsTimeOut
// begin to count.
void CCommunicationObject::initialize(const std::shared_ptr<hart::IDDComponents>& set,
                                      const std::string& invokeId, std::int32_t kind) {
    auto& clock = platform::async::Dispatcher::current().clock();
    m_ResponseData = ByteBuffer();
    m_RequestData = ByteBuffer();
    m_Finished = false;
    m_InvokeID = invokeId;
    m_Kind = kind;
    m_components = set;
    m_TimeStamp = clock.tickCount();
    m_StartTime = clock.localNow();
}

void CCommunicationObject::InitializeSync(const std::shared_ptr<hart::IDDComponents>& nComponents,
                                          const std::string& nInvokeID, std::int32_t Kind,
                                          std::int16_t number,
                                          std::optional<hart::DDTransaction> nTransaction) {
    initialize(nComponents, nInvokeID, Kind);
    m_IsAsync = false;
    m_number = number;
    m_Transaction = std::move(nTransaction);
}

void CCommunicationObject::InitializeASync(
    const std::shared_ptr<hart::IDDComponents>& nComponents, const std::string& nInvokeID,
    std::int32_t Kind, std::shared_ptr<hart::DDTransactionDef> nTransactionDef) {
    initialize(nComponents, nInvokeID, Kind);
    m_IsAsync = true;
    // The number is read before the pointer is moved away on the next line; a null definition
    // gives command 0.
    m_number = nTransactionDef ? nTransactionDef->Command().Number() : 0;
    m_TransactionDef = std::move(nTransactionDef);
}

// Decides whether waiting for the answer should end, and if so marks the exchange through
// SetTimeOut. Elapsed time alone is not final: the response monitor is asked and can let the
// exchange go on.
bool CCommunicationObject::IsTimeOut(std::int32_t TimeOutMS, bool, bool) {
    if (!m_TimeStamp)
        return false;
    bool elapsed = false;
    ignoreErrors([&] {
        const auto now = platform::async::Dispatcher::current().clock().tickCount();
        // The limit itself is still in time: with 1000 ms the timeout begins at 1001. A negative
        // limit counts as 0.
        elapsed = platform::async::ticksSince(*m_TimeStamp, now) >
                  static_cast<std::uint32_t>(std::max(TimeOutMS, 0));
    });
    // With the monitor window open the check goes on before the time is up, so the monitor can end
    // an exchange early.
    if (!elapsed && !ResponseMonitor::WindowOpen())
        return false;

    ObjectPtr monitor;
    ignoreErrors([&] { monitor = platform::com::CreateObject(ResponseMonitor::ProgID); });
    if (!monitor) {
        // Without the monitor the elapsed time alone decides; otherwise an exchange whose
        // answer never comes would hold its caller for ever.
        if (!elapsed)
            return false;
        SetTimeOut(true);
        return true;
    }
    // Starts as false, so a monitor of another type or a failing CheckEntry ends the exchange
    // instead of leaving it waiting.
    bool goOn = false;
    ignoreErrors([&] {
        const auto typed = std::dynamic_pointer_cast<ResponseMonitor>(monitor);
        if (!typed)
            return;
        // Whether a transaction is named as asynchronous follows from the presence of its
        // definition, which InitializeASync stores.
        const char* name = m_Kind == kTransaction ? (m_TransactionDef ? "ASyncTrans" : "SyncTrans")
                           : m_Kind == kConnect   ? "Connect"
                                                  : "Disconnect";
        goOn = typed->CheckEntry(m_InvokeID, name, m_StartTime);
    });
    if (goOn)
        return false;
    SetTimeOut(true);
    return true;
}

void CCommunicationObject::SetTimeOut(bool Verbatime) {
    // Both flags are set before the message is built, so the exchange is over even if showing the
    // warning fails.
    m_TimedOut = true;
    m_Finished = true;
    if (!Verbatime)
        return;
    ignoreErrors([&] {
        if (!components())
            return;
        std::string text;
        if (m_Kind == kTransaction) {
            // A synchronous exchange has its number in m_Transaction and an asynchronous one in
            // its definition; with neither there is no text to show. Command 3, transaction 0 and
            // invoke id 12 read "Transaction 12:C3T0 timed out!".
            std::int32_t transaction = 0;
            if (m_Transaction)
                transaction = m_Transaction->Number();
            else if (m_TransactionDef)
                transaction = m_TransactionDef->TransactionNumber();
            else
                return;
            text = "Transaction " + m_InvokeID + ":C" + std::to_string(m_number) + "T" +
                   std::to_string(transaction) + " timed out!";
        } else if (m_Kind == kConnect) {
            text = "ConnectRequest " + m_InvokeID + " timed out!";
        } else {
            text = "DisconnectRequest " + m_InvokeID + " timed out!";
        }
        ShowCommunicationWarning(text);
    });
}

// Shows the warning and then traces it; without a user interface it does neither.
void CCommunicationObject::ShowCommunicationWarning(const std::string& text) {
    const auto set = components();
    const auto gui = set ? set->DDGUI() : nullptr;
    if (!gui)
        return;
    // The interface wants a variable for the id, but its value is not used afterwards.
    std::int32_t displayId = 0;
    gui->ShowUserMessage(displayId, 16, "Communication Warning", text, "", -1, nullptr);
    if (const auto tracer = gui->TraceObject())
        tracer->TraceText(platform::hart::kTraceCommunicationWarning, text);
}

// Passes a codec message to the communication channel. Errors are swallowed, so reporting a bad
// item does not stop the encoding or decoding that found it.
void CCommunicationObject::showDDMessage(std::int32_t textId, std::int16_t severity,
                                         const std::string& name) {
    ignoreErrors([&] {
        const auto channel = ComParent();
        if (!channel)
            return;
        // This message has no placeholder, so the name is ignored and callers pass an empty one.
        if (textId == idErrMaskRequ) {
            channel->ShowDDErrorMessage(textId, severity, nullptr);
            return;
        }
        platform::com::Collection<Variant> arguments;
        arguments.add(Variant(name), "s");
        channel->ShowDDErrorMessage(textId, severity, &arguments);
    });
}

// Encodes over the bytes that m_RequestData already holds, whereas BuildResponseData begins with
// an empty buffer. Without a transaction the request stays as it is.
void CCommunicationObject::BuildRequestData(bool) {
    if (m_Transaction)
        EncodeItems(m_Transaction->RequestItems(), m_RequestData);
}

void CCommunicationObject::BuildResponseData(bool) {
    m_ResponseData = ByteBuffer();
    if (m_Transaction)
        EncodeItems(m_Transaction->ReplyItems(), m_ResponseData);
}

// Lays the items out one behind the other in a local buffer and then copies it over the start of
// the target. Masked items share a field, variables take the width of their type and constants
// take one byte.
void CCommunicationObject::EncodeItems(const DDDataItemList& items, ByteBuffer& target) {
    ByteBuffer local;
    MaskedField field;
    std::int64_t offset = 0;
    // A command number above 255 does not fit one byte, so it travels as two bytes in front of the
    // items.
    if (m_number > 255) {
        local.Signed(0, 2, m_number);
        offset = 2;
    }
    for (const DDDataItem& item : items) {
        const auto mask = static_cast<std::uint32_t>(item.Mask());
        // An unmasked item ends a field whose masks are incomplete. After a lone mask 0F the field
        // still takes its one byte, so the next item starts one byte further on.
        if (mask == 0 && field.open()) {
            showDDMessage(idErrMaskRequ, kSyntaxError, {});
            field.close(offset);
        }
        if (mask != 0) {
            // Stays 0 if the variable is missing or its value does not convert; the item's bits
            // are then written as zeros and the field keeps its place.
            std::uint32_t value = 0;
            if (isVariableItem(item) && !item.Variable())
                showDDMessage(idErrVarNameNotDefined, kCriticalError, referenceName(item));
            else
                ignoreErrors([&] {
                    value = maskedValue(isVariableItem(item) ? item.Variable()->Value()
                                                             : item.ConstantValue());
                });
            field.add(mask);
            ignoreErrors([&] { local.putMasked(bufferOffset(offset), field.width, mask, value); });
            // Until the field is complete the offset stays put, so the next masked item writes
            // into the same bytes.
            if (field.complete())
                field.close(offset);
        } else if (isVariableItem(item)) {
            if (!item.Variable()) {
                showDDMessage(idErrVarNameNotDefined, kCriticalError, referenceName(item));
                // Without a variable there is no type and so no width: the item takes no bytes,
                // and the next one starts at the same offset.
                continue;
            }
            // Set inside the lambda, which cannot break out of the loop by itself.
            bool stop = false;
            ignoreErrors([&] {
                const DDVariable* variable = &*item.Variable();
                // A variable being computed right now may be stale in the item: the database
                // holds its current value.
                std::optional<WorkerDBEntry> current;
                // The pointer may lead into the entry held by current, which is why that is
                // declared outside the conditions and lives until the field is written.
                if (variable->InRecursion())
                    if (const auto set = components())
                        if (const auto db = set->DDWorkerDB())
                            if ((current = db->ReadObject(variable->Definition())))
                                variable = &current->MakeVariable();
                const auto code = variable->TypeInfo().TypeCode();
                // A type without layout ends the encoding quietly if the variable is in recursion;
                // otherwise it is reported and skipped without taking bytes.
                if (isUnsupported(code)) {
                    if (item.Variable()->InRecursion())
                        stop = true;
                    else
                        showDDMessage(idErrUnsupportedType, kCriticalError,
                                      variable->Definition().Name());
                    return;
                }
                const auto next = offsetBehind(code, variable->TypeInfo().Size(), offset);
                ignoreErrors(
                    [&] { writeField(local, bufferOffset(offset), *variable, variable->Value()); });
                // A value that could not be written still takes its field, so the items
                // behind it stay where the device expects them.
                if (next > local.length())
                    local.setLength(bufferOffset(next));
                offset = next;
            });
            if (stop)
                break;
        } else {
            ignoreErrors(
                [&] { local.Unsigned(bufferOffset(offset), 1, item.ConstantValue().toInt64()); });
            // As with variables, a constant that could not be written still takes its byte.
            if (offset + 1 > local.length())
                ignoreErrors([&] { local.setLength(bufferOffset(offset + 1)); });
            offset += 1;
        }
    }
    // With nothing encoded the target keeps its content.
    if (local.length() == 0)
        return;
    auto bytes = target.bytes();
    // The target grows but does not shrink: 3 new bytes over 5 old ones replace the first three
    // and keep the last two.
    if (bytes.size() < local.bytes().size())
        bytes.resize(local.bytes().size());
    std::copy(local.bytes().begin(), local.bytes().end(), bytes.begin());
    target.setBytes(std::move(bytes));
}

// Takes the reply bytes into the transaction's variables. True means the walk ended without an
// error, also when there is no transaction; on false the items read before the failing one keep
// their new values.
bool CCommunicationObject::ReadReply() {
    if (!m_Transaction)
        return true;
    auto& items = m_Transaction->ReplyItems();
    const ByteBuffer& reply = m_ResponseData;
    MaskedField field;
    std::int64_t offset = 0;
    const std::int32_t count = items.Count();
    // The items are counted from 1, which the comparison with 3 below depends on.
    for (std::int32_t j = 1; j <= count; ++j) {
        try {
            // The echo sits behind the first two reply items, unlike in EncodeItems, where the
            // number comes first.
            if (j == 3 && m_number > 255) {
                // The echo of the extended command number: a reply too short for it is as
                // short as any other.
                reply.Signed(bufferOffset(offset), 2);
                offset += 2;
            }
            DDDataItem& item = items.Item(j);
            const auto mask = static_cast<std::uint32_t>(item.Mask());
            if (mask == 0 && field.open()) {
                showDDMessage(idErrMaskRequ, kSyntaxError, {});
                field.close(offset);
            }
            if (mask != 0) {
                field.add(mask);
                // Read outside the ignoreErrors below, so a reply that ends inside the field
                // raises and counts as short, even for a constant.
                const auto bits = reply.getMasked(bufferOffset(offset), field.width, mask);
                if (isVariableItem(item))
                    ignoreErrors([&] {
                        if (!item.Variable()) {
                            showDDMessage(idErrVarNameNotDefined, kCriticalError,
                                          referenceName(item));
                            return;
                        }
                        DDVariable& variable = *item.Variable();
                        // The bits of an Info item or of a variable with a waiting change are read
                        // but not stored, so the user's value survives the reply.
                        if (item.Info() || variable.ToBeWritten())
                            return;
                        // With the mask FF, a variable that holds 1234 hex and a reply byte of 56
                        // hex, the stored value becomes 1256 hex.
                        std::int64_t value = bits;
                        // A whole-byte field keeps the variable's bits above that byte.
                        if (mask == 0xFFu && variable.Value().isNumberType())
                            value = (variable.Value().toInt64() & ~std::int64_t{0xFF}) | bits;
                        takeReplyValue(variable, integerVariant(value));
                    });
                if (field.complete())
                    field.close(offset);
            } else if (isVariableItem(item)) {
                // Without the type the position of the later items is unknown, so this raises and
                // ends the walk, where a masked item in the same state is just reported.
                if (!item.Variable())
                    throw ComError(platform::com::E_POINTER, kSource,
                                   "no variable bound to reply item '" + referenceName(item) + "'");
                DDVariable& variable = *item.Variable();
                const auto code = variable.TypeInfo().TypeCode();
                // Ends the walk as a success and leaves the remaining items as they were, in step
                // with the quiet stop in EncodeItems.
                if (isUnsupported(code) && variable.InRecursion())
                    return true;
                // Read even if the value is not stored afterwards: the read proves that the reply
                // is long enough for the field.
                Variant value = readField(reply, bufferOffset(offset), variable);
                offset = offsetBehind(code, variable.TypeInfo().Size(), offset);
                if (!item.Info() && !variable.ToBeWritten())
                    takeReplyValue(variable, std::move(value));
            } else {
                // The byte is not compared with the item's constant; reading it checks that the
                // reply reaches this far.
                reply.Unsigned(bufferOffset(offset), 1);
                offset += 1;
            }
        } catch (const std::exception&) {
            // Any exception in the walk ends up here, not just a read beyond the end, and marks
            // the variables from the failing item on.
            markShortReply(j);
            return false;
        }
    }
    return true;
}

// Puts the short-reply error on the variables from this position to the end and on the channel. It
// is called from ReadReply, which has made sure that there is a transaction.
void CCommunicationObject::markShortReply(std::int32_t from) {
    auto& items = m_Transaction->ReplyItems();
    for (std::int32_t j = from; j <= items.Count(); ++j) {
        DDDataItem& item = items.Item(j);
        // A variable that already has an error keeps it, so the earlier cause is not hidden.
        if (!isVariableItem(item) || !item.Variable() || item.Variable()->ErrorCode() != 0)
            continue;
        item.Variable()->SetErrorCode(kShortReplyError);
        item.Variable()->SetErrorText(kShortReplyText);
    }
    ignoreErrors([&] {
        const auto set = components();
        const auto channel = set ? set->HARTComm() : nullptr;
        // The channel's result is changed just when its first status value is 0, so an error
        // already recorded there stays.
        if (channel && channel->LastStatus()[0] == 0)
            channel->SetLastResult(kChannelError);
    });
}

// Compares two values as the device would see them, by encoding and decoding both. For an integer
// variable, 5 as a 16-bit number and 5.0 as a double both come back as the integer 5 and are the
// same.
bool CCommunicationObject::SameWhenCarried(const DDVariable& variable, const Variant& a,
                                           const Variant& b) {
    const auto carriedA = carriedValue(variable, a);
    const auto carriedB = carriedValue(variable, b);
    bool same = false;
    ignoreErrors([&] {
        // If neither value can be carried the originals are compared; if just one can, they
        // differ. A comparison that raises also counts as different.
        same = carriedA && carriedB ? platform::com::variantsEqual(*carriedA, *carriedB)
                                    : !carriedA && !carriedB && platform::com::variantsEqual(a, b);
    });
    return same;
}

// Gives the 0-based position, so the mask 30 hex gives 4. A mask of 0 gives 0 as well, the same as
// a mask of 1, so a caller that cares has to test for it.
std::int16_t CCommunicationObject::LowestSetBit(std::int32_t mask) noexcept {
    if (mask == 0)
        return 0;
    // Counted on the unsigned value, as countr_zero requires; a mask with just the sign bit gives
    // 31.
    return static_cast<std::int16_t>(std::countr_zero(static_cast<std::uint32_t>(mask)));
}

// Releases what the exchange holds and tells the interface that an asynchronous transaction has
// ended. It runs from the destructor, where an escaping exception would end the program, so the
// calls to other objects are guarded.
void CCommunicationObject::Class_Terminate() {
    ignoreErrors([&] {
        const auto set = components();
        if (!set || !m_TransactionDef)
            return;
        // Moved out before the signal is sent, so the member is already empty while the interface
        // reacts, and a second call sends no second signal.
        const auto definition = std::move(m_TransactionDef);
        if (const auto gui = set->DDGUI())
            gui->LifeSignal(kLifeSignalTransactionFinished, Variant(definition));
    });
    // Still needed after the move: without components the block above returns early and leaves the
    // definition in place.
    m_TransactionDef.reset();
    m_LockObject.reset();
    // The monitor is created just when its window is open, since otherwise there is no entry on
    // display to remove.
    if (ResponseMonitor::WindowOpen())
        ignoreErrors([&] {
            const auto monitor = std::dynamic_pointer_cast<ResponseMonitor>(
                platform::com::CreateObject(ResponseMonitor::ProgID));
            if (monitor)
                monitor->DeleteEntry(m_InvokeID);
        });
    // Released last, because the signal above reaches the interface through the components.
    m_components.reset();
}

} // namespace lib
