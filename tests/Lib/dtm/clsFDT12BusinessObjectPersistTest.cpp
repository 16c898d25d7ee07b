// The business object's stored data: save and load through the property bag (both layouts),
// damaged bags, import and export through a stream, and the block of IInternalFDT12Util.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/comm/ISDKManagerLink.h"
#include "Lib/common/clsFDT12PersistData.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Stream.h"
#include "platform/com/StreamAdapter.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/sdk/SDKManager.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace dtmtest {
namespace {

using platform::com::HRESULT;
using platform::com::PropertyBag;
using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::ValueGiver;
using Instance = std::shared_ptr<lib::clsFDT12BusinessObject>;

constexpr HRESULT kCannotReadData = static_cast<HRESULT>(0x80041005u);
constexpr HRESULT kUnknownVersion = static_cast<HRESULT>(0x80041006u);
constexpr char kVersionKey[] = "PROPBAG_E7D0895C-2324-4B8A-B39D-978E13F7C62E_VERSION";

/// `bag` with the key `name` stored under that name followed by `suffix`.
PropertyBag renamed(const PropertyBag& bag, const std::string& name, const std::string& suffix) {
    auto text = bag.toText();
    const auto at = text.find("\"" + name + "\"");
    EXPECT_NE(at, std::string::npos) << name;
    if (at != std::string::npos)
        text.insert(at + 1 + name.size(), suffix);
    return PropertyBag::fromText(text);
}

/// One item of the older layout: a persist item nested under `key`, in the bag's text form.
std::string nestedItem(const std::string& key, const std::string& name, const std::string& data) {
    return "\"" + key + "\" = Object \"TSYHKV_H__301Lib.clsFDT12PersistData\" {\n" +
           "    \"NAME\" = BSTR \"" + name + "\"\n" + "    \"TYPE\" = I4 " +
           (data.starts_with("R4") ? "4" : "8") + "\n" + "    \"DATA\" = " + data + "\n}\n";
}

/// `bag` as a version that stored no givers wrote it: each attribute text without its giver field.
PropertyBag withoutGivers(PropertyBag bag) {
    for (const auto& key : bag.names()) {
        const auto value = bag.Read(key);
        if (!value.isText())
            continue;
        auto text = value.toString();
        const auto at = text.find("Givr\u2020");
        if (at == std::string::npos)
            continue;
        text.erase(at, text.find('\0', at) + 1 - at);
        bag.Write(key, Variant(text));
    }
    return bag;
}

/// A stream that holds `bag` as an export writes it, read from its start.
std::shared_ptr<platform::com::Stream> streamOf(const PropertyBag& bag) {
    auto stream = std::make_shared<platform::com::Stream>();
    platform::com::StreamAdapter().SaveToStream(stream, bag.contents());
    stream->Seek(0);
    return stream;
}

/// The record of the device `bag` stores: the data of each item by its name.
std::map<std::string, Variant> recordOf(const PropertyBag& bag) {
    std::map<std::string, Variant> items;
    const auto count = bag.Read("FDTONLINEDATA_COUNT").toInt32();
    for (std::int32_t i = 1; i <= count; ++i)
        items.emplace(bag.Read("FDTONLINEDATA_NAME" + std::to_string(i)).toString(),
                      bag.Read("FDTONLINEDATA_DATA" + std::to_string(i)));
    return items;
}

class BusinessObjectPersistTest : public BusinessObjectTest {
protected:
    /// A new instance, started by the frame (configured, DtmState 5).
    Instance newInstance(const std::string& tag) { return business(frame->createInstance(tag)); }

    /// A stored instance as the frame opens it: created, loaded from `bag`, then Environment and
    /// Config.
    Instance loadedInstance(const std::string& tag, const PropertyBag& bag) {
        const auto dtm = createDtm();
        business(dtm)->Class_ReadProperties(bag);
        EXPECT_EQ(business(dtm)->DtmState(), 3);
        frame->addInstance(tag, dtm);
        EXPECT_TRUE(dtm->Environment(tag, frame->container(tag)));
        EXPECT_TRUE(dtm->Config(frame::userInformationDocument(frame->settings().user)));
        return business(dtm);
    }

    static PropertyBag saved(lib::clsFDT12BusinessObject& instance) {
        PropertyBag bag;
        instance.Class_WriteProperties(bag);
        return bag;
    }

    static platform::hart::DDVariable variable(lib::clsFDT12BusinessObject& instance,
                                               const std::string& name) {
        auto entry = instance.OfflineComponentsObject()->DDWorkerDB()->ReadObject(
            DDObjectRef(name, DDObjectKind::Variable));
        if (!entry)
            throw std::logic_error("the sample DD lacks " + name);
        return entry->MakeVariable();
    }

    /// Takes the frame's user into `instance`, as a frame does when it asks for the functions of
    /// an instance it opens: with it, what the user may change.
    static void withUser(lib::clsFDT12BusinessObject& instance) {
        instance.GetFunctions(frame::operationStateDocument("engineering"));
    }

    /// Changes a variable of the offline data set as an editor does.
    static void edit(lib::clsFDT12BusinessObject& instance, const std::string& name,
                     const std::function<void(platform::hart::DDVariable&)>& change) {
        const auto db = instance.OfflineComponentsObject()->DDWorkerDB();
        auto entry = db->ReadObject(DDObjectRef(name, DDObjectKind::Variable));
        change(entry->MakeVariable());
        db->WriteObject(*entry);
        dirtyFlag(instance)->SetIsDirty(true);
    }

    /// Gives the online image of `instance` the value `value` of `name` as the device gives it.
    static void fromDevice(lib::clsFDT12BusinessObject& instance, const std::string& name,
                           const Variant& value) {
        const auto online = instance.OnlineComponentsObject()->DDWorkerDB();
        const DDObjectRef reference(name, DDObjectKind::Variable);
        online->WriteValue(reference, value);
        online->SetVariableAvailable(reference, true);
        auto entry = online->ReadObject(reference);
        entry->MakeVariable().SetGiver(ValueGiver::Device);
        online->WriteObject(*entry);
    }

    static std::shared_ptr<lib::IDataBaseExtension> dirtyFlag(lib::clsFDT12BusinessObject& i) {
        return std::dynamic_pointer_cast<lib::IDataBaseExtension>(
            i.OfflineComponentsObject()->DDWorkerDB());
    }

    /// An instance whose offline data differ from the sample DD's defaults in a value, a text
    /// and the attributes of a third variable.
    Instance editedInstance(const std::string& tag) {
        const auto a = newInstance(tag);
        edit(*a, "pv_damping", [](auto& v) { v.SetValue(Variant(2.75f)); });
        edit(*a, "descriptor", [](auto& v) { v.SetValue(Variant(std::string("SAVED BY A"))); });
        edit(*a, "message", [](auto& v) {
            v.SetAvailable(false);
            v.SetToBeWritten(true);
            v.SetErrorCode(7);
            v.SetErrorText("checked by A");
        });
        return a;
    }

    static void expectEditedValues(lib::clsFDT12BusinessObject& instance) {
        EXPECT_FLOAT_EQ(variable(instance, "pv_damping").Value().toDouble(), 2.75);
        EXPECT_EQ(variable(instance, "descriptor").Value().toString(), "SAVED BY A");
        const auto message = variable(instance, "message");
        EXPECT_FALSE(message.Available());
        EXPECT_TRUE(message.ToBeWritten());
        EXPECT_EQ(message.ErrorCode(), 7);
        EXPECT_EQ(message.ErrorText(), "checked by A");
    }
};

TEST_F(BusinessObjectPersistTest, SavedInstanceLoadsWithItsValuesAndAttributes) {
    const auto a = editedInstance("PT-A");
    frame->log().clear();
    const auto bag = saved(*a);

    const auto names = bag.names();
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"__TSY__DATASETSTATE", "DDCLASS", kVersionKey,
                                        "FDTDATA_COUNT", "FDTDATA_NAME1"}));
    EXPECT_EQ(bag.Read("DDCLASS").toString(), "SamplePT7");
    EXPECT_EQ(bag.Read("FDTDATA_NAME1").toString(), "POLLADDRESS");
    EXPECT_EQ(bag.Read("FDTDATA_NAME2").toString(), "TAGNAME");
    EXPECT_EQ(bag.Read(kVersionKey).vt(), platform::com::VT_I2);
    // A save marks the data set as saved and tells the frame the parameters, once.
    EXPECT_FALSE(dirtyFlag(*a)->IsDirty());
    EXPECT_EQ(lib::modFDTDataModel::GetStorageState(a->OfflineComponentsObject()), 1);
    EXPECT_EQ(frame->log().count("OnParameterChanged"), 1u);
    EXPECT_EQ(saved(*a), bag) << "a second save without changes writes the same";

    // The frame keeps the bag as text; the instance it opens from it is A again.
    const auto b = loadedInstance("PT-B", PropertyBag::fromText(bag.toText()));
    expectEditedValues(*b);
    EXPECT_EQ(lib::modFDTDataModel::GetStorageState(b->OfflineComponentsObject()), 1);
}

TEST_F(BusinessObjectPersistTest, GiversAreStoredAndOlderFilesInferThem) {
    const auto a = newInstance("PT-A");
    fromDevice(*a, "upper_range_value", Variant(500.0f));
    fromDevice(*a, "pv_damping", Variant(4.5f));
    const struct {
        const char* variable;
        std::function<void(platform::hart::DDVariable&)> change;
        ValueGiver stored;   ///< as A holds it, against what an older file lets infer
        ValueGiver inferred; ///< from the same file without givers
    } rows[] = {
        {"message", [](auto& v) { v.SetToBeWritten(true); }, ValueGiver::Nobody, ValueGiver::User},
        {"upper_range_value", [](auto& v) { v.SetValue(Variant(500.0f)); }, ValueGiver::User,
         ValueGiver::Device},
        {"pv_damping", [](auto& v) { v.SetValue(Variant(2.75f)); }, ValueGiver::Device,
         ValueGiver::User},
        {"descriptor", [](auto& v) { v.SetValue(Variant(std::string("MINE"))); },
         ValueGiver::Nobody, ValueGiver::User},
        {"lower_range_value", [](auto&) {}, ValueGiver::Device, ValueGiver::Nobody},
    };
    for (const auto& row : rows)
        edit(*a, row.variable, [&](auto& v) {
            row.change(v);
            v.SetGiver(row.stored);
        });
    const auto bag = saved(*a);

    const auto b = loadedInstance("PT-B", PropertyBag::fromText(bag.toText()));
    const auto older = loadedInstance("PT-C", withoutGivers(bag));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variable);
        EXPECT_EQ(variable(*b, row.variable).Giver(), row.stored);
        EXPECT_EQ(variable(*older, row.variable).Giver(), row.inferred);
    }
    EXPECT_EQ(saved(*b), bag) << "loaded and saved again, the instance stores what it loaded";
}

TEST_F(BusinessObjectPersistTest, ASaveKeepsTheRecordOfTheDeviceTheOnlineImageForgot) {
    const auto a = newInstance("PT-A");
    fromDevice(*a, "pv_damping", Variant(4.5f));
    fromDevice(*a, "upper_range_value", Variant(500.0f));
    fromDevice(*a, "descriptor", Variant(std::string("FROM THE DEVICE")));
    const auto first = recordOf(saved(*a));
    const auto value = [](const std::string& name) { return "TSY\u2020" + name; };
    const auto attributes = [&](const std::string& name) {
        return value(name) + "\u2020Attrs\u2020";
    };

    // A write leaves the online image knowing only what the device answered.
    a->OnlineComponentsObject()->DDWorkerDB()->SetVariableAvailable(std::nullopt, false);
    fromDevice(*a, "pv_damping", Variant(5.5f));
    const auto second = recordOf(saved(*a));
    ASSERT_TRUE(second.contains(value("pv_damping")));
    EXPECT_EQ(second.at(value("pv_damping")), Variant(5.5f));
    for (const char* name : {"upper_range_value", "descriptor"})
        for (const auto& key : {value(name), attributes(name)}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(first.contains(key));
            ASSERT_TRUE(second.contains(key));
            EXPECT_EQ(second.at(key), first.at(key));
        }

    // Loaded elsewhere and saved again, the record still holds each of them.
    const auto b = loadedInstance("PT-B", saved(*a));
    const auto reloaded = recordOf(saved(*b));
    for (const char* name : {"pv_damping", "upper_range_value", "descriptor"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(reloaded.contains(value(name)));
        EXPECT_TRUE(reloaded.contains(attributes(name)));
    }
}

/// An installed device SDK manager: records how the instance ties it in and lets it go.
class RecordingSdkManager : public platform::sdk::SDKManager, public lib::ISDKManagerLink {
public:
    std::vector<std::string> calls;
    platform::com::ObjectPtr attachedTo;
    platform::com::ObjectPtr dtmSdk;
    Variant data;
    void attach(const platform::com::ObjectPtr& businessObject, bool& flag) override {
        calls.push_back(flag ? "attach(True)" : "attach(False)");
        attachedTo = businessObject;
    }
    Variant PersistentData() override { return data; }
    void SetPersistentData(const Variant& value) override {
        calls.push_back("SetPersistentData");
        data = value;
    }
    void Terminate() override { calls.push_back("Terminate"); }
    void SetCommunication(const platform::com::ObjectPtr&) override {}
    void OnlineStateChanged(std::int32_t) override {}
    void SetDtmSDK(const platform::com::ObjectPtr& dtm) override {
        calls.push_back(dtm ? "SetDtmSDK" : "SetDtmSDK(Nothing)");
        dtmSdk = dtm;
    }
};

TEST_F(BusinessObjectPersistTest, InstalledSdkManagerIsTiedInAndKeepsItsOwnData) {
    auto bag = saved(*newInstance("PT-A"));
    bag.Write("SDKManagerPersistent", Variant("wizard page 2"));
    const auto manager = std::make_shared<RecordingSdkManager>();
    testsupport::ScopedClassRegistration installed(
        std::string(platform::sdk::SDKManager::ProgID),
        [manager]() -> platform::com::ObjectPtr { return manager; });

    const auto b = loadedInstance("PT-B", bag);
    ASSERT_TRUE(b->OfflineComponentsObject());
    EXPECT_EQ(manager->calls,
              (std::vector<std::string>{"SetDtmSDK", "attach(True)", "SetPersistentData"}));
    EXPECT_EQ(manager->data.toString(), "wizard page 2");
    const platform::com::ObjectPtr self = b;
    EXPECT_EQ(manager->attachedTo, self);
    EXPECT_EQ(manager->dtmSdk, self);

    // What the manager holds now is what the instance stores.
    manager->data = Variant("wizard done");
    EXPECT_EQ(saved(*b).Read("SDKManagerPersistent").toString(), "wizard done");

    manager->calls.clear();
    b->PrepareTermination();
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"SetDtmSDK(Nothing)", "Terminate"}));
    EXPECT_FALSE(b->SdkManager());
}

TEST_F(BusinessObjectPersistTest, SavingBeforeTheDataSetIsBuiltKeepsTheLoadedData) {
    const auto bag = saved(*editedInstance("PT-A"));
    const auto dtm = createDtm();
    business(dtm)->Class_ReadProperties(bag);
    EXPECT_EQ(saved(*business(dtm)), bag) << "not an empty bag over the stored instance";
}

TEST_F(BusinessObjectPersistTest, NumbersAreStoredTheSameUnderEveryLocale) {
    std::string text;
    {
        const testsupport::ScopedUserLocale comma(testsupport::commaUserLocale());
        const auto a = editedInstance("PT-A");
        const auto online = a->OnlineComponentsObject()->DDWorkerDB();
        const DDObjectRef damping("pv_damping", DDObjectKind::Variable);
        online->WriteValue(damping, Variant(4.5f));
        online->SetVariableAvailable(damping, true);
        text = saved(*a).toText();
    }
    // The time stamps of the device's values are written with a decimal point.
    const std::string dateField = "DATE\u2020";
    const auto date = text.find(dateField);
    ASSERT_NE(date, std::string::npos) << text;
    const auto stamp = text.substr(date + dateField.size(), text.find("\\0", date) - date - 5);
    EXPECT_EQ(stamp.find(','), std::string::npos) << stamp;

    const testsupport::ScopedUserLocale point(testsupport::pointUserLocale());
    const auto b = loadedInstance("PT-B", PropertyBag::fromText(text));
    expectEditedValues(*b);
    const auto online = b->OnlineComponentsObject()->DDWorkerDB()->ReadObject(
        DDObjectRef("pv_damping", DDObjectKind::Variable));
    EXPECT_FLOAT_EQ(online->MakeVariable().Value().toDouble(), 4.5);
}

class DeviceValuesPersistTest : public ConnectedBusinessObjectTest {};

TEST_F(DeviceValuesPersistTest, ValuesOfTheDeviceKeepTheTimeTheyWereRead) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(connect());
    const DDObjectRef pressure("pressure_value", DDObjectKind::Variable);
    ASSERT_TRUE(business(dtm)->OnlineComponentsObject()->DDKernel()->ReadVariable(pressure));
    const double readAt = clock.localNow();
    clock.advance(3s);
    PropertyBag bag;
    business(dtm)->Class_WriteProperties(bag);

    const auto copy = createDtm();
    business(copy)->Class_ReadProperties(bag);
    frame->addInstance("PT-B", copy);
    ASSERT_TRUE(copy->Environment("PT-B", frame->container("PT-B")));
    ASSERT_TRUE(copy->Config(frame::userInformationDocument(frame->settings().user)));
    const auto restored =
        business(copy)->OnlineComponentsObject()->DDWorkerDB()->ReadObject(pressure);
    ASSERT_TRUE(restored);
    EXPECT_NEAR(restored->MakeVariable().TimeStamp(), readAt, 0.5 / 86'400);
}

/// A write of the device image that the device took outside a transfer (a window's edit, a
/// method's): the record of the device holds the value, also once it has aged past its
/// availability; the data set keeps its own, no longer taken for the device's; the same value
/// written again makes the data set's the device's once more.
TEST_F(DeviceValuesPersistTest, AWriteTheDeviceTookIsRecordedAndTheDataSetNoLongerTakenForIt) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(connect());
    const DDObjectRef damping("pv_damping", DDObjectKind::Variable);
    auto& instance = *business(dtm);
    const auto dataSet = [&] {
        return instance.OfflineComponentsObject()
            ->DDWorkerDB()
            ->ReadObject(damping)
            ->MakeVariable();
    };
    const auto before = dataSet();
    ASSERT_FLOAT_EQ(before.Value().toDouble(), 0.4);
    instance.OnlineComponentsObject()->DDKernel()->WriteVariable(damping, Variant(3.5f));
    ASSERT_EQ(link.device().state().damping, 3.5f);
    EXPECT_FLOAT_EQ(dataSet().Value().toDouble(), 0.4);
    EXPECT_FALSE(dataSet().Available());
    EXPECT_EQ(dataSet().Giver(), ValueGiver::Nobody);
    EXPECT_FALSE(dataSet().ToBeWritten());

    clock.advance(2h);
    PropertyBag bag;
    instance.Class_WriteProperties(bag);
    const auto record = recordOf(bag);
    ASSERT_TRUE(record.contains("TSY\u2020pv_damping"));
    EXPECT_EQ(record.at("TSY\u2020pv_damping"), Variant(3.5f));

    // The data set's own value written again: the data set's value is the device's.
    instance.OnlineComponentsObject()->DDKernel()->WriteVariable(damping, before.Value());
    EXPECT_TRUE(dataSet().Available());
    EXPECT_EQ(dataSet().Giver(), ValueGiver::Device);
    // A change still to be written stays the user's, whatever the device took meanwhile.
    const auto offline = instance.OfflineComponentsObject()->DDWorkerDB();
    offline->SetVariableToBeWritten(damping, true);
    instance.OnlineComponentsObject()->DDKernel()->WriteVariable(damping, Variant(2.5f));
    EXPECT_TRUE(dataSet().ToBeWritten());
    EXPECT_TRUE(dataSet().Available());
}

TEST_F(BusinessObjectPersistTest, OlderLayoutWithNestedItemsLoads) {
    // Items 1 and 2 are read; without an item 3 the list ends, so item 4 is never seen.
    const auto bag =
        PropertyBag::fromText("PropertyBag 1\n\"DDCLASS\" = BSTR \"SamplePT7\"\n" +
                              nestedItem("FDTDATA1", "TSY†pv_damping", "R4 3.5") +
                              nestedItem("FDTDATA2", "TSY†descriptor", "BSTR \"OLD LAYOUT\"") +
                              nestedItem("FDTDATA4", "TSY†message", "BSTR \"NEVER READ\""));
    const auto b = loadedInstance("PT-B", bag);
    EXPECT_FLOAT_EQ(variable(*b, "pv_damping").Value().toDouble(), 3.5);
    EXPECT_EQ(variable(*b, "descriptor").Value().toString(), "OLD LAYOUT");
    EXPECT_NE(variable(*b, "message").Value().toString(), "NEVER READ");
    // Saved again, the instance is in today's layout.
    EXPECT_EQ(saved(*b).Read(kVersionKey).toInt32(), 1);
}

/// A class a stored bag may name: counts how often it is made.
class Intruder : public platform::com::Persistable {
public:
    static inline int made = 0;
    Intruder() { ++made; }
    std::string PersistProgID() const override { return "PersistTest.Intruder"; }
    void Class_ReadProperties(const PropertyBag&) override {}
    void Class_WriteProperties(PropertyBag&) override {}
};

TEST_F(BusinessObjectPersistTest, StoredObjectsOfOtherClassesAreNeverMade) {
    const testsupport::ScopedClassRegistration intruder("PersistTest.Intruder",
                                                        platform::com::factoryOf<Intruder>());
    Intruder::made = 0;
    const auto nested = PropertyBag::fromText(R"(PropertyBag 1
"DDCLASS" = BSTR "SamplePT7"
"FDTDATA1" = Object "PersistTest.Intruder" {
}
"FDTDATA2" = Object "TSYHKV_H__301Lib.clsFDT12PersistData" {
    "NAME" = BSTR "x"
    "TYPE" = I4 9
    "DATA" = Object "PersistTest.Intruder" {
    }
}
)");
    const auto byType = PropertyBag::fromText(std::string(R"(PropertyBag 1
"DDCLASS" = BSTR "SamplePT7"
")") + kVersionKey + R"(" = I2 1
"FDTDATA_COUNT" = I4 1
"FDTDATA_NAME1" = BSTR "x"
"FDTDATA_TYPE1" = I4 9
"FDTDATA_DATA1" = Object "PersistTest.Intruder" {
}
)");
    const auto first = business(createDtm());
    first->Class_ReadProperties(nested);
    EXPECT_EQ(saved(*first).Read("FDTDATA_COUNT").toInt32(), 0) << "the list ends at item 1";
    EXPECT_THAT([&] { business(createDtm())->Class_ReadProperties(byType); },
                testsupport::throwsComError(kCannotReadData));
    EXPECT_EQ(Intruder::made, 0);
}

TEST_F(BusinessObjectPersistTest, DamagedBagFailsAndChangesNothing) {
    const auto good = saved(*editedInstance("PT-A"));
    const struct {
        const char* damage;
        std::function<void(PropertyBag&)> apply;
        HRESULT error;
        const char* description;
    } rows[] = {
        {"unknown layout version", [](auto& b) { b.Write(kVersionKey, Variant(std::int16_t{2})); },
         kUnknownVersion, "Unknown persistent data stream version. "},
        {"count beyond 16 bits", [](auto& b) { b.Write("FDTDATA_COUNT", Variant(40000)); },
         kCannotReadData, "Cannot read persistent data."},
        {"blank name", [](auto& b) { b.Write("FDTDATA_NAME3", Variant(std::string("  "))); },
         kCannotReadData, "Cannot read persistent data."},
        {"name twice", [](auto& b) { b.Write("FDTDATA_NAME4", b.Read("FDTDATA_NAME3")); },
         kCannotReadData, "Cannot read persistent data."},
        {"unreadable online count",
         [](auto& b) { b.Write("FDTONLINEDATA_COUNT", Variant(std::string("many"))); },
         kCannotReadData, "Cannot read persistent data."},
        {"DD class that is no name",
         [](auto& b) { b.Write("DDCLASS", Variant(std::string("..\\SamplePT7"))); },
         kCannotReadData, "Cannot read persistent data."},
        // Damage that would otherwise load the items as missing and save them reset.
        {"count 0 with items", [](auto& b) { b.Write("FDTDATA_COUNT", Variant(0)); },
         kCannotReadData, "Cannot read persistent data."},
        {"negative count", [](auto& b) { b.Write("FDTONLINEDATA_COUNT", Variant(-1)); },
         kCannotReadData, "Cannot read persistent data."},
        {"count short of the items",
         [](auto& b) { b.Write("FDTDATA_COUNT", Variant(b.Read("FDTDATA_COUNT").toInt32() - 1)); },
         kCannotReadData, "Cannot read persistent data."},
        {"version key under a damaged name", [](auto& b) { b = renamed(b, kVersionKey, "X"); },
         kCannotReadData, "Cannot read persistent data."},
        {"item cut after its name", [](auto& b) { b = renamed(b, "FDTDATA_DATA3", "X"); },
         kCannotReadData, "Cannot read persistent data."},
        {"data of another type than its code",
         [](auto& b) { b.Write("FDTDATA_TYPE1", Variant(static_cast<std::int32_t>(8))); },
         kCannotReadData, "Cannot read persistent data."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.damage);
        auto damaged = good;
        row.apply(damaged);

        const auto fresh = business(createDtm());
        try {
            fresh->Class_ReadProperties(damaged);
            ADD_FAILURE() << "loaded";
        } catch (const platform::com::ComError& error) {
            EXPECT_EQ(error.number(), row.error);
            EXPECT_EQ(error.source(), "Framewright Intern");
            EXPECT_EQ(error.description(), row.description);
        }
        EXPECT_EQ(fresh->DtmState(), 1);

        const auto loaded = business(createDtm());
        loaded->Class_ReadProperties(good);
        EXPECT_ANY_THROW(loaded->Class_ReadProperties(damaged));
        EXPECT_EQ(saved(*loaded), good);
    }
}

TEST_F(BusinessObjectPersistTest, OlderLayoutWithANameTwiceFailsWithTheListsError) {
    const auto bag =
        PropertyBag::fromText("PropertyBag 1\n" + nestedItem("FDTDATA1", "TAGNAME", "BSTR \"A\"") +
                              nestedItem("FDTDATA2", "TAGNAME", "BSTR \"B\""));
    const auto fresh = business(createDtm());
    EXPECT_THAT([&] { fresh->Class_ReadProperties(bag); },
                testsupport::throwsComError(platform::com::kDuplicateKey));
    EXPECT_EQ(fresh->DtmState(), 1);
}

TEST_F(BusinessObjectPersistTest, LoadingMovesOnlyEarlyAndEndedInstancesToLoaded) {
    const auto bag = saved(*editedInstance("PT-A"));
    for (const std::int32_t state : {0, 1, 2, 3, 4, 5, 7, 10, 11}) {
        SCOPED_TRACE(state);
        const auto instance = business(createDtm());
        instance->SetDtmState(state);
        instance->Class_ReadProperties(bag);
        EXPECT_EQ(instance->DtmState(), state < 3 || state == 11 ? 3 : state);
    }
}

// ---- import and export --------------------------------------------------------------------------

TEST_F(BusinessObjectPersistTest, ExportedDataImportIntoAnotherInstance) {
    const auto a = editedInstance("PT-A");
    ASSERT_TRUE(dirtyFlag(*a)->IsDirty());
    const auto stream = std::make_shared<platform::com::Stream>();
    frame->log().clear();
    ASSERT_TRUE(a->Export(stream));
    EXPECT_TRUE(dirtyFlag(*a)->IsDirty()) << "an export is no save of the project";
    EXPECT_EQ(frame->log().count("OnParameterChanged"), 1u);

    const auto c = newInstance("PT-C");
    dirtyFlag(*c)->SetIsDirty(false);
    stream->Seek(0);
    ASSERT_TRUE(c->Import(stream));
    expectEditedValues(*c);
    EXPECT_TRUE(dirtyFlag(*c)->IsDirty());
    EXPECT_EQ(c->DtmState(), 5);
    EXPECT_EQ(fdtCalls().back(), "IDtmImportExport_Import\r\nresult: True");
}

TEST_F(BusinessObjectPersistTest, ImportGivesTheUserWhatTheDataHoldAsGivenUnlessTheDeviceHoldsIt) {
    // Each value is taken; who gave it here, and whether it is to be written, follows from who
    // gave it in A and whether C's device is known to hold it.
    const Variant asDefault; // Empty: the DD's default, as a new instance holds it
    const struct {
        const char* variable;
        Variant inA;
        ValueGiver giverInA;
        Variant inC;
        ValueGiver giverInC;
        bool markedInC;
        ValueGiver giver; ///< in C after the import
        bool marked;
        const char* unitInA = nullptr; ///< the unit A holds the value in, when not C's
        /// What C's record of its device holds, when not the value C holds as the device's.
        Variant recordedInC = Variant();
    } rows[] = {
        // Given in A, held by C's device: stays the device's, not to be written.
        {"pv_damping", Variant(2.75f), ValueGiver::Device, Variant(2.75f), ValueGiver::Device,
         false, ValueGiver::Device, false},
        {"descriptor", Variant(std::string("SAME")), ValueGiver::User, Variant(std::string("SAME")),
         ValueGiver::Device, false, ValueGiver::Device, false},
        // Given in A, not held by C's device: the user's, to be written, the DD's default too.
        {"message", Variant(std::string("FROM A")), ValueGiver::Device,
         Variant(std::string("FROM C")), ValueGiver::Device, false, ValueGiver::User, true},
        {"upper_range_value", asDefault, ValueGiver::User, asDefault, ValueGiver::Nobody, false,
         ValueGiver::User, true},
        {"longTag", Variant(std::string("SAME LONG TAG")), ValueGiver::Device,
         Variant(std::string("SAME LONG TAG")), ValueGiver::User, true, ValueGiver::User, true},
        // The same number in another unit is another value.
        {"pressure_unit", Variant(std::int32_t{6}), ValueGiver::Device, asDefault,
         ValueGiver::Device, false, ValueGiver::User, true},
        {"lower_range_value", Variant(100.0f), ValueGiver::Device, Variant(100.0f),
         ValueGiver::Device, false, ValueGiver::User, true, "psi"},
        // C holds it as its device's, but its record of the device holds another (a hand edit
        // of the file, or a device changed since): not held.
        {"final_assembly_number", Variant(std::int32_t{4711}), ValueGiver::Device,
         Variant(std::int32_t{4711}), ValueGiver::Device, false, ValueGiver::User, true, nullptr,
         Variant(std::int32_t{1234})},
        // Nobody's in A: nobody's in C, unless C held the same value, which stays as it was.
        {"display_update_interval", asDefault, ValueGiver::Nobody, Variant(2.5), ValueGiver::Device,
         false, ValueGiver::Nobody, false},
        {"country_code", asDefault, ValueGiver::Nobody, asDefault, ValueGiver::User, true,
         ValueGiver::User, true},
    };
    const auto a = newInstance("PT-A");
    fromDevice(*a, "descriptor", Variant(std::string("A'S DEVICE")));
    const auto c = newInstance("PT-C");
    withUser(*c);
    fromDevice(*c, "upper_range_value", Variant(500.0f));
    for (const auto& row : rows) {
        edit(*a, row.variable, [&](auto& v) {
            if (!row.inA.isEmpty())
                v.SetValue(row.inA);
            if (row.unitInA)
                v.SetUnitText(row.unitInA);
            v.SetGiver(row.giverInA);
        });
        edit(*c, row.variable, [&](auto& v) {
            if (!row.inC.isEmpty())
                v.SetValue(row.inC);
            v.SetGiver(row.giverInC);
            v.SetToBeWritten(row.markedInC);
        });
        // What C holds as its device's, its record of the device holds.
        if (row.giverInC == ValueGiver::Device && !row.markedInC)
            fromDevice(*c, row.variable,
                       row.recordedInC.isEmpty() ? variable(*c, row.variable).Value()
                                                 : row.recordedInC);
    }
    const auto data = saved(*a);
    const auto ofC = saved(*c);
    ASSERT_FALSE(recordOf(data).empty());
    // Into C's data set, and into an instance loaded from C whose data set is not built (its
    // build failed, say): it is built from C's data before the import.
    for (const bool built : {true, false}) {
        SCOPED_TRACE(built ? "data set built" : "data set not built");
        const auto into = built ? c : loadedInstance("PT-D", ofC);
        if (!built) {
            into->sets().terminate();
            ASSERT_FALSE(into->sets().offline());
        }
        ASSERT_TRUE(into->Import(streamOf(data)));
        for (const auto& row : rows) {
            SCOPED_TRACE(row.variable);
            const auto held = variable(*into, row.variable);
            EXPECT_EQ(held.Value(), variable(*a, row.variable).Value());
            EXPECT_EQ(held.Giver(), row.giver);
            // What the user may change is known once the frame asked for the functions.
            if (built) {
                EXPECT_EQ(held.ToBeWritten(), row.marked);
            }
        }
        EXPECT_EQ(recordOf(saved(*into)), recordOf(ofC)) << "A's record of its device stays A's";
    }
}

TEST_F(BusinessObjectPersistTest, ImportedDataWithoutGiversAreJudgedByTheirOwnMarksAndRecord) {
    const auto a = newInstance("PT-A");
    fromDevice(*a, "pv_damping", Variant(2.75f));
    edit(*a, "pv_damping", [](auto& v) { v.SetValue(Variant(2.75f)); });
    edit(*a, "message", [](auto& v) { v.SetToBeWritten(true); });
    edit(*a, "upper_range_value", [](auto& v) { v.SetValue(Variant(500.0f)); });
    const auto c = newInstance("PT-C");
    withUser(*c);
    edit(*c, "pv_damping", [](auto& v) {
        v.SetValue(Variant(1.5f));
        v.SetGiver(ValueGiver::Device);
    });
    // C's device is known to hold the default descriptor that A holds as nobody's.
    fromDevice(*c, "descriptor", variable(*c, "descriptor").Value());
    ASSERT_TRUE(c->Import(streamOf(withoutGivers(saved(*a)))));
    const struct {
        const char* variable;
        ValueGiver giver;
        bool marked;
    } rows[] = {
        {"pv_damping", ValueGiver::User, true},        // A's device gave it, C's holds another
        {"message", ValueGiver::User, true},           // marked in A
        {"upper_range_value", ValueGiver::User, true}, // not A's device's, not the default
        {"descriptor", ValueGiver::Nobody, false},     // the default, unmarked, not A's device's
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variable);
        EXPECT_EQ(variable(*c, row.variable).Giver(), row.giver);
        EXPECT_EQ(variable(*c, row.variable).ToBeWritten(), row.marked);
    }
}

TEST_F(BusinessObjectPersistTest, RefusedImportsAndExportsChangeNothing) {
    const auto block = saved(*editedInstance("PT-A"));
    auto newer = block;
    newer.Write(kVersionKey, Variant(std::int16_t{2}));
    auto otherDD = block;
    otherDD.Write("DDCLASS", Variant(std::string("OtherDD")));
    const struct {
        const char* why;
        std::shared_ptr<platform::com::Stream> stream;
    } imports[] = {
        {"newer layout", streamOf(newer)},
        {"data of another DD", streamOf(otherDD)},
        {"stream shorter than its block",
         std::make_shared<platform::com::Stream>(std::vector<std::uint8_t>{200, 0, 0, 0, 'x'})},
        {"block that is no bag", std::make_shared<platform::com::Stream>(
                                     std::vector<std::uint8_t>{3, 0, 0, 0, 'x', 'y', 'z'})},
        {"no stream", nullptr},
    };
    const auto c = newInstance("PT-C");
    const auto before = saved(*c);
    dirtyFlag(*c)->SetIsDirty(false);
    for (const auto& row : imports) {
        SCOPED_TRACE(row.why);
        EXPECT_FALSE(c->Import(row.stream));
        EXPECT_EQ(fdtCalls().back(), "IDtmImportExport_Import\r\nresult: False");
        EXPECT_FALSE(dirtyFlag(*c)->IsDirty());
        EXPECT_EQ(saved(*c), before);
    }

    // A state other than configured: refused silently, nothing written.
    const auto stream = std::make_shared<platform::com::Stream>();
    c->SetDtmState(4);
    const auto traced = fdtCalls().size();
    EXPECT_FALSE(c->Export(stream));
    EXPECT_FALSE(c->Import(streamOf(block)));
    EXPECT_EQ(stream->size(), 0u);
    EXPECT_EQ(fdtCalls().size(), traced);
}

TEST_F(BusinessObjectPersistTest, ObserverMayNeitherExportNorImport) {
    frame->settings().user.level = "observer";
    const auto watcher = newInstance("PT-W");
    const auto stream = std::make_shared<platform::com::Stream>();
    EXPECT_FALSE(watcher->Export(stream));
    EXPECT_EQ(fdtCalls().back(), "IDtmImportExport_Export\r\nresult: False");
    EXPECT_EQ(stream->size(), 0u);
    EXPECT_FALSE(watcher->Import(stream));
    EXPECT_EQ(fdtCalls().back(), "IDtmImportExport_Import\r\nresult: False");
}

TEST_F(BusinessObjectPersistTest, PersistentDataBlockLoadsAnInstanceAsLoaded) {
    const auto a = editedInstance("PT-A");
    const auto block = a->GetPersistentData();
    const auto connected = business(createDtm());
    connected->SetDtmState(7);
    connected->SetPersistentData(block);
    EXPECT_EQ(connected->DtmState(), 3);
    EXPECT_EQ(saved(*connected), saved(*a));

    auto newer = PropertyBag();
    newer.setContents(block);
    newer.Write(kVersionKey, Variant(std::int16_t{3}));
    connected->SetDtmState(7);
    EXPECT_THAT([&] { connected->SetPersistentData(newer.contents()); },
                testsupport::throwsComError(kUnknownVersion));
    EXPECT_EQ(connected->DtmState(), 3);
    connected->PrepareForcedDestruction();
    EXPECT_EQ(connected->DtmState(), 3);
}

} // namespace
} // namespace dtmtest
