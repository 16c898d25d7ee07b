// The kernel's transactions with the device: choosing the command that reads or writes a
// variable, running a command transaction and evaluating its reply, and the variable reads and
// writes built on them.
#include "Lib/kernel/CHARTKernel.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/ValueAge.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDSiStorManager.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/COptCommandData.h"
#include "Lib/database/TransferSupport.h"
#include "Lib/kernel/KernelTraceScope.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/DDEnums.h"
#include "platform/hart/DDList.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDWorkerDB.h"

#include <utility>
#include <vector>

namespace lib {

using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDDataItemList;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectList;
using platform::hart::DDObjectRef;
using platform::hart::DDTransaction;
using platform::hart::DDTransactionDef;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;

namespace {

constexpr const char* kSource = "CHARTKernel";
/// The evaluation's result for a response code the DD defines as an error (busy excepted).
constexpr std::int32_t kDefinedErrorResult = 0x100000;
/// The object-error text "impossible to communicate with device", given to an exchange without
/// a reply.
constexpr std::int32_t kNoReplyText = idDDErrorCodes + 2;

/// The same DD object, its name spelt in any case: the worker database and the summaries of
/// static commands find names that way, so the matches must not be stricter.
bool sameObject(const DDObjectRef& a, const DDObjectRef& b) noexcept {
    return a.Kind() == b.Kind() && platform::com::equalsIgnoringCase(a.Name(), b.Name());
}

/// A variable item that refers to `variable`.
bool isItemOf(const DDDataItem& item, const DDObjectRef& variable) {
    return isVariableItem(item) && item.Reference() && sameObject(*item.Reference(), variable);
}

/// Equal by the runtime's comparison of values (any number kind); unlike kinds raise.
bool sameValue(const Variant& a, const Variant& b) {
    const auto order = platform::com::compareVariants(a, b);
    return order && *order == 0;
}

bool listHolds(const DDObjectList& list, const DDObjectRef& ref) {
    for (const auto& entry : list)
        if (entry.Compare(ref))
            return true;
    return false;
}

} // namespace

// ---- the matches -----------------------------------------------------------------------------

CHARTKernel::TransactionDefPtr CHARTKernel::MatchDirect(bool write, const DDCommand& command,
                                                        const DDTransaction& transaction,
                                                        const DDObjectRef& variable) {
    if (write) {
        for (const auto& item : transaction.RequestItems())
            if (isItemOf(item, variable) && !item.Info())
                return std::make_shared<DDTransactionDef>(command, transaction.Number());
        return nullptr;
    }
    for (const auto& reply : transaction.ReplyItems()) {
        if (!isItemOf(reply, variable) || reply.Info())
            continue;
        // A variable the request addresses or qualifies is not what the reply delivers.
        bool qualifiedInRequest = false;
        for (const auto& request : transaction.RequestItems())
            if (isItemOf(request, variable) && (request.Index() || request.Info())) {
                qualifiedInRequest = true;
                break;
            }
        if (!qualifiedInRequest)
            return std::make_shared<DDTransactionDef>(command, transaction.Number());
    }
    return nullptr;
}

CHARTKernel::TransactionDefPtr CHARTKernel::MatchFullestWrite(const DDCommand& command,
                                                              const DDObjectRef& variable) {
    // A command may offer a value in a short form, as older devices take it, and in a fuller
    // one that carries more values with it (command 6 with the loop current mode). A device
    // takes what the short form leaves out by a rule of its own, not from the data set: the
    // fullest form is sent, and a device that knows only the short form ignores the rest.
    TransactionDefPtr fullest;
    std::int32_t most = -1;
    for (const auto& transaction : command.Transactions()) {
        auto match = MatchDirect(true, command, transaction, variable);
        if (!match)
            continue;
        std::int32_t carried = 0;
        for (const auto& item : transaction.RequestItems())
            if (isVariableItem(item))
                ++carried;
        if (carried > most) {
            most = carried;
            fullest = std::move(match);
        }
    }
    return fullest;
}

bool CHARTKernel::CollectionContains(const DDObjectRef& collection, const DDObjectRef& variable) {
    const auto members = GetCollection(collection);
    if (!members)
        return false;
    for (const auto& member : members->Members()) {
        if (sameObject(member.Reference(), variable))
            return true;
        if (member.Reference().Kind() == DDObjectKind::Collection &&
            CollectionContains(member.Reference(), variable))
            return true;
    }
    return false;
}

CHARTKernel::TransactionDefPtr CHARTKernel::MatchIndexed(bool write, DDCommand& command,
                                                         DDTransaction& transaction,
                                                         const DDObjectRef& target) {
    TransactionDefPtr result;
    // The request list may change under the walk (the command is re-fetched), so walk a copy.
    const DDDataItemList request = transaction.RequestItems();
    for (const auto& item : request) {
        if (!isVariableItem(item) || !item.Index() || !item.Reference())
            continue;
        const auto index = GetVariable(*item.Reference());
        if (!index || index->TypeInfo().TypeCode() != platform::hart::ddvTIndex ||
            !index->TypeInfo().IndexArray())
            continue;
        const auto array = *index->TypeInfo().IndexArray();
        for (const auto& element : array.Elements()) {
            const auto& ref = element.Reference();
            const bool matches = ref.Kind() == DDObjectKind::Collection
                                     ? CollectionContains(ref, target)
                                     : sameObject(ref, target);
            if (!matches)
                continue;
            // A later index item whose array also holds the target is bound in turn and its
            // choice replaces the earlier one; a later item that finds nothing leaves the
            // earlier choice standing, since that one is complete and still right.
            if (auto choice = BindIndexed(write, command, transaction, array.Definition(),
                                          element.Index(), *item.Reference(), target)) {
                result = std::move(choice);
                break;
            }
        }
    }
    return result;
}

CHARTKernel::TransactionDefPtr
CHARTKernel::BindIndexed(bool write, DDCommand& command, DDTransaction& transaction,
                         const DDObjectRef& arrayDefinition, std::int16_t elementIndex,
                         const DDObjectRef& indexVariable, const DDObjectRef& target) {
    const auto db =
        workerDB(write ? "CHARTKernel.BindIndexedWrite" : "CHARTKernel.BindIndexedRead");
    std::optional<platform::hart::DDList> saved;
    if (target.Kind() == DDObjectKind::Variable) {
        saved.emplace();
        for (const auto& item : transaction.RequestItems())
            if (isVariableItem(item) && item.Info() && item.Reference())
                if (auto entry = db->ReadObject(*item.Reference()))
                    saved->Add(std::move(*entry));
    }

    auto index = GetVariable(indexVariable);
    if (!index)
        return nullptr;
    index->SetValue(Variant(static_cast<short>(elementIndex)));
    index->SetAvailable(true);
    auto indexEntry = db->ReadObject(indexVariable);
    if (indexEntry) {
        indexEntry->MakeVariable().TakeOver(*index);
        db->WriteObject(*indexEntry);
    }

    // An array that is itself an element of an outer indexed array has the outer index set
    // first; a nested choice already re-fetched the command for it.
    if (auto nested = MatchIndexed(write, command, transaction, arrayDefinition)) {
        command = nested->Command();
        if (const auto* nestedTransaction = nested->Transaction())
            transaction = *nestedTransaction;
    } else {
        if (target.Kind() == DDObjectKind::Variable)
            SpreadIndexes(write, transaction, indexVariable);
        if (auto fresh = GetSafeCommand(command.Definition())) {
            if (const auto* same = fresh->Transactions().ItemByNumber(transaction.Number())) {
                transaction = *same;
                command = std::move(*fresh);
            }
        }
    }

    auto result = MatchDirect(write, command, transaction, target);
    if (result) {
        if (auto* chosen = result->Transaction()) {
            const auto bind = [&](DDDataItemList& items) {
                for (auto& item : items)
                    if (isItemOf(item, index->Definition()))
                        item.SetVariable(*index);
            };
            bind(chosen->RequestItems());
            bind(chosen->ReplyItems());
        }
    }
    if (saved)
        for (const auto& entry : *saved)
            db->WriteObject(entry);
    return result;
}

void CHARTKernel::SpreadIndexes(bool write, const DDTransaction& transaction,
                                const DDObjectRef& indexVariable) {
    const auto db =
        workerDB(write ? "CHARTKernel.SpreadIndexesForWrite" : "CHARTKernel.SpreadIndexesForRead");
    DDObjectList used;
    const auto variableOf = [&](const DDObjectRef& ref) -> std::optional<DDVariable> {
        auto entry = db->ReadObject(ref);
        if (!entry)
            return std::nullopt;
        return entry->MakeVariable();
    };
    const auto needsOperation = [&](const DDVariable& v) {
        return write ? v.ToBeWritten() : !isAvailableNow(v);
    };
    for (const auto& item : transaction.RequestItems()) {
        if (!isVariableItem(item) || !item.Reference())
            continue;
        auto slotEntry = db->ReadObject(*item.Reference());
        if (!slotEntry)
            throw ComError(E_INVALIDARG, kSource,
                           "the worker database holds no index variable named '" +
                               item.Reference()->Name() + "'");
        const DDVariable slot = slotEntry->MakeVariable();
        if (slot.TypeInfo().TypeCode() != platform::hart::ddvTIndex || !item.Index() ||
            item.Reference()->Compare(indexVariable))
            continue;
        const auto& array = slot.TypeInfo().IndexArray();
        std::optional<DDObjectRef> current;
        if (array)
            ignoreErrors([&] {
                for (const auto& element : array->Elements())
                    if (sameValue(Variant(static_cast<short>(element.Index())), slot.Value())) {
                        current = element.Reference();
                        break;
                    }
            });
        std::optional<DDVariable> held;
        if (current) {
            if (write) {
                ignoreErrors([&] { held = variableOf(*current); });
            } else {
                auto entry = db->ReadObject(*current);
                if (!entry)
                    throw ComError(E_INVALIDARG, kSource,
                                   "the index of '" + item.Reference()->Name() +
                                       "' addresses no entry of the worker database");
                if (entry->ObjectDefinition().Kind() == DDObjectKind::Variable)
                    held = entry->MakeVariable();
            }
        } else if (!write) {
            throw ComError(E_INVALIDARG, kSource,
                           "the index of '" + item.Reference()->Name() +
                               "' addresses no element of its array");
        }
        if (held && array && (!needsOperation(*held) || listHolds(used, held->Definition()))) {
            for (const auto& element : array->Elements()) {
                std::optional<DDVariable> candidate;
                ignoreErrors([&] { candidate = variableOf(element.Reference()); });
                if (!candidate)
                    throw ComError(E_INVALIDARG, kSource,
                                   "the array element '" + element.Reference().Name() +
                                       "' is no variable of the worker database");
                if (needsOperation(*candidate) && !listHolds(used, candidate->Definition())) {
                    current = element.Reference();
                    db->WriteValue(*item.Reference(), Variant(static_cast<short>(element.Index())));
                    break;
                }
            }
        }
        if (current)
            used.Add(*current);
    }
}

// ---- the search ------------------------------------------------------------------------------

const CHARTKernel::StaticCommandSummary*
CHARTKernel::staticCommandSummary(const DDObjectRef& command) const {
    const auto found = m_StaticCommandSummaries.find(command.FoldedName());
    return found == m_StaticCommandSummaries.end() ? nullptr : &found->second;
}

void CHARTKernel::rememberStaticCommand(const DDObjectRef& reference, const DDCommand& command) {
    if (m_StaticCommandSummaries.contains(reference.FoldedName()))
        return;
    // Only the worker database's own class knows which objects are static.
    const auto db = std::dynamic_pointer_cast<CDDWorkerDB>(workerDB("CHARTKernel.FindReadCommand"));
    if (!db || !db->IsStaticObject(reference))
        return;
    StaticCommandSummary summary;
    for (const auto& transaction : command.Transactions()) {
        for (const auto* items : {&transaction.RequestItems(), &transaction.ReplyItems()})
            for (const auto& item : *items)
                if (isVariableItem(item) && item.Reference())
                    summary.referenced.insert(item.Reference()->Name());
        for (const auto& item : transaction.RequestItems())
            if (isVariableItem(item) && item.Index() && item.Reference())
                summary.indexed = true;
    }
    m_StaticCommandSummaries.emplace(reference.Name(), std::move(summary));
}

bool CHARTKernel::holdsForAnyValues(const ResolvedCommand& memo, CDDWorkerDB& db) const {
    return memo.command && memo.database == &db && memo.computed.record &&
           memo.computed.record->seen.empty() && !m_DetectConditionalObjects &&
           !m_AutoDetectStaticObjects && &db == m_RecordsDatabase;
}

bool CHARTKernel::commandIndexReady(const CDDWorkerDB* db, std::int32_t count) {
    if (!db)
        return false;
    // Settled from stored commands whose computation saw no value: they hold as long as the
    // records apply to the same database.
    const bool recorded =
        !m_DetectConditionalObjects && !m_AutoDetectStaticObjects && db == m_RecordsDatabase;
    if (m_CommandIndex.count() != count || m_CommandIndexDatabase != db ||
        m_CommandIndexRecorded != recorded) {
        m_CommandIndex.reset(count);
        m_CommandIndexDatabase = db;
        m_CommandIndexRecorded = recorded;
    }
    return true;
}

CHARTKernel::TransactionDefPtr CHARTKernel::searchPass(bool write, bool indexed,
                                                       const DDObjectRef& Def,
                                                       const TransactionDefPtr& Prev) {
    const auto db =
        workerDB(write ? "CHARTKernel.FindWriteCommand" : "CHARTKernel.FindReadCommand");
    const auto concrete = std::dynamic_pointer_cast<CDDWorkerDB>(db);
    const std::int32_t operation =
        write ? platform::hart::kOperationWrite : platform::hart::kOperationRead;
    // Walked by position over the commands there at the start: every lookup of every variable
    // runs this walk, so the list is not copied for it.
    const std::int32_t count = m_CommandList.Count();
    // A continued search considers the commands from the first one that is Prev's command on;
    // every other reference to that command is considered as Prev's own.
    const DDObjectRef* prevCommand = Prev ? &Prev->Command().Definition() : nullptr;
    const auto nextOfPrev = [&](std::int32_t after) {
        return after < count
                   ? m_CommandList.Find(prevCommand->Name(), prevCommand->Kind(), after + 1)
                   : 0;
    };
    // The positions after `after` that can give the result: every one, or those the index
    // names, with Prev's.
    const auto nextPosition = [&](std::int32_t after) -> std::int32_t {
        if (!commandIndexReady(concrete.get(), count))
            return after < count ? after + 1 : 0;
        std::int32_t next = m_CommandIndex.next(after, Def, indexed, operation);
        if (prevCommand)
            if (const std::int32_t prev = nextOfPrev(after);
                prev != 0 && (next == 0 || prev < next))
                next = prev;
        return next;
    };
    const bool useIndex = commandIndexReady(concrete.get(), count);
    for (std::int32_t position = prevCommand ? nextOfPrev(0) : nextPosition(0);
         position != 0 && position <= count; position = nextPosition(position)) {
        // Only InitializeDB changes the list, and no search runs inside it.
        const DDObjectRef& ref = m_CommandList.Item(position);
        const bool isPrevCommand = prevCommand && prevCommand->Compare(ref);
        if (!isPrevCommand)
            if (const auto* summary = staticCommandSummary(ref)) {
                if (useIndex && m_CommandIndex.count() == count)
                    m_CommandIndex.settle(position, summary->referenced, summary->indexed);
                if (indexed ? !summary->indexed : !summary->referenced.contains(Def.Name()))
                    continue;
            }
        if (!write && db->IsCommandInRecursion(ref))
            continue;
        // A command is computed from values of the data set: fetched before, it is the same
        // unless a value has changed since (an indexed trial sets its index variable, a read
        // stores what the device answered). Only answers are kept: "nothing" may come from a
        // cycle that a fetch outside it does not meet.
        if (m_ResolvedCommands.size() < static_cast<std::size_t>(count))
            m_ResolvedCommands.resize(static_cast<std::size_t>(count));
        ResolvedCommand& memo = m_ResolvedCommands[static_cast<std::size_t>(position) - 1];
        std::shared_ptr<const DDCommand> command;
        if (isPrevCommand) {
            command = std::make_shared<const DDCommand>(Prev->Command());
        } else if (concrete && memo.command && memo.database == concrete.get() &&
                   computationHolds(memo.computed, *concrete)) {
            // No value changed since, or none of those the command's computation saw.
            command = memo.command;
        } else {
            const std::uint64_t generation = concrete ? concrete->ChangeGeneration() : 0;
            if (auto fetched = GetSafeCommand(ref)) {
                rememberStaticCommand(ref, *fetched);
                command = std::make_shared<const DDCommand>(std::move(*fetched));
                if (concrete)
                    // The record of the stored command is the one of the command fetched (a
                    // computation without record drops the old one).
                    memo = ResolvedCommand{concrete.get(),
                                           {generation, m_AttributeRecords.find(ref.FoldedName())},
                                           command};
            }
        }
        // A command that no value can change need not be visited again for a variable it does
        // not carry. The slot may have been refilled by a search inside the fetch: it is read
        // again here.
        if (useIndex && !isPrevCommand && !m_CommandIndex.isSettled(position) &&
            m_CommandIndex.count() == count) {
            const ResolvedCommand& stored =
                m_ResolvedCommands[static_cast<std::size_t>(position) - 1];
            if (holdsForAnyValues(stored, *concrete))
                m_CommandIndex.settle(position, *stored.command);
        }
        if (!command || command->Operation() != operation)
            continue;
        bool skipping = isPrevCommand;
        for (const auto& listed : command->Transactions()) {
            if (skipping) {
                if (listed.Number() == Prev->TransactionNumber())
                    skipping = false;
                continue;
            }
            if (!indexed && write) {
                if (auto result = MatchFullestWrite(*command, Def))
                    return result;
                break;
            }
            if (!indexed) {
                if (auto result = MatchDirect(write, *command, listed, Def))
                    return result;
                continue;
            }
            // An indexed trial may re-fetch the command: it works on copies.
            DDCommand trialCommand = *command;
            DDTransaction trial = listed;
            if (auto result = MatchIndexed(write, trialCommand, trial, Def))
                return result;
        }
    }
    return nullptr;
}

CHARTKernel::TransactionDefPtr CHARTKernel::askArrayCommands(bool write, const DDObjectRef& Def) {
    if (m_ArrayCommands->empty())
        return nullptr;
    const auto set =
        components(write ? "CHARTKernel.FindWriteCommand" : "CHARTKernel.FindReadCommand");
    // The entries share the collection with whoever handed it over; walk what is there now.
    const auto entries = m_ArrayCommands;
    for (const auto& entry : *entries) {
        if (!entry)
            continue;
        // An entry that answers has already set its index variable to the element's index.
        if (auto result =
                write ? entry->FindWriteCommand(*set, Def) : entry->FindReadCommand(*set, Def))
            return result;
    }
    return nullptr;
}

CHARTKernel::TransactionDefPtr CHARTKernel::searchCommand(bool write, const DDObjectRef& Def,
                                                          const TransactionDefPtr& Prev) {
    auto scope =
        openScope(write ? "CHARTKernel::FindWriteCommand" : "CHARTKernel::FindReadCommand");
    scope.Line("> Def: ", Def);
    if (!write) {
        if (Prev)
            scope.Line("> Prev: ", *Prev);
        else
            scope.Line("> Prev = Nothing");
    }
    // A continued search walks on from Prev; the shortcut answers only the first question.
    if (!Prev)
        if (auto result = askArrayCommands(write, Def)) {
            scope.Return(*result, 1);
            return result;
        }
    for (const bool indexed : {false, true})
        if (auto result = searchPass(write, indexed, Def, Prev)) {
            scope.Return(*result, 2);
            return result;
        }
    scope.ResultNothing();
    scope.Exit(3);
    return nullptr;
}

std::shared_ptr<DDTransactionDef>
CHARTKernel::FindReadCommand(const DDObjectRef& Def,
                             const std::shared_ptr<DDTransactionDef>& Prev) {
    auto scope = openScope("IDDKernel_FindReadCommand");
    scope.Line("> Def: ", Def);
    if (Prev)
        scope.Line("> Prev: ", *Prev);
    else
        scope.Line("> Prev = Nothing");
    auto result = searchCommand(false, Def, Prev);
    if (result)
        scope.Line("<Result = ", *result);
    else
        scope.ResultNothing();
    scope.Exit(3);
    return result;
}

std::shared_ptr<DDTransactionDef> CHARTKernel::FindWriteCommand(const DDObjectRef& Def) {
    auto scope = openScope("IDDKernel_FindWriteCommand");
    scope.Line("> Def: ", Def);
    auto result = searchCommand(true, Def, nullptr);
    if (result)
        scope.Line("<Result = ", *result);
    else
        scope.ResultNothing();
    scope.Exit(3);
    return result;
}

// ---- running a command transaction -----------------------------------------------------------

std::shared_ptr<platform::hart::IDDCommWrapper> CHARTKernel::channel(const char* member) const {
    auto wrapper = components(member)->HARTComm();
    if (!wrapper)
        throw ComError(E_POINTER, kSource,
                       std::string(member) + ": the set has no command channel");
    return wrapper;
}

void CHARTKernel::prepareTransaction(const DDCommand& command, DDTransaction& transaction,
                                     bool async, KernelTraceScope& scope,
                                     const char* invalidRequestExit, const char* invalidReplyExit) {
    const auto db = workerDB("CHARTKernel.PrepareTransaction");
    const auto bridge = gui("CHARTKernel.PrepareTransaction");
    // The values the device was asked for here and did not give.
    std::vector<DDObjectRef> unread;
    for (auto& item : transaction.RequestItems()) {
        if (!isVariableItem(item) || !item.Reference())
            continue;
        // An INFO item carries what the caller bound for this exchange (an index value).
        if (item.Info() && item.Variable())
            continue;
        item.SetVariable(GetVariable(*item.Reference()));
        if (!item.Variable())
            continue;
        const DDVariable& bound = *item.Variable();
        if (!bound.Valid()) {
            bridge->ObjectError(bound.Entry(), 3);
            scope.Exit(invalidRequestExit);
            continue;
        }
        if (item.Info() || isAvailableNow(bound))
            continue;
        bool skipRead = false;
        if (bound.UnitVariable())
            if (const auto unit = GetVariable(*bound.UnitVariable()))
                skipRead = unit->ToBeWritten() && VariableDisplayText(*unit) == bound.UnitText();
        if (skipRead)
            continue;
        item.SetVariable(ReadVariable(*item.Reference()));
        if (item.Variable() && item.Variable()->ErrorCode() != 0 && !item.Variable()->ToBeWritten())
            unread.push_back(*item.Reference());
    }
    for (auto& item : transaction.ReplyItems()) {
        if (!isVariableItem(item) || !item.Reference())
            continue;
        const DDDataItem* echo = nullptr;
        for (const auto& request : transaction.RequestItems())
            if (isItemOf(request, *item.Reference())) {
                echo = &request;
                break;
            }
        if (echo) {
            item.SetVariable(echo->Variable());
            continue;
        }
        if (item.Info() && item.Variable())
            continue;
        if (async && db->IsVariableInRecursion(*item.Reference())) {
            if (auto entry = db->ReadObject(*item.Reference()))
                item.SetVariable(entry->MakeVariable());
            continue;
        }
        item.SetVariable(GetVariable(*item.Reference()));
        if (item.Variable() && !item.Variable()->Valid()) {
            if (async)
                scope.Exit(invalidReplyExit);
            bridge->ObjectError(item.Variable()->Entry(), 6);
        }
    }
    if (command.Operation() == platform::hart::kOperationWrite)
        ExecutePreWrites(transaction.RequestItems());
    else if (command.Operation() == platform::hart::kOperationRead)
        ExecutePreReads(transaction.ReplyItems());
    // Values the pre-actions set are the ones sent.
    for (auto& item : transaction.RequestItems())
        if (isVariableItem(item) && !item.Info() && item.Reference())
            item.SetVariable(GetVariable(*item.Reference()));
    if (command.Operation() != platform::hart::kOperationRead) {
        refuseValuesNotHeld(transaction.RequestItems(), unread);
        carryInRequestUnits(transaction.RequestItems());
    }
}

void CHARTKernel::carryInRequestUnits(DDDataItemList& request) {
    const auto db =
        std::dynamic_pointer_cast<CDDWorkerDB>(workerDB("CHARTKernel.PrepareTransaction"));
    if (!db)
        return;
    for (auto& item : request) {
        if (!isVariableItem(item) || !item.Variable() || !item.Variable()->UnitVariable())
            continue;
        DDVariable& bound = *item.Variable();
        const auto unitItem =
            std::find_if(request.begin(), request.end(), [&](const DDDataItem& unit) {
                return &unit != &item && isItemOf(unit, *bound.UnitVariable()) && unit.Variable();
            });
        if (unitItem == request.end() || !holdsValue(*unitItem->Variable()))
            continue;
        // The device reads the numbers in the unit whose code goes with them, whoever gave the
        // code and whoever gave each number.
        auto unitText = VariableDisplayText(*unitItem->Variable());
        if (bound.UnitText() == unitText)
            continue;
        const auto value = db->ValueInUnit(bound, unitText);
        if (!value) {
            const std::string reason = "its value in " + bound.UnitText() + " cannot be given in " +
                                       unitText + ", the unit its request carries";
            db->SetVariableError(bound.Definition(), kErrorNoValueToSend, reason);
            throw ComError(platform::com::E_ABORT, "CHARTKernel.PrepareTransaction",
                           bound.Definition().Name() + ": " + reason);
        }
        bound.SetValue(*value);
        bound.SetUnitText(std::move(unitText));
    }
}

void CHARTKernel::refuseValuesNotHeld(const DDDataItemList& request,
                                      const std::vector<DDObjectRef>& unread) {
    for (const auto& item : request) {
        // A local value is the host's own, set by a method or left at the DD's choice.
        if (!isVariableItem(item) || !item.Variable() ||
            item.Variable()->IsClass(platform::hart::DDVariableClass::Local))
            continue;
        const DDVariable& bound = *item.Variable();
        // A value the device alone can give but cannot be asked for (a write-only variable),
        // that nobody set and the set never held, would go out as blanks or zeros that nobody
        // chose, overwriting what the device holds: the request is not sent. The others were
        // read above when they were not known (a refresh may have made one unknown again since
        // it was read); an item the caller bound (INFO) is sent as bound. One the device did
        // not give when asked is no better known than one that cannot be asked for.
        const bool readable = bound.HasHandling(platform::hart::DDHandling::Read);
        const bool notGiven = item.Reference() && listed(unread, *item.Reference());
        if (holdsValue(bound) && !notGiven &&
            (item.Info() || bound.ToBeWritten() || bound.Available() || readable))
            continue;
        const std::string reason =
            notGiven ? "it could not be read from the device: " + bound.ErrorText()
                     : std::string("no value of it is known to send");
        workerDB("CHARTKernel.PrepareTransaction")
            ->SetVariableError(bound.Definition(), kErrorNoValueToSend, reason);
        throw ComError(platform::com::E_ABORT, "CHARTKernel.PrepareTransaction",
                       bound.Definition().Name() + ": " + reason);
    }
}

void CHARTKernel::UpdateReplyUnitTexts(DDDataItemList& replyItems) {
    for (auto& item : replyItems) {
        if (!isVariableItem(item) || !item.Variable() || !item.Variable()->UnitVariable())
            continue;
        for (const auto& unit : replyItems)
            if (isItemOf(unit, *item.Variable()->UnitVariable())) {
                if (unit.Variable())
                    item.Variable()->SetUnitText(VariableDisplayText(*unit.Variable()));
                break;
            }
    }
}

void CHARTKernel::EvaluateResponse(DDTransactionDef& definition) {
    const auto db = workerDB("CHARTKernel.EvaluateResponse");
    const auto bridge = gui("CHARTKernel.EvaluateResponse");
    const auto wrapper = channel("CHARTKernel.EvaluateResponse");
    const DDTransaction* transaction = definition.Transaction();
    if (!transaction)
        throw ComError(kSubscriptOutOfRange, kSource,
                       "the command holds no transaction " +
                           std::to_string(definition.TransactionNumber()));
    DDObjectList targets;
    for (const auto& item : transaction->ReplyItems())
        if (isVariableItem(item) && !item.Info() && item.Reference() &&
            item.Reference()->Kind() == DDObjectKind::Variable)
            targets.Add(*item.Reference());

    const auto status = wrapper->LastStatus();
    std::int32_t result = 0;
    std::string text;
    if (status[0] != 0) {
        const std::int32_t code = status[0];
        const auto* defined = transaction->ResponseCodes().ItemByCode(code);
        if (!defined)
            defined = definition.Command().ResponseCodes().ItemByCode(code);
        if (!defined) {
            // A code the DD does not describe is a warning where HART makes it one for every
            // command: the device took the request.
            result = isWarningResponseCode(code) ? 0 : code;
            text = UndescribedResponseCodeText(code, idErrorUnknown);
        } else {
            text = defined->Description() + ":" + defined->Help();
            result = defined->Value();
            if (defined->Type() <= 2)
                result = 0;
            else if (result != kResponseBusy)
                result = kDefinedErrorResult;
        }
    } else if (status[1] != 0) {
        const std::int32_t flags = status[1];
        result = 1;
        text = LoadResourceText(idCommStatusEntry);
        for (int bit = 0; bit <= 6; ++bit)
            if (flags & (1 << bit)) {
                result = flags;
                text = LoadResourceText(idCommStatusEntry + bit);
                break;
            }
    } else if (wrapper->LastResult() != kChannelSuccess) {
        result = -1;
        text = LoadResourceText(kNoReplyText);
    }

    for (const auto& target : targets) {
        std::optional<WorkerDBEntry> copy;
        const WorkerDBEntry* entry = peekObject(*db, target, copy);
        if (!entry)
            continue;
        const DDVariable& held = entry->MakeVariable();
        // An error the channel already wrote for this reply stays. `held` is read before each
        // write, since it may be the stored variable itself.
        if (result == -1) {
            if (held.ErrorCode() == 0) {
                db->SetVariableError(target, 128, text);
                db->SetVariableAvailable(target, true);
            }
        } else {
            if (held.ErrorText().empty())
                db->SetVariableError(target, result, text);
            db->SetVariableAvailable(target, true);
        }
    }
    for (const auto& target : targets)
        if (const auto entry = db->ReadObject(target))
            bridge->ShowObject(*entry);

    const DDObjectRef lastError("__TSY__LastCommunicationError", DDObjectKind::Variable);
    std::optional<WorkerDBEntry> lastErrorCopy;
    if (!peekObject(*db, lastError, lastErrorCopy))
        throw ComError(E_INVALIDARG, kSource,
                       "the worker database holds no __TSY__LastCommunicationError");
    WriteVariable(lastError, Variant(result != 0 ? text : std::string()));
}

void CHARTKernel::processReply(DDTransactionDef& definition) {
    const auto db = workerDB("CHARTKernel.ProcessReply");
    const auto bridge = gui("CHARTKernel.ProcessReply");
    DDTransaction* transaction = definition.Transaction();
    if (!transaction)
        throw ComError(kSubscriptOutOfRange, kSource,
                       "the command holds no transaction " +
                           std::to_string(definition.TransactionNumber()));
    const std::int32_t operation = definition.Command().Operation();
    // What the device answered to a write, before the actions and relations below run commands
    // of their own that rebind the items to what those read: the job tells it.
    if (operation == platform::hart::kOperationWrite)
        definition.KeepAnswered();
    // Info items only describe the exchange; the others carry the variable bound to them.
    const auto isBoundVariable = [](const DDDataItem& item) {
        return isVariableItem(item) && !item.Info() && item.Reference() && item.Variable();
    };
    // What the exchange sent and got back is the device's value as of now: its availability
    // time counts from here.
    const auto stampTime = valueTimeNow();
    const auto stamp = [&](DDVariable& variable) {
        if (stampTime)
            variable.SetTimeStamp(*stampTime);
    };
    DDObjectList written;
    for (auto& item : transaction->RequestItems()) {
        if (!isBoundVariable(item))
            continue;
        auto& bound = *item.Variable();
        if (bound.ToBeWritten() && !item.Index()) {
            bound.SetToBeWritten(false);
            db->SetVariableToBeWritten(*item.Reference(), false);
            written.Add(*item.Reference());
        }
        if (operation == platform::hart::kOperationWrite && !item.Index())
            stamp(bound);
        storeVariable(bound);
        showVariable(*bridge, bound);
    }
    UpdateReplyUnitTexts(transaction->ReplyItems());
    // A write's answer to what its request said of its numbers (a range's unit code) is no value
    // of the device: command 35 carries the unit of its numbers and leaves the device's own.
    const auto describes = [&](const DDDataItem& item) {
        return operation != platform::hart::kOperationRead && describesRequest(*transaction, item);
    };
    for (auto& item : transaction->ReplyItems()) {
        if (!isBoundVariable(item) || describes(item))
            continue;
        if (operation != platform::hart::kOperationRead) {
            stamp(*item.Variable());
            storeVariable(*item.Variable());
            continue;
        }
        // A value the user changed meanwhile waits to be written; a read must not overwrite it.
        std::optional<WorkerDBEntry> copy;
        const WorkerDBEntry* held = peekObject(*db, *item.Reference(), copy);
        if (held && !held->MakeVariable().ToBeWritten()) {
            stamp(*item.Variable());
            storeVariable(*item.Variable());
        }
    }
    // An echoed reply variable started as a copy of the request variable before its flag was
    // cleared; storing it must not mark the sent value as waiting again.
    for (const auto& ref : written)
        db->SetVariableToBeWritten(ref, false);
    if (operation == platform::hart::kOperationWrite)
        ExecutePostWrites(transaction->RequestItems());
    else if (operation == platform::hart::kOperationRead)
        ExecutePostReads(transaction->ReplyItems());
    EvaluateResponse(definition);
    // The evaluation and the relations may run further commands; work on what is stored now.
    // Only the names are kept: the relations need no copy of the bound variables.
    transaction = definition.Transaction();
    std::vector<DDObjectRef> answered;
    for (const auto& item : transaction->ReplyItems())
        if (isBoundVariable(item) && item.Variable()->Available() && !describes(item))
            answered.push_back(*item.Reference());
    for (const auto& ref : answered)
        ExecuteRelations(ref);
    transaction = definition.Transaction();
    for (auto& item : transaction->ReplyItems()) {
        if (!isBoundVariable(item))
            continue;
        // The evaluation marks an answered or failed variable evaluated in the database; the
        // bound copy predates that, so it may only add availability, never take it away.
        std::optional<WorkerDBEntry> copy;
        const WorkerDBEntry* held = peekObject(*db, *item.Reference(), copy);
        const bool available =
            item.Variable()->Available() || (held && held->MakeVariable().Available());
        db->SetVariableAvailable(*item.Reference(), available);
        item.SetVariable(GetVariable(*item.Reference()));
        if (item.Variable())
            showVariable(*bridge, *item.Variable());
    }
}

namespace {

/// The byte a status item holds: its bound variable's value, or its constant.
std::uint8_t statusByte(const DDDataItem& item) {
    const Variant& value =
        isVariableItem(item) && item.Variable() ? item.Variable()->Value() : item.ConstantValue();
    const auto number = value.toInt32();
    if (number < 0 || number > 255)
        throw ComError(kOverflow, kSource, "a status value does not fit a byte");
    return static_cast<std::uint8_t>(number);
}

} // namespace

void CHARTKernel::ExecuteCommand(DDCommand& Cmd, std::int16_t Tno) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteCommand");
    scope.Line("> Cmd: ", Cmd);
    scope.Line("> Tno: " + std::to_string(Tno));
    auto* listed = Cmd.Transactions().ItemByNumber(Tno);
    if (!listed)
        throw ComError(kSubscriptOutOfRange, kSource,
                       "the command has no transaction " + std::to_string(Tno));
    DDTransaction transaction = *listed;
    prepareTransaction(Cmd, transaction, false, scope, "IDDKernel_ExecuteCommand: Exit(1)", "");
    // What the request changes: the values waiting to be written when it goes out. The others it
    // only carries, as the device holds them or as the set holds them besides.
    std::vector<DDObjectRef> changes;
    for (const auto& item : transaction.RequestItems())
        if (isVariableItem(item) && !item.Info() && !item.Index() && item.Reference() &&
            item.Variable() && item.Variable()->ToBeWritten())
            changes.push_back(*item.Reference());
    channel("IDDKernel.ExecuteCommand")->ExecuteCommand(Cmd.Number(), transaction);
    if (transaction.ReplyItems().Count() < 2)
        throw ComError(kSubscriptOutOfRange, kSource, "the transaction has no status items");
    const std::uint8_t responseCode = statusByte(transaction.ReplyItems().Item(1));
    const std::uint8_t deviceStatus = statusByte(transaction.ReplyItems().Item(2));
    Cmd.Transactions().Add(std::move(transaction));

    DDTransactionDef definition(Cmd, Tno);
    processReply(definition);
    ignoreErrors([&] { tellDataSetWhatTheDeviceTook(definition, changes); });
    Cmd = definition.Command();

    // The caller reads this exchange's status from the command, whatever ran meanwhile.
    if (auto* stored = Cmd.Transactions().ItemByNumber(Tno)) {
        const auto db = workerDB("IDDKernel.ExecuteCommand");
        const auto put = [&](DDDataItem& item, std::uint8_t byte) {
            if (isVariableItem(item)) {
                if (!item.Variable() && item.Reference())
                    if (auto entry = db->ReadObject(*item.Reference()))
                        item.SetVariable(entry->MakeVariable());
                if (item.Variable())
                    item.Variable()->SetValue(Variant(byte));
            } else if (item.Kind() == DDDataItemKind::Constant) {
                item.SetConstantValue(Variant(byte));
            }
        };
        if (stored->ReplyItems().Count() >= 2) {
            put(stored->ReplyItems().Item(1), responseCode);
            put(stored->ReplyItems().Item(2), deviceStatus);
        }
    }
    const std::string& name = Cmd.Definition().Name();
    scope.Text(1, [&] { return "COMMAND " + name + " completed"; });
    if (const auto* done = Cmd.Transactions().ItemByNumber(Tno))
        scope.Text(
            2, [&] { return "COMMAND " + name + " Result:" + done->TraceText(scope.InfoLevel()); });
    scope.Exit("IDDKernel_ExecuteCommand: Exit(2)");
}

void CHARTKernel::tellDataSetWhatTheDeviceTook(const DDTransactionDef& definition,
                                               const std::vector<DDObjectRef>& changes) {
    if (changes.empty() || m_DataSetRole != kOnlineDataSet ||
        !acknowledgedWrite(definition, channel("IDDKernel.ExecuteCommand")->LastResult()))
        return;
    const auto db = std::dynamic_pointer_cast<CDDWorkerDB>(workerDB("IDDKernel.ExecuteCommand"));
    const auto manager =
        db ? std::dynamic_pointer_cast<CDDSiStorManager>(db->SingleStorageManager()) : nullptr;
    if (!manager)
        return;
    // As the device answered, before relations read anything again.
    const auto* answered = definition.Answered() ? definition.Answered() : definition.Transaction();
    if (!answered)
        return;
    // Each change as the device gave it back; one the reply does not bring back, as it was sent.
    // A reply item that only names the unit of the request's numbers is no value the device took.
    const auto find = [&](const DDDataItemList& items, std::int32_t from,
                          const DDObjectRef& reference, bool reply) -> const DDVariable* {
        for (std::int32_t i = from; i <= items.Count(); ++i)
            if (const auto* variable = outcomeVariable(items.Item(i));
                variable && variable->Definition().Compare(reference) &&
                !(reply && describesRequest(*answered, items.Item(i))))
                return variable;
        return nullptr;
    };
    for (const auto& change : changes) {
        const auto* variable = find(answered->ReplyItems(), 3, change, true);
        if (!variable)
            variable = find(answered->RequestItems(), 1, change, false);
        if (variable && variable->Definition().Kind() == DDObjectKind::Variable &&
            !variable->Definition().Name().starts_with(kHostPrefix))
            ignoreErrors([&] { manager->deviceTook(*variable); });
    }
}

void CHARTKernel::AsyncExecuteCommandStart(const std::shared_ptr<DDTransactionDef>& Trans) {
    noteUnrecordable();
    if (!Trans)
        throw ComError(E_POINTER, kSource, "IDDKernel.AsyncExecuteCommandStart: no transaction");
    auto scope = openScope("IDDKernel_AsyncExecuteCommandStart");
    scope.Line("> Trans: ", *Trans);
    const auto* listed = Trans->Transaction();
    if (!listed)
        throw ComError(kSubscriptOutOfRange, kSource,
                       "the command has no transaction " +
                           std::to_string(Trans->TransactionNumber()));
    Trans->ForgetAnswered();
    DDTransaction transaction = *listed;
    prepareTransaction(Trans->Command(), transaction, true, scope,
                       "IDDKernel_AsyncExecuteCommand: Exit(1)",
                       "AsyncExecuteCommandStart: Exit(2)");
    Trans->Command().Transactions().Add(std::move(transaction));
    channel("IDDKernel.AsyncExecuteCommandStart")->AsyncExecuteCommand(Trans);
    scope.Exit("IDDKernel_AsyncExecuteCommandStart: Exit(3)");
}

void CHARTKernel::AsyncExecuteCommandEnd(const std::shared_ptr<DDTransactionDef>& Trans) {
    if (!Trans)
        throw ComError(E_POINTER, kSource, "IDDKernel.AsyncExecuteCommandEnd: no transaction");
    auto scope = openScope("IDDKernel_AsyncExecuteCommandEnd");
    scope.Line("> Trans: ", *Trans);
    processReply(*Trans);
    const std::string& name = Trans->Command().Definition().Name();
    scope.Text(1, [&] { return "COMMAND " + name + " completed asynchroneous."; });
    scope.Text(2, [&] { return "COMMAND Result:" + Trans->TraceText(scope.InfoLevel()); });
    gui("IDDKernel.AsyncExecuteCommandEnd")
        ->LifeSignal(kLifeSignalTransactionFinished, Variant(Trans));
    scope.Exit("IDDKernel_AsyncExecuteCommandEnd: Exit(1)");
}

// ---- writing a variable ----------------------------------------------------------------------

void CHARTKernel::WriteVariable(const DDObjectRef& Requested, const Variant& Val) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_WriteVariable");
    scope.Line("> Def: ", Requested);
    scope.Line("> Val: " + (Val.isEmpty() || Val.isNull() ? std::string() : [&] {
                   std::string text;
                   ignoreErrors([&] { text = Val.toString(); });
                   return text;
               }()));
    const auto db = workerDB("IDDKernel.WriteVariable");
    const auto bridge = gui("IDDKernel.WriteVariable");
    auto variable = GetVariable(Requested);
    if (!variable) {
        scope.ResultNothing();
        scope.Exit(2);
        return;
    }
    // Found in any case; stored, searched for and audited under the DD's own spelling.
    const DDObjectRef Def = variable->Definition();
    if (!variable->Valid())
        bridge->ObjectError(variable->Entry(), 6);
    const bool local = variable->IsClass(platform::hart::DDVariableClass::Local);
    const bool writable = variable->HasHandling(platform::hart::DDHandling::Write);
    const bool accepted = variable->CheckValue(Val);
    const bool hostVariable = Def.Name().starts_with(kHostPrefix);

    const auto takeValue = [&] {
        variable->SetValue(Val);
        db->SetVariableError(Def, 0, "");
        db->WriteValue(Def, Val);
        if (auto entry = db->ReadObject(Def))
            *variable = std::move(entry->MakeVariable());
    };
    if (!local && writable && accepted) {
        takeValue();
        bridge->ShowObject(variable->Entry());
        const auto choice = FindWriteCommand(Def);
        if (!choice) {
            bridge->ObjectError(variable->Entry(), 4);
            scope.Exit("IDDKernel_WriteVariable: Exit(1)");
            db->SetVariableToBeWritten(Def, false);
            return;
        }
        // The audit transaction the menu commit prepared for this variable is consumed here;
        // once open it is closed whatever the write does, also when the write raises.
        bool auditOpen = false;
        if (auditTrailMode() == 1 && m_AuditEventVariable &&
            m_AuditEventVariable->Name() == Def.Name() && !m_AuditEventDocument.empty()) {
            m_AuditEventVariable.reset();
            m_AuditTransactionId = CreateGuidText(Variant(false));
            const auto audit = m_AuditTrail;
            ignoreErrors([&] { auditOpen = audit->OnStartTransaction(m_AuditTransactionId); });
        }
        ScopeExit endAudit([&] {
            if (auditOpen) {
                const auto audit = m_AuditTrail;
                const std::string id = m_AuditTransactionId;
                ignoreErrors([&] { audit->OnEndTransaction(id); });
            }
        });

        ExecuteCommand(choice->Command(), choice->TransactionNumber());
        platform::hart::StatusByteArray status{0, 0, 0};
        if (const auto* done = choice->Transaction(); done && done->ReplyItems().Count() >= 2) {
            const std::uint8_t first = statusByte(done->ReplyItems().Item(1));
            // A first byte with bit 7 set is a communication status, not a response code.
            status[0] = (first & 0x80) ? 0 : first;
            status[1] = (first & 0x80) ? first : 0;
            status[2] = statusByte(done->ReplyItems().Item(2));
        }
        const auto readBack = [&] {
            db->SetVariableAvailable(Def, false);
            db->SetVariableToBeWritten(Def, false);
            if (const auto raw = components("IDDKernel.WriteVariable")->DDKernel())
                if (auto fresh = raw->ReadVariable(Def))
                    bridge->ShowObject(fresh->Entry());
        };
        // A write that got no answer left the status items as they were before, which read as
        // success. It failed like a communication error; and the result stays that of the
        // write, not of the read back, so that a caller writing several values stops here.
        const auto wrapper = channel("IDDKernel.WriteVariable");
        const std::int32_t outcome = wrapper->LastResult();
        const bool unanswered = outcome == kChannelNoDevice || outcome == kChannelNoResponse;
        if (status[1] != 0 || unanswered) {
            readBack();
            bridge->ObjectError(variable->Entry(), 4);
            if (unanswered)
                wrapper->SetLastResult(outcome);
        } else {
            if (status[0] != 0) {
                readBack();
            } else if (auditOpen) {
                std::optional<WorkerDBEntry> copy;
                const WorkerDBEntry* held = peekObject(*db, Def, copy);
                if (held && held->MakeVariable().ErrorCode() == 0) {
                    const auto audit = m_AuditTrail;
                    ignoreErrors([&] { audit->OnAuditTrailEvent(m_AuditEventDocument); });
                }
            }
            bridge->ResponseCodeError(status, *choice);
            if (!hostVariable)
                modFDTDataModel::SetDataSetState(components("IDDKernel.WriteVariable"), 1);
        }
    } else if (local && accepted) {
        // Relations pass changes on: a value written again as it was gives them nothing to do.
        bool unchanged = false;
        ignoreErrors([&] { unchanged = sameValue(variable->Value(), Val); });
        takeValue();
        if (!unchanged)
            ExecuteRelations(Def);
        db->SetVariableIsChecked(Def, true);
        if (!hostVariable)
            modFDTDataModel::SetDataSetState(components("IDDKernel.WriteVariable"), 1);
        if (const auto entry = db->ReadObject(Def))
            bridge->ShowObject(*entry);
    } else {
        bridge->ObjectError(variable->Entry(), 5);
        db->SetVariableToBeWritten(Def, false);
    }
    const std::string& name = Def.Name();
    scope.Text(1, [&] { return "Write VARIABLE " + name + " Completed"; });
    scope.Text(2,
               [&] { return "VARIABLE " + name + ":" + variable->TraceText(scope.InfoLevel()); });
    scope.Exit("IDDKernel_WriteVariable: Exit(2)");
}

// ---- reading a variable asynchronously -----------------------------------------------------

void CHARTKernel::AsyncReadVariable(const DDObjectRef& Def) {
    noteUnrecordable();
    asyncRead(false, Def);
}

std::shared_ptr<DDTransactionDef> CHARTKernel::AsyncReadVariableEx(const DDObjectRef& Def) {
    return asyncRead(true, Def);
}

CHARTKernel::TransactionDefPtr CHARTKernel::asyncRead(bool extended, const DDObjectRef& Requested) {
    const char* const member =
        extended ? "IDDKernel3_AsyncReadVariableEx" : "IDDKernel_AsyncReadVariable";
    const std::string exitText = std::string(member) + ": Exit(";
    auto scope = openScope(member);
    scope.Line("> Def: ", Requested);
    auto variable = GetVariable(Requested);
    if (!variable) {
        scope.ResultNothing();
        scope.Exit(exitText + "2)");
        return nullptr;
    }
    // Found in any case; searched for and marked under the DD's own spelling.
    const DDObjectRef Def = variable->Definition();
    const auto db = workerDB(member);
    const auto bridge = gui(member);
    if (!extended && !variable->Valid())
        bridge->ObjectError(variable->Entry(), 3);

    TransactionDefPtr started;
    if (variable->Valid() || m_ForceReadInvalidVariables) {
        if (variable->HasHandling(platform::hart::DDHandling::Read) &&
            !variable->IsClass(platform::hart::DDVariableClass::Local) &&
            !isAvailableNow(*variable) && !variable->ToBeWritten()) {
            prepareUnitVariable(*variable);
            // Any command of number 2 or more is started at once. The universal commands 1 and
            // 0 are only the fall-backs (1 before 0): they are kept, the last of each number.
            TransactionDefPtr commandOne;
            TransactionDefPtr commandZero;
            TransactionDefPtr candidate;
            while ((candidate = FindReadCommand(Def, candidate))) {
                const auto number = candidate->Command().Number();
                if (number >= 2) {
                    started = candidate;
                    break;
                }
                // A copy: the walk goes on from the candidate, which must stay as found.
                (number == 1 ? commandOne : commandZero) =
                    std::make_shared<DDTransactionDef>(*candidate);
            }
            if (!started)
                started = commandOne ? commandOne : commandZero;
            if (!started) {
                constexpr const char* kUnreadable = "impossible to read variable from device";
                variable->SetErrorCode(-1);
                variable->SetErrorText(kUnreadable);
                variable->SetAvailable(true);
                storeVariable(*variable);
                db->SetVariableError(Def, -1, kUnreadable);
                db->SetVariableAvailable(Def, true);
                bridge->ShowObject(variable->Entry());
                bridge->ObjectError(variable->Entry(), 1);
                scope.Exit(exitText + "1)");
                throw ComError(E_UNEXPECTED, kSource, kUnreadable);
            }
            AsyncExecuteCommandStart(started);
            scope.Exit(exitText + "2)");
            return extended ? started : nullptr;
        }
        bridge->ShowObject(variable->Entry());
    } else {
        variable->SetValue(SubstituteValue(*variable));
        variable->SetAvailable(true);
        storeVariable(*variable);
        if (extended)
            bridge->ObjectError(variable->Entry(), 3);
    }
    scope.Exit(exitText + "2)");
    return nullptr;
}

} // namespace lib
