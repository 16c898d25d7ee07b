#include "Lib/kernel/CHARTKernel.h"

#include "Lib/common/QuietTraceStack.h"
#include "Lib/common/ValueAge.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CEmptyErrorHandler.h"
#include "Lib/kernel/CFDTDataModel.h"
#include "Lib/kernel/KernelTraceScope.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDataModel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace lib {

using platform::hart::DDArray;
using platform::hart::DDCollection;
using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemKind;
using platform::hart::DDDataItemList;
using platform::hart::DDEditDisplay;
using platform::hart::DDMenu;
using platform::hart::DDMethod;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectList;
using platform::hart::DDObjectRef;
using platform::hart::DDRefreshRelation;
using platform::hart::DDTransaction;
using platform::hart::DDTransactionDef;
using platform::hart::DDUnitRelation;
using platform::hart::DDVariable;
using platform::hart::DDWriteAsOne;
using platform::hart::IDDDataModel;
using platform::hart::WorkerDBEntry;

namespace {

const platform::com::ClassRegistration kRegistration(std::string(ProgID_CHARTKernel),
                                                     platform::com::factoryOf<CHARTKernel>());

constexpr const char* kSource = "CHARTKernel";
constexpr std::int32_t kMethodNotValid = 12;
constexpr std::int32_t kMenuItemReadOnly = platform::hart::kMenuItemReadOnly;
const DDObjectRef kDataSetLockState("__TSY__DATASETLOCKSTATE", DDObjectKind::Variable);
const DDObjectRef kUserLevel("__TSY__FDTUserLevel", DDObjectKind::Variable);

std::string valueTraceText(const Variant& value) {
    if (value.isNull())
        return "Null";
    if (value.isEmpty())
        return "Empty";
    std::string text;
    if (!ignoreErrors([&] { text = value.toString(); }))
        return "<value>";
    return text;
}

std::string listTraceText(const platform::hart::RefList& list, std::int32_t level) {
    std::string text;
    for (const auto& ref : list) {
        if (!text.empty())
            text += ", ";
        text += ref.TraceText(level);
    }
    return text;
}

std::string itemsTraceText(const DDDataItemList& items, std::int32_t level) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty())
            text += ", ";
        if (item.Kind() == DDDataItemKind::Reference && item.Reference())
            text += item.Reference()->TraceText(level);
        else
            text += valueTraceText(item.ConstantValue());
    }
    return text;
}

/// True when the wanted value equals `candidate` by the runtime's comparison of values (any
/// number equal to it; Null equals nothing). Unlike kinds raise a type mismatch.
bool variantMatches(const Variant& wanted, const Variant& candidate) {
    const auto order = platform::com::compareVariants(wanted, candidate);
    return order && *order == 0;
}

/// What differs between the eight kinds of resolution.
template <class T> struct KindResolution;

template <> struct KindResolution<DDVariable> {
    static constexpr const char* traceName = "IDDKernel_GetVariable";
    static constexpr const char* word = "VARIABLE ";
    static constexpr auto compute = &IDDDataModel::ComputeVarAttrs;
    static DDVariable& object(WorkerDBEntry& entry) { return entry.MakeVariable(); }
    static const DDVariable& object(const WorkerDBEntry& entry) { return entry.MakeVariable(); }
};
template <> struct KindResolution<DDCommand> {
    static constexpr const char* traceName = "IDDKernel_GetCommand";
    static constexpr const char* word = "COMMAND ";
    static constexpr auto compute = &IDDDataModel::ComputeCmdAttrs;
    static DDCommand& object(WorkerDBEntry& entry) { return entry.MakeCommand(); }
    static const DDCommand& object(const WorkerDBEntry& entry) { return entry.MakeCommand(); }
};
template <> struct KindResolution<DDMenu> {
    static constexpr const char* traceName = "IDDKernel_GetMenu";
    static constexpr const char* word = "MENU ";
    static constexpr auto compute = &IDDDataModel::ComputeMenuAttrs;
    static DDMenu& object(WorkerDBEntry& entry) { return entry.MakeMenu(); }
    static const DDMenu& object(const WorkerDBEntry& entry) { return entry.MakeMenu(); }
};
template <> struct KindResolution<DDEditDisplay> {
    static constexpr const char* traceName = "IDDKernel_GetEditDisplay";
    static constexpr const char* word = "EDIT_DISPLAY ";
    static constexpr auto compute = &IDDDataModel::ComputeEditDisplayAttrs;
    static DDEditDisplay& object(WorkerDBEntry& entry) { return entry.MakeEditDisplay(); }
    static const DDEditDisplay& object(const WorkerDBEntry& entry) {
        return entry.MakeEditDisplay();
    }
};
template <> struct KindResolution<DDMethod> {
    static constexpr const char* traceName = "IDDKernel_GetMethod";
    static constexpr const char* word = "METHOD ";
    static constexpr auto compute = &IDDDataModel::ComputeMethodAttrs;
    static DDMethod& object(WorkerDBEntry& entry) { return entry.MakeMethod(); }
    static const DDMethod& object(const WorkerDBEntry& entry) { return entry.MakeMethod(); }
};
template <> struct KindResolution<DDWriteAsOne> {
    static constexpr const char* traceName = "IDDKernel_GetWriteAsOne";
    static constexpr const char* word = "WRITE_AS_ONE ";
    static constexpr auto compute = &IDDDataModel::ComputeWriteAsOneSpecifier;
    static DDWriteAsOne& object(WorkerDBEntry& entry) { return entry.MakeWriteAsOne(); }
    static const DDWriteAsOne& object(const WorkerDBEntry& entry) { return entry.MakeWriteAsOne(); }
};
template <> struct KindResolution<DDArray> {
    static constexpr const char* traceName = "IDDKernel_GetArray";
    static constexpr const char* word = "ARRAY ";
    static constexpr auto compute = &IDDDataModel::ComputeArrayAttrs;
    static DDArray& object(WorkerDBEntry& entry) { return entry.MakeArray(); }
    static const DDArray& object(const WorkerDBEntry& entry) { return entry.MakeArray(); }
};
template <> struct KindResolution<DDCollection> {
    static constexpr const char* traceName = "IDDKernel_GetCollection";
    static constexpr const char* word = "COLLECTION ";
    static constexpr auto compute = &IDDDataModel::ComputeCollectionAttrs;
    static DDCollection& object(WorkerDBEntry& entry) { return entry.MakeCollection(); }
    static const DDCollection& object(const WorkerDBEntry& entry) { return entry.MakeCollection(); }
};

/// Gives the INFO qualifier to every reply item that names a variable an INFO request item of
/// the same transaction carries: such a value belongs to the transaction only, in both ways.
void propagateInfo(DDCommand& command) {
    // Looked at first, so that a command whose transactions stay as they are keeps sharing them
    // with its copies.
    const auto carriesInfo = [](const DDTransaction& transaction) {
        return std::any_of(transaction.RequestItems().begin(), transaction.RequestItems().end(),
                           [](const DDDataItem& item) { return item.Info(); });
    };
    const auto& transactions = std::as_const(command).Transactions();
    if (std::none_of(transactions.begin(), transactions.end(), carriesInfo))
        return;
    for (auto& transaction : command.Transactions()) {
        DDObjectList infoRequests;
        for (const auto& item : transaction.RequestItems())
            if (item.Kind() == DDDataItemKind::Reference && item.Info() && item.Reference())
                infoRequests.Add(*item.Reference());
        if (infoRequests.Count() == 0)
            continue;
        for (auto& item : transaction.ReplyItems())
            if (item.Kind() == DDDataItemKind::Reference && item.Reference() &&
                infoRequests.Contains(*item.Reference()))
                item.SetInfo(true);
    }
}

bool greater(const Variant& a, const Variant& b) {
    const auto order = platform::com::compareVariants(a, b);
    return order && *order > 0;
}

} // namespace

Variant CHARTKernel::RangeSubstituteValue(const DDVariable& variable) {
    const Variant& current = variable.Value();
    Variant fallback = variable.DefaultValue();
    const auto& type = variable.TypeInfo();
    // The index one past the last range has no bounds and is passed over like any such range.
    for (std::int32_t index = 0; index <= type.RangeCount(); ++index) {
        const Variant lower = index < type.RangeCount() ? type.MinValue(index) : Variant::null();
        const Variant upper = index < type.RangeCount() ? type.MaxValue(index) : Variant::null();
        const bool hasLower = !lower.isNull();
        const bool hasUpper = !upper.isNull();
        if (!hasLower && !hasUpper)
            continue;
        const bool holds =
            !(hasUpper && greater(current, upper)) && !(hasLower && greater(lower, current));
        if (holds)
            return current;
        const Variant& bound = hasLower ? lower : upper;
        if (greater(fallback, bound))
            fallback = bound;
    }
    return fallback;
}

Variant CHARTKernel::SubstituteValue(const DDVariable& variable) {
    if (variable.CheckValue(variable.DefaultValue(), /*checking=*/true))
        return variable.DefaultValue();
    const auto& type = variable.TypeInfo();
    switch (type.TypeCode()) {
    case platform::hart::ddvTFloat:
    case platform::hart::ddvTDouble:
    case platform::hart::ddvTInteger:
    case platform::hart::ddvTUnsigned:
        return type.RangeCount() > 0 ? RangeSubstituteValue(variable) : Variant(std::int16_t{1});
    case platform::hart::ddvTEnumerated:
        if (const auto& list = type.EnumList(); list && !list->IsEmpty())
            return Variant(static_cast<std::int32_t>(list->Item(1).Value()));
        return Variant(std::int16_t{0});
    case platform::hart::ddvTIndex:
        if (const auto& array = type.IndexArray(); array && !array->Elements().IsEmpty())
            return Variant(std::int16_t{array->Elements().Item(1).Index()});
        return Variant(std::int16_t{0});
    case platform::hart::ddvTAscii:
    case platform::hart::ddvTPackedAscii:
    case platform::hart::ddvTPassword:
    case platform::hart::ddvTBitString:
        return Variant(std::string());
    default:
        return Variant(std::int16_t{0});
    }
}

namespace {} // namespace

CHARTKernel::CHARTKernel()
    : m_HostDataModel(std::make_shared<CFDTDataModel>()),
      m_ArrayCommands(std::make_shared<ArrayCommandCollection>()) {}

CHARTKernel::~CHARTKernel() = default;

// ---- access to the component set -------------------------------------------------------------

std::shared_ptr<platform::hart::IDDComponents> CHARTKernel::components(const char* member) const {
    auto set = m_ComponentModel.lock();
    if (!set)
        throw ComError(E_POINTER, kSource,
                       std::string(member) + ": the kernel has no component set");
    return set;
}

std::shared_ptr<platform::hart::IDDWorkerDB> CHARTKernel::workerDB(const char* member) const {
    auto db = components(member)->DDWorkerDB();
    if (!db)
        throw ComError(E_POINTER, kSource,
                       std::string(member) + ": the component set has no worker database");
    return db;
}

std::shared_ptr<platform::hart::IDDDTMGUI> CHARTKernel::gui(const char* member) const {
    auto bridge = components(member)->DDGUI();
    if (!bridge)
        throw ComError(E_POINTER, kSource,
                       std::string(member) + ": the component set has no GUI bridge");
    return bridge;
}

std::shared_ptr<CDDWorkerDB> CHARTKernel::workerDBClass(const char* member) const {
    auto db = std::dynamic_pointer_cast<CDDWorkerDB>(workerDB(member));
    if (!db)
        throw ComError(kTypeMismatch, kSource,
                       std::string(member) + ": the worker database is not a CDDWorkerDB");
    return db;
}

std::shared_ptr<IDDDataModel> CHARTKernel::dataModel(const char* member) const {
    if (!m_DataModel)
        throw ComError(E_POINTER, kSource, std::string(member) + ": no DD data model is loaded");
    return m_DataModel;
}

namespace {

/// The database when it is exactly a CDDWorkerDB: a class derived from it may watch or change
/// ReadObject and WriteObject, so it is always called through them.
CDDWorkerDB* plainWorkerDB(platform::hart::IDDWorkerDB& db) {
    return typeid(db) == typeid(CDDWorkerDB) ? static_cast<CDDWorkerDB*>(&db) : nullptr;
}

std::uint64_t generationOf(const CDDWorkerDB* db) {
    return db ? db->ChangeGeneration() : 0;
}

/// What a variable holds as against what the DD computes of it: its value and the value's state.
struct HeldValue {
    Variant value;
    bool available;
    double timeStamp;
    bool toBeWritten;
    bool initial;
    platform::hart::ValueGiver giver;
    std::int32_t errorCode;
    std::string errorText;
    std::string unitText;

    static HeldValue of(const DDVariable& variable) {
        return {variable.Value(),       variable.Available(),    variable.TimeStamp(),
                variable.ToBeWritten(), variable.InitialValue(), variable.Giver(),
                variable.ErrorCode(),   variable.ErrorText(),    variable.UnitText()};
    }
    bool operator==(const HeldValue& other) const {
        return available == other.available && timeStamp == other.timeStamp &&
               toBeWritten == other.toBeWritten && initial == other.initial &&
               giver == other.giver && errorCode == other.errorCode &&
               errorText == other.errorText && unitText == other.unitText &&
               platform::com::variantsEqual(value, other.value);
    }
    void into(DDVariable& variable) const {
        variable.SetValue(value);
        variable.SetAvailable(available);
        variable.SetTimeStamp(timeStamp);
        variable.SetToBeWritten(toBeWritten);
        variable.SetInitialValue(initial);
        variable.SetGiver(giver);
        variable.SetErrorCode(errorCode);
        variable.SetErrorText(errorText);
        variable.SetUnitText(unitText);
    }
};

/// `variable`, computed from a copy of its entry that held `before`, takes the value the
/// database holds now (`stored`) when that changed meanwhile. The computation may read the
/// device, and the relations of what it reads may change this very value (a unit relation
/// converts it into a unit the device answered): the copy would store the old number under the
/// new unit. A value the data models set themselves is theirs.
void takeValueChangedMeanwhile(const WorkerDBEntry* stored, const HeldValue& before,
                               DDVariable& variable) {
    if (!stored || stored->ObjectDefinition().Kind() != DDObjectKind::Variable ||
        !(HeldValue::of(variable) == before))
        return;
    if (const auto now = HeldValue::of(stored->MakeVariable()); !(now == before))
        now.into(variable);
}

} // namespace

const WorkerDBEntry* CHARTKernel::peekObject(platform::hart::IDDWorkerDB& db,
                                             const DDObjectRef& Definition,
                                             std::optional<WorkerDBEntry>& copy) {
    if (auto* own = plainWorkerDB(db))
        return own->ReadObjectInPlace(Definition);
    copy = db.ReadObject(Definition);
    return copy ? &*copy : nullptr;
}

void CHARTKernel::writeObject(platform::hart::IDDWorkerDB& db, WorkerDBEntry&& entry) {
    if (auto* own = plainWorkerDB(db))
        own->WriteObjectMoved(std::move(entry));
    else
        db.WriteObject(entry);
}

void CHARTKernel::showVariable(platform::hart::IDDDTMGUI& bridge, DDVariable& variable) {
    WorkerDBEntry shown(std::move(variable).Entry());
    ScopeExit giveBack([&] { variable = std::move(shown.MakeVariable()); });
    bridge.ShowObject(shown);
}

const QuietTraceStack*
CHARTKernel::quietTraceStack(const std::shared_ptr<platform::hart::IDDDTMGUI>& bridge) const {
    // Asked at every call of the same bridge: the answer is kept while that bridge lives.
    if (bridge.get() != m_QuietBridge || m_QuietBridgeAlive.expired()) {
        m_QuietBridge = bridge.get();
        m_QuietBridgeAlive = bridge;
        m_QuietTraceStack = dynamic_cast<const QuietTraceStack*>(bridge.get());
    }
    return m_QuietTraceStack;
}

KernelTraceScope CHARTKernel::openScope(const char* name) const {
    const auto bridge = gui(name);
    if (const auto* quiet = quietTraceStack(bridge)) {
        std::int32_t infoLevel = 1;
        if (auto stack = quiet->QuietStack(infoLevel))
            return KernelTraceScope(std::move(stack), infoLevel, name);
    }
    auto tracer = bridge->TraceObject();
    if (!tracer)
        throw ComError(E_POINTER, kSource,
                       std::string(name) + ": the GUI bridge gave no trace object");
    return KernelTraceScope(std::move(tracer), name);
}

// ---- properties and settings -----------------------------------------------------------------

void CHARTKernel::SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    m_ComponentModel = Model;
    m_AttributeRecords.clear();
}

std::shared_ptr<platform::hart::IDDComponents> CHARTKernel::ComponentModel() {
    return m_ComponentModel.lock();
}

void CHARTKernel::SetDataModel(const std::shared_ptr<IDDDataModel>& Model) {
    m_DataModel = Model;
    // Another model computes other objects.
    m_AttributeRecords.clear();
}

std::shared_ptr<IDDDataModel> CHARTKernel::DataModel() {
    return m_DataModel;
}

void CHARTKernel::SetArrayCommands(std::shared_ptr<ArrayCommandCollection> commands) {
    m_ArrayCommands = commands ? std::move(commands) : std::make_shared<ArrayCommandCollection>();
}

void CHARTKernel::SetDetectConditionalObjects(bool on) {
    m_DetectConditionalObjects = on;
    // Records describe computations under the change counter only.
    m_AttributeRecords.clear();
    workerDBClass("CHARTKernel.DetectConditionalObjects")->SetRelationTracking(on);
}

std::optional<platform::hart::DDObjectCollection> CHARTKernel::Commands() {
    return m_CommandList.Copy();
}

const CHARTKernel::DefinitionCollection& CHARTKernel::VariableDefinitions() {
    if (!m_VariableDefinitions)
        m_VariableDefinitions =
            workerDBClass("CHARTKernel.VariableDefinitions")
                ->GetItemsOfKind(static_cast<std::int32_t>(DDObjectKind::Variable));
    return *m_VariableDefinitions;
}

// ---- set-up ----------------------------------------------------------------------------------

void CHARTKernel::InitializeDB(const std::string& DataModelClass) {
    auto scope = openScope("IDDKernel_InitializeDB");
    scope.Line("> Class: " + DataModelClass);
    scope.Break();

    // A class that cannot be created leaves the previous model in place.
    m_DataModel = platform::com::CreateObjectAs<IDDDataModel>(DataModelClass);
    // The commands of the DD loaded before are not those of this one.
    m_StaticCommandSummaries.clear();
    m_UnitRelationGenerations.clear();
    m_RefreshWatches.clear();
    m_ResolvedCommands.clear();
    m_CommandIndex.reset(0);
    m_AttributeRecords.clear();
    const auto set = components("IDDKernel.InitializeDB");
    // The DD's objects first, so that the host model only adds what the DD lacks; collections
    // last, since their members refer to the objects added before.
    for (const auto& model : {m_DataModel, m_HostDataModel}) {
        if (!model)
            continue;
        model->InitVariables(set, m_CommandList, m_RelationList);
        model->InitCommands(set, m_CommandList, m_RelationList);
        model->InitMenus(set, m_CommandList, m_RelationList);
        model->InitEditDisplays(set, m_CommandList, m_RelationList);
        model->InitMethods(set, m_CommandList, m_RelationList);
        model->InitRelations(set, m_CommandList, m_RelationList);
        model->InitArrays(set, m_CommandList, m_RelationList);
        model->InitCollections(set, m_CommandList, m_RelationList);
    }

    // The start-up unit conversion runs before any value is known: its DD errors are expected
    // and must not reach the user, and nothing may be read from the device meanwhile.
    const auto bridge = gui("IDDKernel.InitializeDB");
    const auto heldHandler = bridge->ErrorHandler();
    auto silent = std::make_shared<CEmptyErrorHandler>();
    silent->SetRaiseCriticalErrors(true);
    bridge->SetErrorHandler(silent);
    {
        ScopeExit restore([&] {
            m_RecursionMode = false;
            bridge->SetErrorHandler(heldHandler);
        });
        m_RecursionMode = true;
        const DDObjectCollection relations = m_RelationList.Copy();
        for (const auto& relation : relations)
            if (relation.Kind() == DDObjectKind::UnitRelation)
                ExecuteUnit(relation, std::nullopt);
    }

    workerDB("IDDKernel.InitializeDB")->SetVariableAvailable(std::nullopt, false);
    scope.Exit(1);
}

// ---- resolution ------------------------------------------------------------------------------

void CHARTKernel::countDynamicAccess(const DDObjectRef& /*Definition*/) {
    m_DynamicAccessCount =
        m_DynamicAccessCount > kMaxDynamicAccessCount ? 0 : m_DynamicAccessCount + 1;
}

CDDWorkerDB* CHARTKernel::recordingDatabase(platform::hart::IDDWorkerDB& db) {
    // With tracked dependencies the database itself decides what is current. The static
    // detection learns from every computation the change counter asks for which objects never
    // read a value: there each of them must run.
    if (m_DetectConditionalObjects || m_AutoDetectStaticObjects)
        return nullptr;
    CDDWorkerDB* const own = plainWorkerDB(db);
    // Records describe the objects of one database: another one starts without any.
    if (own && own != m_RecordsDatabase) {
        m_AttributeRecords.clear();
        m_RefreshWatches.clear();
        m_UnitRelationGenerations.clear();
        m_RecordsDatabase = own;
    }
    return own;
}

void CHARTKernel::noteUnrecordable() noexcept {
    if (m_Recording)
        m_Recording->unknown = true;
}

void CHARTKernel::seeObject(const WorkerDBEntry& stored, const AttributeRecord* record,
                            const CDDWorkerDB* db) {
    if (!m_Recording)
        return;
    const bool variable = stored.ObjectDefinition().Kind() == DDObjectKind::Variable;
    const std::string& name = stored.ObjectDefinition().Name();
    if (record)
        // The variable's own state is taken as it is now: its record saw it as it was when
        // its attributes were computed, and a value stored since leaves them current.
        m_Recording->see(*record, variable ? std::string_view(name) : std::string_view());
    else if (!db || !db->IsStaticObject(stored.ObjectDefinition()))
        m_Recording->unknown = true;
    if (variable) {
        const auto* now = db ? db->PeekEntry(stored.ObjectDefinition()) : nullptr;
        m_Recording->see(SeenVariable::of(now ? *now : stored));
    }
}

void CHARTKernel::seeVariable(const DDObjectRef& reference) {
    if (!m_Recording)
        return;
    const auto* db = plainWorkerDB(*workerDB("IDDKernel.ReadVariable"));
    const auto* entry = db ? db->PeekEntry(reference) : nullptr;
    if (entry && entry->ObjectDefinition().Kind() == DDObjectKind::Variable)
        m_Recording->see(SeenVariable::of(*entry));
    else
        m_Recording->unknown = true;
}

namespace {

/// What the resolution keeps track of for each kind. Menus, methods, edit displays and
/// write-as-one objects depend on more than values (the user, the language): no record is kept
/// of them.
template <class T> struct ResolveTraits {
    static constexpr bool isVariable = std::is_same_v<T, DDVariable>;
    static constexpr bool isCommand = std::is_same_v<T, DDCommand>;
    static constexpr bool isCounted = std::is_same_v<T, DDArray> || std::is_same_v<T, DDCollection>;
    static constexpr bool isRecorded = isVariable || isCommand || isCounted;
};

template <class Kind> ComError missingObject(const DDObjectRef& name) {
    return ComError(E_INVALIDARG, std::string(kSource) + "." + (Kind::traceName + 10),
                    "the worker database holds no object named '" + name.Name() + "'");
}

} // namespace

template <class T>
bool CHARTKernel::endsCycle(T& object, const WorkerDBEntry& entry, bool& ownsRecursionMode) {
    using Kind = KindResolution<T>;
    if constexpr (std::is_same_v<T, DDVariable>) {
        if (!object.InRecursion())
            return false;
        if (m_RecursionMode) {
            ignoreErrors(
                [&] { gui(Kind::traceName)->ObjectError(entry, kObjectErrorCyclicVariable); });
            return true;
        }
        m_RecursionMode = true;
        ownsRecursionMode = true;
    } else if constexpr (std::is_same_v<T, DDCommand>) {
        if (object.InRecursion()) {
            gui(Kind::traceName)->ObjectError(entry, kObjectErrorCyclicCommand);
            return true;
        }
    }
    return false;
}

void CHARTKernel::applyUnitVariable(DDVariable& variable) {
    const auto unitRef = variable.UnitVariable();
    if (!unitRef)
        return;
    const auto unit = GetVariable(*unitRef);
    if (!unit)
        return;
    if (!unit->Available())
        variable.SetAvailable(false);
    nameUnit(variable, *unit);
}

void CHARTKernel::nameUnit(DDVariable& variable, const DDVariable& unit) {
    // A value given in one unit and named by another would stand for another quantity: written
    // into the device image in the data set's unit while the device gave the image its own, it
    // would reach the device under the device's unit code.
    auto text = VariableDisplayText(unit);
    if (const auto db = std::dynamic_pointer_cast<CDDWorkerDB>(workerDB("CHARTKernel.GetVariable")))
        db->NameUnit(variable, std::move(text));
    else
        variable.SetUnitText(std::move(text));
}

void CHARTKernel::showComputed(const WorkerDBEntry& entry, bool valid, const char* member) {
    const auto bridge = gui(member);
    if (valid)
        bridge->ShowObject(entry);
    else
        bridge->HideObject(entry);
}

template <class T, class Answer> Answer CHARTKernel::resolve(const DDObjectRef& Definition) {
    using Kind = KindResolution<T>;
    using Traits = ResolveTraits<T>;

    auto scope = openScope(Kind::traceName);
    scope.Line("> Def: ", Definition);
    scope.Break();

    if constexpr (!Traits::isRecorded)
        noteUnrecordable();
    const auto set = components(Kind::traceName);
    const auto db = workerDB(Kind::traceName);
    if constexpr (Traits::isCounted)
        countDynamicAccess(Definition);
    std::optional<WorkerDBEntry> read;
    const WorkerDBEntry* stored = peekObject(*db, Definition, read);
    if constexpr (Traits::isCounted) {
        if (m_DetectConditionalObjects && m_ComputingObject)
            workerDBClass(Kind::traceName)
                ->AddReverseDependency(*m_ComputingObject,
                                       stored ? stored->ObjectDefinition() : Definition);
    }
    if (!stored)
        throw missingObject<Kind>(Definition);
    CDDWorkerDB* const recording = Traits::isRecorded ? recordingDatabase(*db) : nullptr;
    // Every way out returns this one object, so that it is built in the caller's place.
    Answer result;
    storedAnswer<T>(*stored, recording, scope, result);
    if (result)
        return result;
    if (!read)
        read = *stored;
    WorkerDBEntry& entry = *read;
    if (entry.AttributesAvailable()) {
        // The entry is this call's own copy: its object is handed over, not copied once more.
        T& object = Kind::object(entry);
        if constexpr (std::is_same_v<T, DDMenu>)
            ApplyMenuReadOnlyRule(object, entry);
        scope.Return(entry, 1);
        result.emplace(std::move(object));
        return result;
    }
    computeObject<T>(entry, set, *db, recording, scope, result);
    return result;
}

template <class T, class Answer>
void CHARTKernel::storedAnswer(const WorkerDBEntry& stored, CDDWorkerDB* recording,
                               KernelTraceScope& scope, Answer& answer) {
    using Kind = KindResolution<T>;
    using Traits = ResolveTraits<T>;
    constexpr bool isVariable = Traits::isVariable;
    constexpr bool isCommand = Traits::isCommand;
    constexpr bool isRecorded = Traits::isRecorded;
    if constexpr (!std::is_same_v<T, DDMenu>) {
        // Attributes still current: the answer is a copy of the stored object, nothing more.
        if (stored.AttributesAvailable()) {
            // Copied before the tracer hears of it: a tracer may call back into the database.
            answer.emplace(Kind::object(stored));
            if constexpr (isRecorded)
                if (m_Recording)
                    seeObject(stored,
                              m_AttributeRecords.find(stored.ObjectDefinition().FoldedName()).get(),
                              recording);
            scope.Return(stored, 1);
            return;
        }
    }
    if constexpr (isRecorded) {
        // Out of date by the change counter, yet none of what its last computation saw has
        // changed: computing it again would give the stored object, so that one is taken, with
        // the bookkeeping a computation would have done.
        bool inRecursion = false;
        if constexpr (isVariable || isCommand)
            inRecursion = Kind::object(stored).InRecursion();
        if (recording && !m_RecursionMode && !inRecursion) {
            const auto record = m_AttributeRecords.find(stored.ObjectDefinition().FoldedName());
            if (record && record->stillHolds(*recording)) {
                const DDObjectRef own = stored.ObjectDefinition();
                recording->ConfirmAttributes(own);
                if (record->dynamic)
                    countDynamicAccess(own);
                // The confirmation tells the views: the entry is looked up again afterwards.
                const WorkerDBEntry* now = recording->PeekEntry(own);
                if (!now)
                    throw missingObject<Kind>(own);
                WorkerDBEntry confirmed = now->GetCopy();
                seeObject(confirmed, record.get(), recording);
                if constexpr (isVariable)
                    showComputed(confirmed, confirmed.MakeVariable().Valid(), Kind::traceName);
                scope.Return(confirmed, 1);
                answer.emplace(std::move(Kind::object(confirmed)));
                return;
            }
        }
    }
}

template <class T, class Answer>
void CHARTKernel::computeObject(WorkerDBEntry& entry,
                                const std::shared_ptr<platform::hart::IDDComponents>& set,
                                platform::hart::IDDWorkerDB& db, CDDWorkerDB* recording,
                                KernelTraceScope& scope, Answer& answer) {
    using Kind = KindResolution<T>;
    using Traits = ResolveTraits<T>;
    constexpr bool isVariable = Traits::isVariable;
    constexpr bool isCommand = Traits::isCommand;
    // The entry is the caller's own copy: the object is computed in place inside it, so that
    // what is stored and what the static detection looks at is the computed object.
    T& object = Kind::object(entry);
    // The worker database finds a name in any case, the data models only in the DD's own
    // spelling: everything below goes by the name the entry holds.
    const DDObjectRef& own = entry.ObjectDefinition();

    // The record of this computation: what it sees goes into it, and a computation it asks for
    // passes on what that one saw. Any way out but a stored result leaves the enclosing
    // computation undescribed and drops this object's old record.
    AttributeRecording recordingNow;
    AttributeRecording* const enclosing = m_Recording;
    const bool records = recording && !m_RecursionMode;
    std::uint64_t startGeneration = 0;
    if (records) {
        if constexpr (isVariable)
            recordingNow.see(SeenVariable::of(entry));
        startGeneration = generationOf(recording);
        m_Recording = &recordingNow;
    }
    bool recorded = false;
    // An old record must not outlive a computation it does not describe.
    const std::string recordName = own.Name();
    ScopeExit endRecording([&] {
        m_Recording = enclosing;
        if (recorded)
            return;
        if (enclosing)
            enclosing->unknown = true;
        m_AttributeRecords.drop(recordName);
    });

    // A variable met again inside its own computation is computed once more in recursion mode,
    // with every failure passed over, so that a DD whose attributes refer to themselves still
    // gets an answer; a further level ends the cycle.
    bool ownsRecursionMode = false;
    if (endsCycle(object, entry, ownsRecursionMode)) {
        scope.Return(object, 3);
        answer.emplace(object);
        return;
    }
    ScopeExit leaveRecursionMode([&] {
        if (ownsRecursionMode)
            m_RecursionMode = false;
    });
    const auto step = [&](auto&& action) {
        if (ownsRecursionMode)
            ignoreErrors(action);
        else
            action();
    };

    const auto setMark = [&](bool on) {
        if constexpr (isVariable)
            db.SetVariableInRecursion(own, on);
        else if constexpr (isCommand)
            db.SetCommandInRecursion(own, on);
    };
    bool marked = false;
    ScopeExit clearMark([&] {
        if (marked)
            setMark(false);
    });
    if constexpr (isVariable || isCommand) {
        step([&] { setMark(true); });
        marked = true;
    }

    // What the variable held when its computation began, to tell whether the value stored
    // changed while it was computed. A plain worker database whose generation did not move
    // changed no value: nothing to look up then.
    std::optional<HeldValue> heldBefore;
    const auto generationBefore = generationOf(recording);
    if constexpr (isVariable)
        heldBefore = HeldValue::of(object);

    const std::shared_ptr<platform::hart::IDDKernel> self = shared_from_this();
    const std::string& name = own.Name();
    bool present = false;
    const auto heldCount = m_DynamicAccessCount;
    {
        const auto heldComputing = m_ComputingObject;
        ScopeExit restoreComputing([&] { m_ComputingObject = heldComputing; });
        m_ComputingObject = own;
        step([&] {
            const auto model = dataModel(Kind::traceName);
            present = ((*model).*Kind::compute)(self, set, name, object);
        });
    }
    if (m_AutoDetectStaticObjects && present && m_DynamicAccessCount == heldCount)
        step([&] { RecordStaticObject(entry); });
    if (present && m_HostDataModel)
        step([&] { present = ((*m_HostDataModel).*Kind::compute)(self, set, name, object); });
    if constexpr (isVariable)
        if (present && (!recording || generationOf(recording) != generationBefore))
            step([&] {
                std::optional<WorkerDBEntry> copy;
                takeValueChangedMeanwhile(peekObject(db, own, copy), *heldBefore, object);
            });

    if (!present) {
        // The data models answered no object: nothing is cached, so a later call asks again.
        scope.ResultNothing();
        scope.Exit(2);
        return;
    }

    if constexpr (std::is_same_v<T, DDMenu>)
        ApplyMenuReadOnlyRule(object, entry);
    if constexpr (std::is_same_v<T, DDWriteAsOne>)
        object.SetAllChecked(false);
    if constexpr (isCommand)
        propagateInfo(object);

    if constexpr (isVariable) {
        // The mark stays set through the unit step: two variables that name each other as unit
        // variable would otherwise compute each other without end.
        step([&] { applyUnitVariable(object); });
        step([&] { setMark(false); });
        marked = false;
    }
    if constexpr (isVariable || isCommand)
        object.SetInRecursion(false);

    // A value changed while the object was computed: what it saw may no longer be what is
    // stored, so the computation is not recorded.
    const bool unchangedMeanwhile = records && generationOf(recording) == startGeneration;
    entry.SetAttributesAvailable(true);
    step([&] { db.WriteObject(entry); });
    // The stored object carries the cleared mark.
    marked = false;

    if constexpr (isVariable || std::is_same_v<T, DDMethod>)
        step([&] { showComputed(entry, object.Valid(), Kind::traceName); });
    if (records && !ownsRecursionMode && unchangedMeanwhile && !recordingNow.unknown) {
        AttributeRecord record{std::move(recordingNow.seen), m_DynamicAccessCount != heldCount};
        if (record.stillHolds(*recording)) {
            const auto kept = m_AttributeRecords.keep(name, std::move(record));
            m_Recording = enclosing;
            recorded = true;
            seeObject(entry, kept.get(), recording);
        }
    }
    if (ownsRecursionMode) {
        m_RecursionMode = false;
        ownsRecursionMode = false;
    }

    const std::string& ownName = object.Definition().Name();
    scope.Text(1, [&] { return std::string(Kind::word) + ownName + " calculated"; });
    scope.Text(2, [&] {
        return std::string(Kind::word) + ownName + "=" + object.TraceText(scope.InfoLevel());
    });
    scope.Return(object, 2);
    answer.emplace(std::move(object));
}

std::optional<DDVariable> CHARTKernel::GetVariable(const DDObjectRef& Definition) {
    return resolve<DDVariable>(Definition);
}

std::optional<DDCommand> CHARTKernel::GetCommand(const DDObjectRef& Definition) {
    return resolve<DDCommand>(Definition);
}

std::optional<DDMenu> CHARTKernel::GetMenu(const DDObjectRef& Definition) {
    return resolve<DDMenu>(Definition);
}

std::optional<DDEditDisplay> CHARTKernel::GetEditDisplay(const DDObjectRef& Definition) {
    return resolve<DDEditDisplay>(Definition);
}

std::optional<DDMethod> CHARTKernel::GetMethod(const DDObjectRef& Definition) {
    return resolve<DDMethod>(Definition);
}

std::optional<DDWriteAsOne> CHARTKernel::GetWriteAsOne(const DDObjectRef& Definition) {
    return resolve<DDWriteAsOne>(Definition);
}

std::optional<DDArray> CHARTKernel::GetArray(const DDObjectRef& Definition) {
    return resolve<DDArray>(Definition);
}

std::optional<DDCollection> CHARTKernel::GetCollection(const DDObjectRef& Definition) {
    return resolve<DDCollection>(Definition);
}

std::optional<DDCommand> CHARTKernel::GetSafeCommand(const DDObjectRef& Definition) {
    auto scope = openScope("IDDKernel_GetSafeCommand");
    scope.Line("> Def: ", Definition);
    scope.Break();

    const auto bridge = gui("IDDKernel.GetSafeCommand");
    const auto heldHandler = bridge->ErrorHandler();
    auto silent = std::make_shared<CEmptyErrorHandler>();
    silent->SetRaiseCriticalErrors(true);
    bridge->SetErrorHandler(silent);
    ScopeExit restore([&] { bridge->SetErrorHandler(heldHandler); });

    std::optional<DDCommand> command;
    if (!ignoreErrors([&] { command = GetCommand(Definition); }))
        command.reset();
    if (silent->CriticalErrors()) {
        command.reset();
        // An enclosing GetSafeCommand must learn of the cycle too; a handler of another kind
        // has no such flag, and that is no error.
        if (const auto enclosing = std::dynamic_pointer_cast<CEmptyErrorHandler>(heldHandler))
            enclosing->SetCriticalErrors(true);
    }

    if (command) {
        scope.Return(*command, 1);
    } else {
        scope.ResultNothing();
        scope.Exit(2);
    }
    return command;
}

std::optional<DDVariable> CHARTKernel::CalculateVariableType(const DDObjectRef& Definition) {
    auto scope = openScope("IDDKernel_CalculateVariableType");
    scope.Line("> Def: ", Definition);
    scope.Break();
    auto variable = GetVariable(Definition);
    if (variable) {
        scope.Return(*variable, 1);
    } else {
        scope.ResultNothing();
        scope.Exit(1);
    }
    return variable;
}

bool CHARTKernel::GetVariableValidity(const DDObjectRef& Definition) {
    auto scope = openScope("IDDKernel_GetVariableValidity");
    scope.Line("> Def: ", Definition);
    scope.Break();
    // The variable GetVariable answers, without a copy of it.
    const auto variable = resolve<DDVariable, ValidityAnswer<DDVariable>>(Definition);
    const bool valid = variable && *variable.valid;
    scope.Line(std::string("<Result: ") + (valid ? "True" : "False"));
    scope.Exit(1);
    return valid;
}

bool CHARTKernel::GetMethodValidity(const DDObjectRef& Definition) {
    auto scope = openScope("IDDKernel_GetMethodValidity");
    scope.Line("> Def: ", Definition);
    scope.Break();
    const auto method = resolve<DDMethod, ValidityAnswer<DDMethod>>(Definition);
    const bool valid = method && *method.valid;
    scope.Line(std::string("<Result: ") + (valid ? "True" : "False"));
    scope.Exit(1);
    return valid;
}

// ---- static objects and the menu rule --------------------------------------------------------

void CHARTKernel::RecordStaticObject(const WorkerDBEntry& entry) {
    const DDObjectRef& definition = entry.ObjectDefinition();
    const auto db = workerDBClass("CHARTKernel.RecordStaticObject");
    if (db->IsStaticObject(definition))
        return;
    db->StaticObjectsList()->add(definition.Name(), definition.Name());

    const auto kind = definition.Kind();
    if (!m_OptimizeStaticRelations ||
        (kind != DDObjectKind::RefreshRelation && kind != DDObjectKind::UnitRelation))
        return;
    for (auto position = m_RelationList.Find(definition.Name(), kind, 1); position != 0;
         position = m_RelationList.Find(definition.Name(), kind, 1))
        m_RelationList.Remove(position);
    if (kind == DDObjectKind::RefreshRelation) {
        for (const auto& watched : entry.MakeRefreshRelation().WatchedItems())
            IndexStaticRelation(watched, definition);
    } else {
        IndexStaticRelation(entry.MakeUnitRelation().UnitVariable(), definition);
    }
}

void CHARTKernel::IndexStaticRelation(const DDObjectRef& source, const DDObjectRef& relation) {
    auto* list = m_StaticRelationIndex.find(source.Name());
    if (!list) {
        m_StaticRelationIndex.add(DDObjectList{}, source.Name());
        list = m_StaticRelationIndex.find(source.Name());
    }
    if (!list->Contains(relation))
        list->Add(relation);
}

void CHARTKernel::ApplyMenuReadOnlyRule(DDMenu& menu, WorkerDBEntry& entry) {
    const auto db = workerDB("CHARTKernel.ApplyMenuReadOnlyRule");
    // A locked data set, or a user without level, may look but not change; either value that
    // cannot be read counts as 0.
    std::int16_t lockState = kDataSetUnlocked;
    ignoreErrors([&] {
        if (const auto lock = db->ReadObject(kDataSetLockState))
            lockState = lock->MakeVariable().Value().toInt16();
    });
    bool readOnly = lockState != kDataSetUnlocked;
    if (!readOnly) {
        std::int32_t userLevel = 0;
        ignoreErrors([&] {
            const auto kernel = components("CHARTKernel.ApplyMenuReadOnlyRule")->DDKernel();
            if (!kernel)
                return;
            if (const auto level = kernel->GetVariable(kUserLevel))
                userLevel = level->Value().toInt32();
        });
        readOnly = userLevel == 0;
    }
    if (readOnly)
        for (auto& item : menu.Items())
            item.SetQualifier(kMenuItemReadOnly, true);
    db->WriteObject(entry);
}

// ---- array elements and collection members ---------------------------------------------------

std::optional<WorkerDBEntry> CHARTKernel::answerReference(const DDObjectRef& reference,
                                                          const char* member,
                                                          KernelTraceScope& scope) {
    const auto db = workerDB(member);
    std::optional<WorkerDBEntry> entry;
    if (reference.Kind() == DDObjectKind::Array) {
        if (GetArray(reference))
            entry = db->ReadObject(reference);
    } else if (reference.Kind() == DDObjectKind::Collection) {
        if (GetCollection(reference))
            entry = db->ReadObject(reference);
    } else {
        entry = db->ReadObject(reference);
        if (entry && reference.Kind() == DDObjectKind::Variable)
            seeVariable(entry->ObjectDefinition());
    }
    if (!entry) {
        // The reference names an object the database does not hold (or that its data models
        // answer as none): there is nothing to hand out.
        scope.Line("<Result = Nothing");
        scope.Exit(3);
        return std::nullopt;
    }
    scope.Return(*entry, 1);
    return entry;
}

std::optional<WorkerDBEntry> CHARTKernel::ReadArrayElement(const DDArray& ArrayObject,
                                                           const Variant& Index) {
    auto scope = openScope("IDDKernel_ReadArrayElement");
    scope.Line("> Obj: ", ArrayObject);
    scope.Line("> Idx: " + valueTraceText(Index));
    scope.Break();

    for (const auto& element : ArrayObject.Elements())
        if (variantMatches(Index, Variant(element.Index())))
            return answerReference(element.Reference(), "IDDKernel.ReadArrayElement", scope);
    scope.Line("<Result = Nothing");
    scope.Exit(2);
    return std::nullopt;
}

std::optional<WorkerDBEntry> CHARTKernel::ReadCollectionMember(const DDCollection& CollectionObject,
                                                               const Variant& Ident) {
    auto scope = openScope("IDDKernel_ReadCollectionMember");
    scope.Line("> Obj: ", CollectionObject);
    scope.Line("> Idx: " + valueTraceText(Ident));
    scope.Break();

    for (const auto& member : CollectionObject.Members())
        if (variantMatches(Variant(member.Name()), Ident))
            return answerReference(member.Reference(), "IDDKernel.ReadCollectionMember", scope);
    scope.Line("<Result = Nothing");
    scope.Exit(2);
    return std::nullopt;
}

// ---- actions and methods ---------------------------------------------------------------------

void CHARTKernel::ExecuteMethod(const DDObjectRef& Mthd, WorkerDBEntry& Obj, bool& InAbort) {
    runMethod(Mthd, Obj, InAbort);
}

std::optional<MethodAbort> CHARTKernel::RunMethod(const DDObjectRef& Mthd, WorkerDBEntry& Obj) {
    bool inAbort = false;
    return runMethod(Mthd, Obj, inAbort);
}

std::optional<MethodAbort> CHARTKernel::runMethod(const DDObjectRef& Mthd, WorkerDBEntry& Obj,
                                                  bool& InAbort) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteMethod");
    scope.Line("> Mthd: ", Mthd);
    scope.Line("> Context: ", Obj);
    scope.Line(std::string("> InAbort: ") + (InAbort ? "True" : "False"));
    scope.Break();

    std::optional<MethodAbort> aborted;
    const auto method = GetMethod(Mthd);
    if (method && method->Valid()) {
        const std::shared_ptr<platform::hart::IDDKernel> self = shared_from_this();
        const auto set = components("IDDKernel.ExecuteMethod");
        // A method body returns normally when its run is aborted; the builtin object that
        // served the run tells the set so when it ends, on the record opened here.
        const auto recorder = std::dynamic_pointer_cast<CDDComponents>(set);
        const std::uint64_t run = recorder ? recorder->BeginMethodRun() : 0;
        const ScopeExit ended([&] {
            if (recorder)
                aborted = recorder->EndMethodRun(run);
        });
        // The DD library is handed every name, the host's own methods included; the host model
        // runs only those, after the DD body returned normally.
        dataModel("IDDKernel.ExecuteMethod")
            ->ExecuteMethodBody(self, set, Mthd.Name(), Obj, InAbort);
        if (m_HostDataModel)
            m_HostDataModel->ExecuteMethodBody(self, set, Mthd.Name(), Obj, InAbort);
    } else {
        const WorkerDBEntry entry = method ? method->Entry() : DDMethod(Mthd).Entry();
        gui("IDDKernel.ExecuteMethod")->ObjectError(entry, kMethodNotValid);
    }
    scope.Exit(1);
    return aborted;
}

void CHARTKernel::ExecuteActions(const DDObjectCollection& Request, const WorkerDBEntry& Obj) {
    runActions(Request, Obj);
}

std::optional<MethodAbort> CHARTKernel::ExecuteEditActions(const DDObjectCollection& Request,
                                                           const WorkerDBEntry& Obj) {
    return runActions(Request, Obj);
}

template <class Context>
std::optional<MethodAbort> CHARTKernel::runActions(const DDObjectCollection& Request,
                                                   const Context& Obj) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteActions");
    scope.Line("> Req: " + listTraceText(Request, scope.InfoLevel()));
    scope.Line("> Obj: ", Obj);
    scope.Break();

    std::optional<MethodAbort> aborted;
    // One context for the whole list: a method that replaces it hands its replacement on to
    // the methods after it. Most lists are empty, and an empty one needs no entry.
    if (Request.Count() > 0) {
        WorkerDBEntry context(Obj);
        for (const auto& method : Request) {
            bool inAbort = false;
            // The methods after an aborted one counted on it: the list ends here.
            if ((aborted = runMethod(method, context, inAbort)))
                break;
        }
    }
    scope.Exit(1);
    return aborted;
}

template <class PickActions>
void CHARTKernel::executeItemActions(const char* traceName, const DDDataItemList& items,
                                     PickActions actions, bool refuseOnAbort) {
    auto scope = openScope(traceName);
    scope.Line("> Req: " + itemsTraceText(items, scope.InfoLevel()));
    scope.Break();
    for (const auto& item : items) {
        if (item.Kind() != DDDataItemKind::Reference || item.Info())
            continue;
        const auto& variable = item.Variable();
        if (!variable)
            throw ComError(E_POINTER, std::string(kSource) + "." + (traceName + 10),
                           "no variable is bound to the item of '" +
                               (item.Reference() ? item.Reference()->Name() : std::string()) + "'");
        // The variable itself: an entry of it is made only for a list with methods to run.
        const auto refused = runActions(actions(*variable), *variable);
        if (refused && refuseOnAbort) {
            // The DD's check refused what is about to be sent: nothing of this transaction may
            // reach the device. The value stays as the user set it, still to be written, and
            // carries the reason for whoever reports the write.
            workerDB(traceName + 10)
                ->SetVariableError(variable->Definition(), kErrorRefusedByDD, refused->reason());
            throw ComError(platform::com::E_ABORT, std::string(kSource) + "." + (traceName + 10),
                           variable->Definition().Name() + ": " + refused->reason());
        }
    }
    scope.Exit(1);
}

void CHARTKernel::ExecutePreWrites(const DDDataItemList& Request) {
    noteUnrecordable();
    executeItemActions(
        "IDDKernel_ExecutePreWrites", Request,
        [](const DDVariable& v) -> const DDObjectCollection& { return v.PreWriteActions(); },
        /*refuseOnAbort=*/true);
}

void CHARTKernel::ExecutePostWrites(const DDDataItemList& Request) {
    noteUnrecordable();
    executeItemActions(
        "IDDKernel_ExecutePostWrites", Request,
        [](const DDVariable& v) -> const DDObjectCollection& { return v.PostWriteActions(); });
}

void CHARTKernel::ExecutePreReads(const DDDataItemList& Request) {
    noteUnrecordable();
    executeItemActions(
        "IDDKernel_ExecutePreReads", Request,
        [](const DDVariable& v) -> const DDObjectCollection& { return v.PreReadActions(); });
}

void CHARTKernel::ExecutePostReads(const DDDataItemList& Request) {
    noteUnrecordable();
    executeItemActions(
        "IDDKernel_ExecutePostReads", Request,
        [](const DDVariable& v) -> const DDObjectCollection& { return v.PostReadActions(); });
}

// ---- relations -------------------------------------------------------------------------------

template <class R>
AttributeRecords::RecordPtr CHARTKernel::computeRelation(WorkerDBEntry& entry, R& relation) {
    constexpr auto compute = [] {
        if constexpr (std::is_same_v<R, DDRefreshRelation>)
            return &IDDDataModel::ComputeRefreshSpecifier;
        else
            return &IDDDataModel::ComputeUnitSpecifier;
    }();
    const DDObjectRef definition = entry.ObjectDefinition();
    const std::shared_ptr<platform::hart::IDDKernel> self = shared_from_this();
    const auto set = components("CHARTKernel.ComputeRelation");
    const auto heldCount = m_DynamicAccessCount;
    // What the specifier's computation reads is recorded as for an object's attributes.
    CDDWorkerDB* const recording =
        m_RecursionMode ? nullptr : recordingDatabase(*workerDB("CHARTKernel.ComputeRelation"));
    AttributeRecording recordingNow;
    AttributeRecording* const enclosing = m_Recording;
    const std::uint64_t startGeneration = generationOf(recording);
    m_Recording = recording ? &recordingNow : nullptr;
    ScopeExit endRecording([&] {
        m_Recording = enclosing;
        if (enclosing)
            enclosing->unknown = true;
    });
    bool present = false;
    {
        const auto heldComputing = m_ComputingObject;
        ScopeExit restoreComputing([&] { m_ComputingObject = heldComputing; });
        m_ComputingObject = definition;
        const auto model = dataModel("CHARTKernel.ComputeRelation");
        present = ((*model).*compute)(self, set, definition.Name(), relation);
    }
    if (m_AutoDetectStaticObjects && present && m_DynamicAccessCount == heldCount)
        RecordStaticObject(entry);
    if (m_HostDataModel)
        ((*m_HostDataModel).*compute)(self, set, definition.Name(), relation);
    if (!recording || recordingNow.unknown || generationOf(recording) != startGeneration)
        return nullptr;
    AttributeRecord record{std::move(recordingNow.seen), m_DynamicAccessCount != heldCount};
    if (!record.stillHolds(*recording))
        return nullptr;
    return std::make_shared<const AttributeRecord>(std::move(record));
}

bool CHARTKernel::computationHolds(Computation& computed, CDDWorkerDB& db) const {
    if (computed.generation == db.ChangeGeneration())
        return true;
    // Records are made only for the database they describe, and only in the counter's mode.
    const bool recordsApply =
        !m_DetectConditionalObjects && !m_AutoDetectStaticObjects && &db == m_RecordsDatabase;
    if (!computed.record || !recordsApply || !computed.record->stillHolds(db))
        return false;
    // Known to hold now: the next question in this generation need not look again.
    computed.generation = db.ChangeGeneration();
    return true;
}

void CHARTKernel::deferTrigger(const DDObjectRef& relation, const DDObjectRef& trigger) {
    ignoreErrors([&] {
        auto* triggers = m_DeferredRelationTriggers.find(relation.Name());
        if (!triggers) {
            m_DeferredRelationTriggers.add(DefinitionCollection{}, relation.Name());
            triggers = m_DeferredRelationTriggers.find(relation.Name());
        }
        if (!triggers->contains(trigger.Name()))
            triggers->add(trigger, trigger.Name());
    });
}

void CHARTKernel::dropDeferredTriggers(const DDObjectRef& relation) {
    if (m_DeferredRelationTriggers.contains(relation.FoldedName()))
        m_DeferredRelationTriggers.remove(relation.Name());
}

void CHARTKernel::ExecuteRefresh(const DDObjectRef& Relation, const DDObjectRef& ObjectDef) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteRefresh");
    scope.Line("> Def: ", Relation);
    scope.Line("> Context: ", ObjectDef);
    scope.Break();
    if (m_DisableRefreshRelations) {
        scope.Exit(3);
        return;
    }
    const auto db = workerDB("IDDKernel.ExecuteRefresh");
    if (db->IsRefreshInRecursion(Relation)) {
        deferTrigger(Relation, ObjectDef);
        scope.Exit(1);
        return;
    }

    // Taken before the specifier is computed: whatever this run changes makes the next one
    // compute it again.
    const auto concrete = std::dynamic_pointer_cast<CDDWorkerDB>(db);
    const std::uint64_t generation = concrete ? concrete->ChangeGeneration() : 0;
    std::optional<WorkerDBEntry> entry;
    AttributeRecords::RecordPtr record;
    {
        db->SetRefreshInRecursion(Relation, true);
        // A failing specifier must not leave the relation deferring its triggers for ever.
        ScopeExit leave([&] { db->SetRefreshInRecursion(Relation, false); });
        entry = db->ReadObject(Relation);
        if (!entry)
            throw ComError(E_INVALIDARG, "CHARTKernel.ExecuteRefresh",
                           "the worker database holds no relation named '" + Relation.Name() + "'");
        if (!entry->AttributesAvailable())
            record = computeRelation(*entry, entry->MakeRefreshRelation());
    }

    const DDRefreshRelation& relation = entry->MakeRefreshRelation();
    if (concrete)
        m_RefreshWatches[Relation.Name()] =
            RefreshWatch{{generation, std::move(record)}, relation.WatchedItems()};
    const auto refreshFrom = [&](const DDObjectRef& trigger) {
        for (const auto& updated : relation.UpdatedItems())
            db->SetRefresh(updated, trigger);
    };
    if (relation.WatchedItems().Contains(ObjectDef)) {
        refreshFrom(ObjectDef);
    } else if (const auto* deferred = m_DeferredRelationTriggers.find(Relation.FoldedName())) {
        const DefinitionCollection triggers = *deferred;
        for (const auto& trigger : triggers) {
            if (relation.WatchedItems().Contains(trigger)) {
                refreshFrom(trigger);
                break;
            }
        }
    }
    dropDeferredTriggers(Relation);
    scope.Exit(2);
}

void CHARTKernel::ExecuteUnit(const DDObjectRef& Relation,
                              const std::optional<DDObjectRef>& ObjectDef) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteUnit");
    scope.Line("> Def: ", Relation);
    if (ObjectDef)
        scope.Line("> Context: ", *ObjectDef);
    scope.Break();
    if (m_DisableUnitRelations) {
        scope.Exit(3);
        return;
    }
    const auto db = workerDB("IDDKernel.ExecuteUnit");
    if (db->IsUnitInRecursion(Relation)) {
        if (ObjectDef)
            deferTrigger(Relation, *ObjectDef);
        scope.Exit(1);
        return;
    }

    auto entry = db->ReadObject(Relation);
    if (!entry)
        throw ComError(E_INVALIDARG, "CHARTKernel.ExecuteUnit",
                       "the worker database holds no relation named '" + Relation.Name() + "'");
    DDUnitRelation& relation = entry->MakeUnitRelation();
    const DDObjectRef oldUnit = relation.UnitVariable();
    // Taken before the specifier is computed: whatever this run changes makes the next one
    // compute it again.
    const auto concrete = std::dynamic_pointer_cast<CDDWorkerDB>(db);
    const std::uint64_t generation = concrete ? concrete->ChangeGeneration() : 0;
    AttributeRecords::RecordPtr record;
    {
        db->SetUnitInRecursion(Relation, true);
        ScopeExit leave([&] { db->SetUnitInRecursion(Relation, false); });
        if (!entry->AttributesAvailable())
            record = computeRelation(*entry, relation);
    }
    const DDObjectRef newUnit = relation.UnitVariable();

    const auto convertTo = [&](const DDObjectRef& unit) {
        // Every dependent is converted before any of them is computed again.
        if (concrete)
            concrete->BeginUnitConversion();
        bool converted = false;
        ScopeExit end([&] {
            if (concrete && !converted)
                concrete->EndUnitConversion(false);
        });
        for (const auto& dependent : relation.DependentItems())
            db->SetUnit(dependent, unit);
        converted = true;
        if (concrete)
            concrete->EndUnitConversion(true);
    };
    if (!ObjectDef) {
        convertTo(newUnit);
    } else if (*ObjectDef == oldUnit && !(oldUnit == newUnit)) {
        convertTo(newUnit);
    } else if (*ObjectDef == newUnit) {
        convertTo(*ObjectDef);
    } else if (!(oldUnit == newUnit) &&
               workerDBClass("IDDKernel.ExecuteUnit")->IsDependent(Relation, *ObjectDef)) {
        convertTo(newUnit);
    } else if (const auto* deferred = m_DeferredRelationTriggers.find(Relation.FoldedName())) {
        const DefinitionCollection triggers = *deferred;
        for (const auto& trigger : triggers) {
            if (!(trigger == newUnit))
                continue;
            dropDeferredTriggers(Relation);
            std::optional<WorkerDBEntry> unitCopy;
            const WorkerDBEntry* unitEntry = peekObject(*db, newUnit, unitCopy);
            if (unitEntry && unitEntry->MakeVariable().Available()) {
                convertTo(newUnit);
            } else {
                // Reading the unit variable runs its relations again, this one among them.
                const auto kernel = components("IDDKernel.ExecuteUnit")->DDKernel();
                if (kernel)
                    kernel->ReadVariable(newUnit);
            }
            break;
        }
    }
    dropDeferredTriggers(Relation);

    // The specifier is computed again at the next execution: the unit variable it names may
    // depend on values that change meanwhile.
    entry->SetAttributesAvailable(false);
    writeObject(*db, std::move(*entry));
    if (concrete)
        m_UnitRelationGenerations[Relation.Name()] = Computation{generation, std::move(record)};
    scope.Exit(2);
}

bool CHARTKernel::relationConcerns(const DDObjectRef& relation, const DDObjectRef& trigger,
                                   platform::hart::IDDWorkerDB& db, CDDWorkerDB* concrete) {
    const bool refresh = relation.Kind() == DDObjectKind::RefreshRelation;
    if (m_DeferredRelationTriggers.contains(relation.FoldedName()) ||
        (refresh ? db.IsRefreshInRecursion(relation) : db.IsUnitInRecursion(relation)))
        return true;
    std::optional<WorkerDBEntry> copy;
    const WorkerDBEntry* entry = peekObject(db, relation, copy);
    // A missing relation or one of another kind is reported by the run.
    if (!entry || entry->ObjectDefinition().Kind() != relation.Kind())
        return true;
    if (refresh && entry->AttributesAvailable())
        return entry->MakeRefreshRelation().WatchedItems().Contains(trigger);
    if (!concrete)
        return true;
    if (refresh) {
        const auto last = m_RefreshWatches.find(relation.FoldedName());
        return last == m_RefreshWatches.end() ||
               !computationHolds(last->second.computed, *concrete) ||
               last->second.watched.Contains(trigger);
    }
    // Only the selected unit variable's own trigger converts the dependent items when the
    // selection stays.
    const auto last = m_UnitRelationGenerations.find(relation.FoldedName());
    if (last == m_UnitRelationGenerations.end() || !computationHolds(last->second, *concrete))
        return true;
    return entry->MakeUnitRelation().UnitVariable() == trigger;
}

void CHARTKernel::dispatchRelation(const DDObjectRef& relation, const DDObjectRef& trigger,
                                   platform::hart::IDDWorkerDB& db, CDDWorkerDB* concrete) {
    if (!relationConcerns(relation, trigger, db, concrete))
        return;
    if (relation.Kind() == DDObjectKind::RefreshRelation)
        ExecuteRefresh(relation, trigger);
    else if (relation.Kind() == DDObjectKind::UnitRelation)
        ExecuteUnit(relation, trigger);
}

void CHARTKernel::ExecuteRelations(const DDObjectRef& Def) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteRelations");
    scope.Line("> Def: ", Def);
    scope.Break();
    if (m_DisableRefreshRelations && m_DisableUnitRelations) {
        scope.Exit("IDDKernel_ExecuteRelation: Exit(2)");
        return;
    }
    // Asked for once: every relation of the list is checked against it.
    const auto db = workerDB("IDDKernel.ExecuteRelations");
    auto* const concrete = dynamic_cast<CDDWorkerDB*>(db.get());
    if (m_OptimizeStaticRelations) {
        // Computing a relation may move it from the list into the index: walk copies.
        const DDObjectCollection relations = m_RelationList.Copy();
        if (const auto* indexed = m_StaticRelationIndex.find(Def.Name())) {
            const DDObjectList statics = *indexed;
            for (const auto& relation : statics)
                dispatchRelation(relation, Def, *db, concrete);
        }
        for (const auto& relation : relations)
            dispatchRelation(relation, Def, *db, concrete);
    } else {
        for (std::int32_t position = 1; position <= m_RelationList.Count(); ++position)
            dispatchRelation(m_RelationList.Item(position), Def, *db, concrete);
    }
    scope.Exit("IDDKernel_ExecuteRelation: Exit(1)");
}

// ---- reading a variable ----------------------------------------------------------------------

void CHARTKernel::storeVariable(const DDVariable& variable) {
    const auto db = workerDB("CHARTKernel.StoreVariable");
    std::optional<WorkerDBEntry> copy;
    const WorkerDBEntry* stored = peekObject(*db, variable.Definition(), copy);
    if (!stored)
        throw ComError(E_INVALIDARG, "CHARTKernel.StoreVariable",
                       "the worker database holds no variable named '" +
                           variable.Definition().Name() + "'");
    // The stored entry's bookkeeping with `variable` in it: what taking the variable over in a
    // copy of the entry gives, without copying the variable about to be replaced.
    (void)stored->MakeVariable(); // another kind of object is a type mismatch, as before
    WorkerDBEntry entry(variable);
    entry.SetAttributesStamp(stored->AttributesStamp());
    entry.SetValueStamp(stored->ValueStamp());
    entry.SetAttributesAvailable(stored->AttributesAvailable());
    writeObject(*db, std::move(entry));
}

void CHARTKernel::prepareUnitVariable(DDVariable& variable) {
    const auto& unitRef = variable.UnitVariable();
    if (!unitRef)
        return;
    const auto db = workerDB("CHARTKernel.PrepareUnitVariable");
    std::optional<DDVariable> unit;
    ignoreErrors([&] { unit = GetVariable(*unitRef); });
    std::optional<WorkerDBEntry> copy;
    if (!unit)
        if (const auto* entry = peekObject(*db, *unitRef, copy))
            unit = entry->MakeVariable();
    if (!unit)
        return;
    if (!unit->Available()) {
        // Read without its own unit, so that a unit variable never waits for another one.
        unit->SetUnitVariable(std::nullopt);
        storeVariable(*unit);
        ReadVariable(*unitRef);
        if (const auto* entry = peekObject(*db, *unitRef, copy))
            unit = entry->MakeVariable();
    }
    nameUnit(variable, *unit);
}

bool CHARTKernel::channelEmulates() const {
    const auto channel = components("CHARTKernel.ReadVariable")->HARTComm();
    if (!channel)
        throw ComError(E_POINTER, kSource,
                       "IDDKernel.ReadVariable: the set has no command channel");
    return channel->Emulate();
}

std::optional<DDVariable> CHARTKernel::ReadVariable(const DDObjectRef& Requested) {
    auto scope = openScope("IDDKernel_ReadVariable");
    scope.Line("> Def: ", Requested);
    scope.Break();
    countDynamicAccess(Requested);

    auto variable = GetVariable(Requested);
    if (!variable) {
        scope.ResultNothing();
        scope.Exit(4);
        return variable;
    }
    // The worker database finds the name in any case, the command search and the relations
    // only in the DD's own spelling: the read goes on under that one.
    const DDObjectRef Def = variable->Definition();
    if (m_DetectConditionalObjects && m_ComputingObject) {
        const auto db = workerDBClass("IDDKernel.ReadVariable");
        if (variable->IsClass(platform::hart::DDVariableClass::Dynamic))
            db->AddDependency(*m_ComputingObject, Def);
        db->AddReverseDependency(*m_ComputingObject, Def);
    }
    if (variable->InReadRecursion() || m_RecursionMode) {
        noteUnrecordable();
        scope.Return(*variable, 4);
        return variable;
    }
    // A computation that meets a variable the kernel would read from the device (now, or once
    // the channel is online) or report as invalid must run again each time it is asked for.
    if (!variable->Valid() || (!variable->IsClass(platform::hart::DDVariableClass::Local) &&
                               variable->HasHandling(platform::hart::DDHandling::Read) &&
                               !isAvailableNow(*variable) && !variable->ToBeWritten()))
        noteUnrecordable();

    const auto db = workerDB("IDDKernel.ReadVariable");
    const auto bridge = gui("IDDKernel.ReadVariable");
    db->SetVariableInReadRecursion(Def, true);
    variable->SetInReadRecursion(true);
    // A failing read must not leave the variable marked as being read for ever.
    ScopeExit clearRead([&] { db->SetVariableInReadRecursion(Def, false); });

    if (!variable->Valid())
        bridge->ObjectError(variable->Entry(), 3);
    if ((variable->Valid() || m_ForceReadInvalidVariables) &&
        !variable->IsClass(platform::hart::DDVariableClass::Local) &&
        variable->HasHandling(platform::hart::DDHandling::Read) && !isAvailableNow(*variable) &&
        !variable->ToBeWritten() && !channelEmulates()) {
        prepareUnitVariable(*variable);
        const auto candidate = FindReadCommand(Def, nullptr);
        std::optional<WorkerDBEntry> copy;
        const WorkerDBEntry* entry = peekObject(*db, Def, copy);
        if (entry && isAvailableNow(entry->MakeVariable())) {
            // The bridge is shown the entry as read, before its read mark is cleared.
            const WorkerDBEntry held = *entry;
            DDVariable fresh = held.MakeVariable();
            db->SetVariableInReadRecursion(Def, false);
            fresh.SetInReadRecursion(false);
            bridge->ShowObject(held);
            scope.Exit(1);
            return fresh;
        }
        if (!candidate) {
            constexpr const char* kUnreadable = "impossible to read variable from device";
            bridge->ObjectError(variable->Entry(), 1);
            db->SetVariableInReadRecursion(Def, false);
            variable->SetInReadRecursion(false);
            db->SetVariableError(Def, -1, kUnreadable);
            db->SetVariableAvailable(Def, true);
            variable->SetErrorCode(-1);
            variable->SetErrorText(kUnreadable);
            variable->SetAvailable(true);
            storeVariable(*variable);
            bridge->ShowObject(variable->Entry());
            scope.Return(*variable, 2);
            return variable;
        }
        ignoreErrors([&] { ExecuteCommand(candidate->Command(), candidate->TransactionNumber()); });
        variable = GetVariable(Def);
        if (!variable) {
            scope.ResultNothing();
            scope.Exit(4);
            return variable;
        }
    }
    if (!variable->Valid() && !m_ForceReadInvalidVariables) {
        variable->SetValue(SubstituteValue(*variable));
        variable->SetAvailable(true);
        storeVariable(*variable);
    }

    db->SetVariableInReadRecursion(Def, false);
    variable->SetInReadRecursion(false);
    showVariable(*bridge, *variable);
    const std::string& name = variable->Definition().Name();
    scope.Text(1, [&] { return "Read VARIABLE " + name + " completed"; });
    scope.Text(2,
               [&] { return "VARIABLE " + name + ":" + variable->TraceText(scope.InfoLevel()); });
    scope.Return(*variable, 3);
    return variable;
}

} // namespace lib
