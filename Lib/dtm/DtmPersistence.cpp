#include "Lib/dtm/DtmPersistence.h"

#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/comm/CCommunicationObject.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/FDT12Utils.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/FramewrightError.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/TransferSupport.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/fdtxml/clsParameters.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Stream.h"
#include "platform/com/StreamAdapter.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/sdk/SDKManager.h"
#include "platform/xml/Document.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"

#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace lib {

namespace {

using platform::com::PropertyBag;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::ValueGiver;

constexpr char kSource[] = "clsFDT12BusinessObject";
constexpr std::string_view kVersionKey = "PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION";
/// The only layout written; older bags (version 0 or none) nest their items as objects.
constexpr std::int16_t kLayoutVersion = 1;
constexpr HRESULT kCannotReadData = static_cast<HRESULT>(0x80041005u);
constexpr HRESULT kUnknownVersion = static_cast<HRESULT>(0x80041006u);
constexpr std::int32_t kCannotReadDataText = 25000;
constexpr std::int32_t kUnknownVersionText = 25001;
constexpr std::int32_t kPersistent = 1;

/// The item keys of one data set in the bag.
struct ItemKeys {
    std::string_view prefix; ///< "FDTDATA" or "FDTONLINEDATA"
    bool trimNames;          ///< offline names lose surrounding blanks; online names are exact

    std::string key(std::string_view part, std::int32_t i) const {
        return std::string(prefix) + std::string(part) + std::to_string(i);
    }
};
constexpr ItemKeys kOfflineKeys{"FDTDATA", true};
constexpr ItemKeys kOnlineKeys{"FDTONLINEDATA", false};

/// A reader's complaint about the bag; turned into the frame error the user sees.
struct DamagedBag {
    std::string what;
};

/// The DD class names the library that is loaded for the instance: only a plain identifier can
/// name a registered one, so anything else in stored data is damage, not a class to look for.
bool isClassName(std::string_view name) {
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

/// Whether `a` and `b` are the same value of `variable`: alike as the device carries them.
bool sameValue(const DDVariable& variable, const Variant& a, const Variant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return CCommunicationObject::SameWhenCarried(variable, a, b);
}

/// `variable` holding the DD's default, under the unit the DD's default of its unit variable
/// names: a default is a number in the DD's default unit.
DDVariable asTheDDsDefault(const DDVariable& variable, platform::hart::IDDWorkerDB& dataSet) {
    auto copy = variable;
    copy.SetValue(variable.DefaultValue());
    const auto* table = dynamic_cast<CDDWorkerDB*>(&dataSet);
    if (variable.UnitVariable() && table && table->Units())
        ignoreErrors([&] {
            const auto unit = dataSet.ReadObject(*variable.UnitVariable());
            if (holdsVariable(unit))
                if (const auto* named =
                        table->Units()->findByCode(unit->MakeVariable().DefaultValue().toInt32()))
                    copy.SetUnitText(named->Name());
        });
    return copy;
}

/// Who gave the value of a variable of the data set `dataSet` whose items do not say, judged
/// with the data set's own record of its device `record` and the variable as its items left it:
/// a value marked to be written is the user's, one the record holds alike the device's, any
/// other the user's when it differs from the DD's default, else nobody's. Alike and differing
/// as sameValue() judges, each number in its own unit: a value a unit change converted is the
/// same value.
FDT12Utils::GiverInference giverInference(const PersistItems& record,
                                          platform::hart::IDDWorkerDB& dataSet) {
    return [&record, &dataSet](const DDVariable& variable) {
        if (variable.ToBeWritten())
            return ValueGiver::User;
        std::optional<DDVariable> recorded;
        ignoreErrors([&] {
            if (FDT12Utils::StoredValue(record, variable)) {
                auto copy = variable;
                FDT12Utils::RestoreVariable(record, copy);
                recorded = std::move(copy);
            }
        });
        if (recorded && lib::sameValue(variable, *recorded, &dataSet))
            return ValueGiver::Device;
        return lib::sameValue(variable, asTheDDsDefault(variable, dataSet), &dataSet)
                   ? ValueGiver::Nobody
                   : ValueGiver::User;
    };
}

/// What the data set held of a variable before an import.
struct HeldValue {
    Variant value;
    std::string unit;
    ValueGiver giver = ValueGiver::Nobody;
    bool marked = false;
};

/// The value, unit, giver and mark of each variable `db` holds, by name.
std::map<std::string, HeldValue> heldValues(platform::hart::IDDWorkerDB& db) {
    std::map<std::string, HeldValue> values;
    for (auto index = db.FindNextObject(1, DDObjectKind::Variable); index != -1;
         index = db.FindNextObject(index + 1, DDObjectKind::Variable)) {
        const auto entry = db.Object(index);
        const auto& variable = entry.MakeVariable();
        values.emplace(entry.ObjectDefinition().Name(),
                       HeldValue{variable.Value(), variable.UnitText(), variable.Giver(),
                                 variable.ToBeWritten()});
    }
    return values;
}

/// The variables of the up/download menu of `set` that a write of the changes may send, with
/// the values the set holds now (the scaled range is of no use while scaling is off).
std::set<std::string> writableVariables(platform::hart::IDDComponents& set) {
    std::set<std::string> names;
    const auto guard = set.DDKernelExtension();
    const auto menu = guard->GetMenu(UpDownloadMenu(set));
    if (!menu)
        return names;
    for (const auto& item : menu->Items()) {
        if (item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        const auto variable = guard->GetVariable(item.Reference());
        if (variable && holdsValue(*variable) && mayBeWritten(*variable, item))
            names.insert(item.Reference().Name());
    }
    return names;
}

/// Gives each value imported into `set` from `items` (whose record of their device is `record`)
/// its giver and mark in this instance. A value the imported data hold as given, by their device
/// or their user, is the user's here and marked to be written where a write may send it (or
/// where the data mark it), as a typed value is, unless this instance's device holds it already
/// (deviceHolds() with `device`, the instance's own record of it): that is the device's,
/// unmarked. A value the imported data hold as nobody's is nobody's here and unmarked, unless
/// this instance held the same value: that keeps its giver and mark. `before` is what the set
/// held before the import; empty when it held nothing of this DD.
void giveImportedValues(platform::hart::IDDComponents& set, const PersistItems& items,
                        const PersistItems& record, const std::map<std::string, HeldValue>& before,
                        platform::hart::IDDWorkerDB* device) {
    const auto db = set.DDWorkerDB();
    std::set<std::string> writable;
    ignoreErrors([&] { writable = writableVariables(set); });
    const auto inferGiver = giverInference(record, *db);
    for (auto index = db->FindNextObject(1, DDObjectKind::Variable); index != -1;
         index = db->FindNextObject(index + 1, DDObjectKind::Variable)) {
        auto entry = db->Object(index);
        auto& variable = entry.MakeVariable();
        const auto& name = entry.ObjectDefinition().Name();
        // Only a value the import restored: one it could not take stays as it was.
        std::optional<Variant> imported;
        ignoreErrors([&] { imported = FDT12Utils::StoredValue(items, variable); });
        if (!imported)
            continue;
        // The variable holds the imported value, unit and mark here. A change the data mark to
        // be written is given, whoever they say gave it.
        const bool importedMark = variable.ToBeWritten();
        const auto storedGiver = FDT12Utils::StoredGiver(items, name);
        const bool given = importedMark || (storedGiver ? *storedGiver : inferGiver(variable)) !=
                                               ValueGiver::Nobody;
        const auto held = before.find(name);
        const bool asHeld = held != before.end() && held->second.unit == variable.UnitText() &&
                            sameValue(variable, variable.Value(), held->second.value);
        ValueGiver giver = ValueGiver::Nobody;
        bool marked = false;
        if (!given) {
            if (asHeld) {
                giver = held->second.giver;
                marked = held->second.marked;
            }
        } else {
            auto unmarked = variable;
            unmarked.SetToBeWritten(false);
            const bool deviceHas = lib::deviceHolds(unmarked, device);
            giver = deviceHas ? ValueGiver::Device : ValueGiver::User;
            marked = !deviceHas && (importedMark || writable.contains(name));
        }
        if (variable.Giver() == giver && variable.ToBeWritten() == marked)
            continue;
        FDT12Utils::SetRestoredGiver(variable, giver);
        variable.SetToBeWritten(marked);
        db->WriteObject(entry);
    }
}

/// The changes not yet written to the device that `set` held before an import (`before`) and
/// that the import replaced by another value or unit, each told as the upload tells the changes
/// it replaces ("LABEL (NAME) = VALUE, not yet written to the device, is replaced by the imported
/// value VALUE"), in the order of the data set, in `language`.
std::vector<std::string> replacedChanges(platform::hart::IDDComponents& set,
                                         const std::map<std::string, HeldValue>& before,
                                         const Variant& language) {
    std::vector<std::string> texts;
    const auto db = set.DDWorkerDB();
    for (auto index = db->FindNextObject(1, DDObjectKind::Variable); index != -1;
         index = db->FindNextObject(index + 1, DDObjectKind::Variable)) {
        const auto entry = db->Object(index);
        const auto& variable = entry.MakeVariable();
        const auto held = before.find(entry.ObjectDefinition().Name());
        if (held == before.end() || !held->second.marked)
            continue;
        if (held->second.unit == variable.UnitText() &&
            sameValue(variable, held->second.value, variable.Value()))
            continue;
        DDVariable change = variable;
        change.SetValue(held->second.value);
        change.SetUnitText(held->second.unit);
        ignoreErrors([&] {
            texts.push_back(replacedChangeText(change, variable, "the imported value", language));
        });
    }
    return texts;
}

/// Adds to `record` the entries of `previous`, each a value item and its attribute item, of the
/// variables `record` holds no value of, but for those that name another giver than the device
/// (the DTM's own settings, statistics). With the online image `online`, only the entries of
/// variables it has and that take the recorded value: no device of the DD gave the others.
void keepRecordedEntries(PersistItems& record, const PersistItems& previous,
                         platform::hart::IDDWorkerDB* online) {
    for (const auto& item : previous) {
        const std::string& key = item->Name;
        const bool valueItem =
            key.starts_with(FDT12Utils::kItemPrefix) &&
            key.find("\u2020", FDT12Utils::kItemPrefix.size()) == std::string::npos;
        if (!valueItem || record.contains(key))
            continue;
        const auto name = key.substr(FDT12Utils::kItemPrefix.size());
        if (const auto giver = FDT12Utils::StoredGiver(previous, name);
            giver && *giver != ValueGiver::Device)
            continue;
        if (online) {
            bool taken = false;
            ignoreErrors([&] {
                const auto entry = online->ReadObject(DDObjectRef(name, DDObjectKind::Variable));
                taken = entry && entry->ObjectDefinition().Kind() == DDObjectKind::Variable &&
                        FDT12Utils::StoredValue(previous, entry->MakeVariable()).has_value();
            });
            if (!taken)
                continue;
        }
        ignoreErrors([&] { FDT12Utils::StorePersistItem(record, key, item->data); });
        const auto attributesKey = key + std::string(FDT12Utils::kAttributesSuffix);
        if (const auto* attributes = previous.find(attributesKey);
            attributes && !record.contains(attributesKey))
            ignoreErrors(
                [&] { FDT12Utils::StorePersistItem(record, attributesKey, (*attributes)->data); });
    }
}

/// Adds to `record` each value of the online image `online` that the device gave and that has
/// aged since, where `previous` holds another value of it or none: the last value the device gave
/// stays on record with its time stamp, also when the window that had the device take it stayed
/// open long after. One `previous` holds as it is keeps its entry there.
void recordAgedValues(PersistItems& record, const PersistItems& previous,
                      platform::hart::IDDWorkerDB& online) {
    const double now = platform::async::Dispatcher::current().clock().localNow();
    for (auto index = online.FindNextObject(1, DDObjectKind::Variable); index != -1;
         index = online.FindNextObject(index + 1, DDObjectKind::Variable)) {
        const auto entry = online.Object(index);
        const auto& variable = entry.MakeVariable();
        if (variable.IsClass(platform::hart::DDVariableClass::Local) || !variable.Available() ||
            variable.ErrorCode() != 0 || variable.Giver() != ValueGiver::Device ||
            !holdsValue(variable) || variable.IsAvailableNow(now) ||
            record.contains(std::string(FDT12Utils::kItemPrefix) + entry.ObjectDefinition().Name()))
            continue;
        std::optional<Variant> recorded;
        ignoreErrors([&] { recorded = FDT12Utils::StoredValue(previous, variable); });
        if (recorded && sameValue(variable, *recorded, variable.Value()))
            continue;
        ignoreErrors([&] { FDT12Utils::StoreVariable(record, variable, /*withTimeStamp=*/true); });
    }
}

Variant readStored(const PropertyBag& bag, std::string_view key,
                   const Variant& defaultValue = Variant::missing()) {
    return clsFDT12PersistData::ReadStored(bag, key, defaultValue);
}

/// The index `key` gives an item of `keys` (its "_NAME", "_TYPE" or "_DATA" key), or 0 for a key
/// of no item.
std::int64_t itemIndex(std::string_view key, const ItemKeys& keys) {
    if (!key.starts_with(keys.prefix))
        return 0;
    key.remove_prefix(keys.prefix.size());
    for (const std::string_view part : {"_NAME", "_TYPE", "_DATA"}) {
        if (!key.starts_with(part))
            continue;
        key.remove_prefix(part.size());
        std::int64_t index = 0;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
        return error == std::errc() && end == key.data() + key.size() && !key.empty() ? index : 0;
    }
    return 0;
}

void readItems(const PropertyBag& bag, const ItemKeys& keys, PersistItems& items) {
    const std::int16_t count = readStored(bag, std::string(keys.prefix) + "_COUNT", 0).toInt16();
    if (count < 0)
        throw DamagedBag{std::string(keys.prefix) + "_COUNT is negative"};
    // A count that disagrees with the items the bag holds is damage, not a shorter list: loading
    // fewer items would reset the others, and the next save would store them reset.
    for (const auto& key : bag.names()) {
        const auto index = itemIndex(key, keys);
        if (index > count)
            throw DamagedBag{"the bag holds '" + key + "', beyond its count of " +
                             std::to_string(count)};
    }
    for (std::int32_t i = 1; i <= count; ++i) {
        for (const std::string_view part : {"_NAME", "_TYPE", "_DATA"})
            if (!bag.contains(keys.key(part, i)))
                throw DamagedBag{"the bag lacks '" + keys.key(part, i) + "'"};
        std::string name = readStored(bag, keys.key("_NAME", i), "").toString();
        if (keys.trimNames)
            name = std::string(trimBlanks(name));
        if (name.empty())
            throw DamagedBag{"item " + std::to_string(i) + " of " + std::string(keys.prefix) +
                             " has no name"};
        const std::int16_t type = readStored(bag, keys.key("_TYPE", i), 0).toInt16();
        auto item = std::make_shared<clsFDT12PersistData>();
        item->Name = name;
        item->data = readStored(bag, keys.key("_DATA", i));
        if ((type == platform::com::VT_DISPATCH) != item->data.isObject() ||
            (!item->data.isObject() && type != static_cast<std::int32_t>(item->data.vt())))
            throw DamagedBag{"the data of '" + name + "' does not match its type code"};
        if (items.contains(name))
            throw DamagedBag{"the name '" + name + "' is stored twice"};
        items.add(std::move(item), name);
    }
}

/// The older layout: items nested as persist-item objects under prefix + i, from 1 without gaps.
/// The first index that gives no item ends the list, and so does an item without a name, which
/// could not be saved again. Names follow the rules of the current layout, so that an instance
/// loaded from an old bag can always be saved and loaded again; a name stored twice raises the
/// list's duplicate-key error.
void readNestedItems(const PropertyBag& bag, const ItemKeys& keys, PersistItems& items) {
    for (std::int32_t i = 1;; ++i) {
        const auto key = std::string(keys.prefix) + std::to_string(i);
        std::shared_ptr<clsFDT12PersistData> item;
        ignoreErrors([&] {
            item = std::dynamic_pointer_cast<clsFDT12PersistData>(readStored(bag, key).toObject());
        });
        if (!item)
            return;
        if (keys.trimNames)
            item->Name = std::string(trimBlanks(item->Name));
        if (item->Name.empty())
            return;
        const std::string name = item->Name;
        items.add(std::move(item), name);
    }
}

void writeItems(PropertyBag& bag, const ItemKeys& keys, const PersistItems& items) {
    bag.Write(std::string(keys.prefix) + "_COUNT", Variant(items.count()));
    for (std::int32_t i = 1; i <= items.count(); ++i) {
        const auto& item = *items.item(i);
        bag.Write(keys.key("_NAME", i), Variant(item.Name));
        bag.Write(keys.key("_TYPE", i), Variant(static_cast<std::int32_t>(item.data.vt())));
        bag.Write(keys.key("_DATA", i), item.data);
    }
}

bool isDirty(platform::hart::IDDComponents& set) {
    const auto db = std::dynamic_pointer_cast<IDataBaseExtension>(set.DDWorkerDB());
    return db && db->IsDirty();
}

void setDirty(platform::hart::IDDComponents& set, bool dirty) {
    if (const auto db = std::dynamic_pointer_cast<IDataBaseExtension>(set.DDWorkerDB()))
        db->SetIsDirty(dirty);
}

std::string resultText(bool result) {
    return result ? "True" : "False";
}

constexpr std::string_view kBusCategoriesOpen = "<fdt:BusCategories>";
constexpr std::string_view kBusCategoriesClose = "</fdt:BusCategories>";
constexpr std::string_view kLanguagesPlaceholder = "$(SUPPORTED_LANGUAGES)";
constexpr char kSetParametersFailed[] = "SetParameters Failed";

/// The DD folder's "DtmSupportedBusCategories.xml" as it stands; empty without the file. The
/// text goes into documents verbatim, so a file that is no well-formed XML is refused.
std::string supportedBusCategories(platform::hart::KernelInformation& information) {
    auto text = ReadTemplateFile("DtmSupportedBusCategories.xml", GetDDFolder(information));
    if (text.empty())
        return text;
    // A fragment of a document: its prefix is declared by the document it goes into.
    platform::xml::Document document;
    if (!document.loadXML("<fragment xmlns:fdt=\"urn:fragment\">" + text + "</fragment>"))
        throw ComError(E_FAIL, kSource,
                       "DtmSupportedBusCategories.xml of the DD folder is no well-formed XML");
    return text;
}

} // namespace

DtmPersistence::DtmPersistence(clsFDT12BusinessObject& owner) : m_owner(owner) {}

DtmPersistence::~DtmPersistence() = default;

DtmLifeCycle& DtmPersistence::life() const noexcept {
    return m_owner.lifeCycle();
}

DtmComponentSets& DtmPersistence::sets() const noexcept {
    return m_owner.sets();
}

DtmCommunication& DtmPersistence::communication() const noexcept {
    return m_owner.communication();
}

/// What a bag holds, read in full before the instance takes any of it.
struct DtmPersistence::StoredData {
    PersistItems offline;
    PersistItems online;
    std::string ddClass;
    std::optional<Variant> sdkManagerData;
    std::optional<std::int32_t> dataSetState;
};

// ---- loading ------------------------------------------------------------------------------------

DtmPersistence::StoredData DtmPersistence::readStoredData(const PropertyBag& bag) const {
    const auto frameError = [&](HRESULT number, std::int32_t textId) {
        RaiseFrameError(
            number, SelectLanguageText(LoadResourceText(textId), Variant(life().languageCode())));
    };
    std::int16_t version = 0;
    ignoreErrors([&] { version = readStored(bag, kVersionKey, 0).toInt16(); });
    if (version > kLayoutVersion)
        frameError(kUnknownVersion, kUnknownVersionText);

    StoredData data;
    // The counted layout without its version key (a damaged key name) would read as the older
    // one, finding no items at all: every value would come back reset.
    if (version <= 0 && (bag.contains("FDTDATA_COUNT") || bag.contains("FDTONLINEDATA_COUNT")))
        frameError(kCannotReadData, kCannotReadDataText);
    if (version <= 0) {
        readNestedItems(bag, kOfflineKeys, data.offline);
        readNestedItems(bag, kOnlineKeys, data.online);
    }
    try {
        if (version == kLayoutVersion) {
            readItems(bag, kOfflineKeys, data.offline);
            readItems(bag, kOnlineKeys, data.online);
        }
        data.ddClass = readStored(bag, "DDCLASS", "").toString();
        if (!isClassName(data.ddClass))
            throw DamagedBag{"'" + data.ddClass + "' is no DD class name"};
    } catch (const DamagedBag&) {
        frameError(kCannotReadData, kCannotReadDataText);
    } catch (const ComError&) {
        frameError(kCannotReadData, kCannotReadDataText);
    }
    ignoreErrors([&] { data.sdkManagerData = readStored(bag, "SDKManagerPersistent"); });
    ignoreErrors([&] { data.dataSetState = readStored(bag, "__TSY__DATASETSTATE", 1).toInt32(); });
    return data;
}

void DtmPersistence::applyStoredData(StoredData data) {
    // The sets hold the old DD's variables: the next save would write them under the new name.
    if (sets().offline() && !data.ddClass.empty() && data.ddClass != sets().DDClass())
        throw ComError(E_INVALIDARG, kSource,
                       "the stored data belong to the DD class '" + data.ddClass +
                           "', the instance's data set to '" + sets().DDClass() + "'");
    m_OfflinePersistItems = std::move(data.offline);
    m_OnlinePersistItems = std::move(data.online);
    sets().SetDDClass(std::move(data.ddClass));
    if (data.sdkManagerData) {
        m_SDKManagerPersistent = std::move(*data.sdkManagerData);
        if (const auto manager =
                std::dynamic_pointer_cast<platform::sdk::SDKManager>(sets().SdkManager()))
            ignoreErrors([&] { manager->SetPersistentData(m_SDKManagerPersistent); });
    }
    if (data.dataSetState)
        m_DataSetStateToRestore = *data.dataSetState;
    m_StorageStateToRestore = kPersistent;
    if (life().DtmState() < kDtmStateLoaded || life().DtmState() == kDtmStateReleased)
        life().storeState(kDtmStateLoaded);
}

void DtmPersistence::Class_ReadProperties(const PropertyBag& bag) {
    FDT12Utils::TraceEnterFunction("clsFDT12BusinessObject::Class_ReadProperties");
    applyStoredData(readStoredData(bag));
}

FDT12Utils::GiverInference
DtmPersistence::dataSetGiverInference(platform::hart::IDDWorkerDB& dataSet) const {
    return giverInference(m_OnlinePersistItems, dataSet);
}

// ---- saving -------------------------------------------------------------------------------------

void DtmPersistence::collectPersistItems() {
    // The record of the device keeps what the device gave until it gives that variable anew: a
    // write, or the age of a value, makes the online image forget availabilities, and the values
    // the instance had from the device would otherwise be lost with the next save.
    const PersistItems previousRecord = std::exchange(m_OnlinePersistItems, PersistItems());
    collectDataSetItems();
    std::shared_ptr<platform::hart::IDDWorkerDB> online;
    ignoreErrors([&] {
        if (const auto set = sets().online())
            online = set->DDWorkerDB();
    });
    if (online)
        recordAgedValues(m_OnlinePersistItems, previousRecord, *online);
    keepRecordedEntries(m_OnlinePersistItems, previousRecord, online.get());
}

void DtmPersistence::collectDataSetItems() {
    m_OfflinePersistItems = PersistItems();
    const auto offline = sets().offline();
    ignoreErrors([&] { offline->DDGUI()->StopCurrentEditing(); });
    std::int32_t polling = 0;
    std::string tag;
    ignoreErrors([&] {
        std::string longAddress;
        offline->HARTComm()->GetAddressInformation(polling, tag, longAddress);
    });
    ignoreErrors([&] {
        FDT12Utils::StorePersistItem(m_OfflinePersistItems, "POLLADDRESS", Variant(polling));
    });
    ignoreErrors(
        [&] { FDT12Utils::StorePersistItem(m_OfflinePersistItems, "TAGNAME", Variant(tag)); });

    // The up/download menu names what the data set is: without it nothing else is stored.
    std::optional<platform::hart::DDMenu> menu;
    ignoreErrors([&] {
        const auto name =
            TextBeforeOptions(sets().GetKernelInformation()->MenuName(kUpDownloadMenuNumber));
        menu = offline->DDKernelExtension()->GetMenu(DDObjectRef(name, DDObjectKind::Menu));
    });
    if (!menu)
        return;
    platform::hart::DDObjectList names;
    for (const auto& item : menu->Items())
        if (item.Reference().Kind() == DDObjectKind::Variable)
            names.Add(item.Reference());
    for (const char* host : {"__TSY__DynAvailTime", "__TSY__StaticAvailTime",
                             "__TSY__RefreshOnConnect", "__TSY__BUSCATEGORY"})
        names.Add(DDObjectRef(host, DDObjectKind::Variable));
    const auto offlineDb = offline->DDWorkerDB();
    FDT12Utils::StoreVariables(m_OfflinePersistItems, *offlineDb, names, /*withTimeStamp=*/false);
    if (const auto db = std::dynamic_pointer_cast<IDataBaseExtension>(offlineDb))
        FDT12Utils::StoreDBState(m_OfflinePersistItems, *db);

    const auto online = sets().online();
    if (!online)
        return;
    ignoreErrors([&] { online->DDGUI()->StopCurrentEditing(); });
    ignoreErrors([&] {
        const auto db = online->DDWorkerDB();
        const double now = platform::async::Dispatcher::current().clock().localNow();
        platform::hart::DDObjectList current;
        for (auto index = db->FindNextObject(1, DDObjectKind::Variable); index != -1;
             index = db->FindNextObject(index + 1, DDObjectKind::Variable)) {
            auto entry = db->Object(index);
            const auto& variable = entry.MakeVariable();
            if (!variable.IsClass(platform::hart::DDVariableClass::Local) &&
                variable.IsAvailableNow(now))
                current.Add(entry.ObjectDefinition());
        }
        FDT12Utils::StoreVariables(m_OnlinePersistItems, *db, current, /*withTimeStamp=*/true);
    });
}

void DtmPersistence::Class_WriteProperties(PropertyBag& bag) {
    FDT12Utils::TraceEnterFunction("clsFDT12BusinessObject::Class_WriteProperties");
    // Before the data set is built the instance still holds what it was loaded with: that is
    // written back, so that saving an untouched instance never loses its data.
    const auto offline = sets().offline();
    std::int32_t dataSetState = m_DataSetStateToRestore;
    if (offline) {
        collectPersistItems();
        dataSetState = modFDTDataModel::GetDataSetState(offline);
    }
    bag.Write("__TSY__DATASETSTATE", Variant(dataSetState));
    bag.Write("DDCLASS", Variant(sets().DDClass()));
    bag.Write(kVersionKey, Variant(kLayoutVersion));
    writeItems(bag, kOfflineKeys, m_OfflinePersistItems);
    writeItems(bag, kOnlineKeys, m_OnlinePersistItems);
    if (const auto manager =
            std::dynamic_pointer_cast<platform::sdk::SDKManager>(sets().SdkManager())) {
        Variant managerData;
        ignoreErrors([&] { managerData = manager->PersistentData(); });
        ignoreErrors([&] { bag.Write("SDKManagerPersistent", managerData); });
    } else if (!m_SDKManagerPersistent.isMissing()) {
        // Without a manager (none is installed) the data it once stored are kept as loaded.
        ignoreErrors([&] { bag.Write("SDKManagerPersistent", m_SDKManagerPersistent); });
    }
    if (!offline)
        return;
    modFDTDataModel::SetStorageState(offline, kPersistent);
    // Recording the storage state is part of the save, not a change still to be saved.
    setDirty(*offline, false);
    ignoreErrors([&] {
        if (const auto events = life().frameEvents())
            events->OnParameterChanged(life().systemTag(), GetParameters("FDT"));
    });
}

// ---- IDtmImportExport ---------------------------------------------------------------------------

bool DtmPersistence::Export(const std::shared_ptr<platform::com::Stream>& stream) {
    return life().guarded(DtmEntry::Export, false, [&] {
        bool result = false;
        if (life().IsUserRoleSufficient()) {
            ignoreErrors([&] {
                const auto offline = sets().GetOfflineComponents();
                if (!offline)
                    return;
                // The export is no save of the frame's project: the data set stays as changed
                // as it was.
                const bool wasDirty = isDirty(*offline);
                PropertyBag bag;
                Class_WriteProperties(bag);
                setDirty(*offline, wasDirty);
                platform::com::StreamAdapter().SaveTextToStream(stream, bag.toText());
                result = true;
            });
        }
        life().TraceFdtCall("IDtmImportExport_Export\r\nresult: " + resultText(result));
        return result;
    });
}

bool DtmPersistence::Import(const std::shared_ptr<platform::com::Stream>& stream) {
    return life().guarded(DtmEntry::Import, false, [&] {
        bool result = false;
        if (life().IsUserRoleSufficient()) {
            ignoreErrors([&] {
                PropertyBag bag;
                bag.setContentsText(platform::com::StreamAdapter().LoadTextFromStream(stream));
                StoredData data = readStoredData(bag);
                // The imported values are judged against what this instance holds: its data set
                // is built first from its own data where it is not yet, unless the imported
                // data are of another DD, of which it holds nothing.
                const bool builtFirst = !sets().offline() && !sets().DDClass().empty() &&
                                        (data.ddClass.empty() || data.ddClass == sets().DDClass());
                if (builtFirst)
                    sets().GetOfflineComponents();
                std::shared_ptr<platform::hart::IDDComponents> offline = sets().offline();
                std::map<std::string, HeldValue> before;
                if (offline)
                    before = heldValues(*offline->DDWorkerDB());
                // The imported data bring another instance's record of its device: this
                // instance keeps the record of its own.
                PersistItems ownRecord = m_OnlinePersistItems;
                applyStoredData(std::move(data));
                const PersistItems importedRecord =
                    std::exchange(m_OnlinePersistItems, std::move(ownRecord));
                if (offline) {
                    FDT12Utils::RestoreVariables(m_OfflinePersistItems, *offline->DDWorkerDB());
                    if (builtFirst) {
                        // As a data set the import builds takes them.
                        modFDTDataModel::SetDataSetState(offline, m_DataSetStateToRestore);
                        modFDTDataModel::SetStorageState(offline, m_StorageStateToRestore);
                    }
                } else
                    offline = sets().GetOfflineComponents(); // its build restores the loaded items
                if (!offline)
                    return;
                std::shared_ptr<platform::hart::IDDWorkerDB> device;
                ignoreErrors([&] {
                    if (const auto online = sets().online())
                        device = online->DDWorkerDB();
                });
                giveImportedValues(*offline, m_OfflinePersistItems, importedRecord, before,
                                   device.get());
                setDirty(*offline, true);
                result = true;
                // A change the user made and had not yet written is lost to the import: the
                // user hears of each one.
                if (const auto events = life().frameEvents())
                    for (const auto& text :
                         replacedChanges(*offline, before, Variant(life().languageCode())))
                        events->OnErrorMessage(life().systemTag(), text);
            });
        }
        life().TraceFdtCall("IDtmImportExport_Import\r\nresult: " + resultText(result));
        return result;
    });
}

// ---- IInternalFDT12Util -------------------------------------------------------------------------

Variant DtmPersistence::GetPersistentData() {
    PropertyBag bag;
    Class_WriteProperties(bag);
    return bag.contents();
}

void DtmPersistence::SetPersistentData(const Variant& data) {
    life().storeState(kDtmStateLoaded);
    PropertyBag bag;
    bag.setContents(data);
    Class_ReadProperties(bag);
}

// ---- IDtmParameter ------------------------------------------------------------------------------

std::string DtmPersistence::GetParameters(const std::string& parameterPath) {
    // Errors reach the frame: a document that cannot be built is no empty document.
    if (!life().accepts(DtmEntry::GetParameters))
        return {};
    return buildParameters(parameterPath);
}

std::string DtmPersistence::buildParameters(const std::string& parameterPath) {
    const auto offline = sets().offline() ? sets().offline() : m_owner.OfflineComponentsObject();
    const auto information = sets().GetKernelInformation();
    const auto findMenu = [&](const std::string& name) {
        std::optional<platform::hart::DDMenu> menu;
        ignoreErrors([&] {
            const DDObjectRef reference(name, DDObjectKind::Menu);
            if (offline->DDWorkerDB()->ReadObject(reference))
                menu = offline->DDKernel()->GetMenu(reference);
        });
        return menu;
    };
    auto menu = findMenu("__TSY__ExportedVariables");
    if (!menu && sets().paramsIfRead() && sets().paramsIfRead()->PrmExportUploadMenu()) {
        std::string name;
        ignoreErrors(
            [&] { name = TextBeforeOptions(information->MenuName(kUpDownloadMenuNumber)); });
        menu = findMenu(name);
    }

    std::string document;
    {
        clsParameters parameters;
        parameters.SetFDTBusinessObject(m_owner.shared_from_this());
        parameters.SetUseLongTag(sets().PrmUseLongTag());
        parameters.SetDDComponents(offline);
        parameters.SetDDMenu(std::move(menu));
        parameters.SetSchemaPath(life().schemaPath());
        document = parameters.GetParameters(parameterPath);
    }

    const auto busCategories = supportedBusCategories(*information);
    if (!busCategories.empty()) {
        const auto open = document.find(kBusCategoriesOpen);
        const auto close = open == std::string::npos ? std::string::npos
                                                     : document.find(kBusCategoriesClose, open);
        if (close == std::string::npos)
            throw ComError(E_FAIL, kSource,
                           "the parameter document has no bus-categories element to fill");
        document = document.substr(0, open) + busCategories +
                   document.substr(close + kBusCategoriesClose.size());
    }
    if (document.find(kLanguagesPlaceholder) != std::string::npos) {
        const auto languages = DtmDocuments::GetSupportedLanguagesXml(information.get());
        document = FillTemplate(document, {{kLanguagesPlaceholder, languages}});
    }

    life().TraceFdtCall("IDtmParameter_GetParameters\r\nparameterPath: " + parameterPath +
                        "\r\nresult: " + document);
    if (auto* tester = life().xmlTester())
        tester->Test(document, "IDtmParameter_GetParameters result");
    return document;
}

bool DtmPersistence::SetParameters(const std::string& parameterPath,
                                   const std::string& xmlDocument) {
    return life().guarded(DtmEntry::SetParameters, false,
                          [&] { return writeParameters(parameterPath, xmlDocument); });
}

bool DtmPersistence::writeParameters(const std::string& parameterPath,
                                     const std::string& xmlDocument) {
    const auto tellUser = [&](const std::string& message) {
        std::shared_ptr<platform::fdt::IDtmEvents> events;
        ignoreErrors([&] { events = life().frameEvents(); });
        if (events)
            events->OnErrorMessage(life().systemTag(), message);
    };
    if (life().IsObserver()) {
        tellUser(std::string(kSetParametersFailed) +
                 ": User role too low to perform this operation.");
        return false;
    }
    if (communication().lockedByOtherUser()) {
        tellUser(std::string(kSetParametersFailed) + ": DataSet is locked");
        return false;
    }

    bool result = false;
    if (communication().lockDataSet()) {
        std::string failure;
        try {
            clsParameters parameters;
            parameters.SetDDComponents(sets().offline());
            parameters.SetFDTBusinessObject(m_owner.shared_from_this());
            parameters.SetUseLongTag(sets().PrmUseLongTag());
            parameters.SetSchemaPath(life().schemaPath());
            if (const auto& device = sets().online())
                parameters.SetDeviceCopy(device->DDWorkerDB());
            result = parameters.SetParameters(parameterPath, xmlDocument);
        } catch (const std::exception&) {
            // A write that broke off counts as failed; the lock still goes back below. The
            // frame hears why: the document is the frame's to mend.
            failure = platform::com::currentError().description();
            result = false;
        }
        if (!result)
            ignoreErrors([&] {
                tellUser(failure.empty() ? std::string(kSetParametersFailed)
                                         : std::string(kSetParametersFailed) + ": " + failure);
            });
        // A refused document changed nothing: there is nothing for the frame to save.
        communication().unlockDataSet(/*requestSave=*/result);
    }
    life().TraceFdtCall("IDtmParameter_SetParameters\r\nparameterPath: " + parameterPath +
                        "\r\nFdtXmlDocument: " + xmlDocument +
                        "\r\nresult: " + (result ? "True" : "False"));
    return result;
}

// ---- IFdtEvents: the frame's parameter notices --------------------------------------------------

bool DtmPersistence::OnChildParameterChanged(const std::string& systemTag) {
    life().TraceFdtCall("IFdtEvents_OnChildParameterChanged\r\nsystemTag: " + systemTag);
    return true;
}

bool DtmPersistence::OnParameterChanged(const std::string& systemTag,
                                        const std::string& parameter) {
    if (parameter.empty())
        return true;
    // The frame's document replaces what the instance holds: what it does not name is no longer
    // known to be current. This stays so even when the write below is refused.
    sets().GetOfflineComponents()->DDWorkerDB()->SetVariableAvailable(std::nullopt, false);
    SetParameters("FDT", parameter);
    life().TraceFdtCall("IFdtEvents_OnParameterChanged\r\nsystemTag: " + systemTag +
                        "\r\nparameter: " + parameter);
    return true;
}

} // namespace lib
