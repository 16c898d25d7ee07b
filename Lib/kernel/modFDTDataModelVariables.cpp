// The host variables: one row per variable, read by the attribute procedure.

#include "Lib/kernel/modFDTDataModel.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/DDItemKinds.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/fdt/ProtocolIds.h"
#include "platform/hart/DDEnumList.h"
#include "platform/hart/IDDKernel.h"

#include <algorithm>
#include <array>
#include <optional>

namespace lib::modFDTDataModel {

namespace {

using platform::hart::DDEnumList;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::DDVariableClass;
using platform::hart::DDVariableTypeCode;
using platform::hart::ddvTAscii;
using platform::hart::ddvTDouble;
using platform::hart::ddvTEnumerated;
using platform::hart::ddvTInteger;
using platform::hart::ddvTNotComputed;
using platform::hart::ddvTUnsigned;

/// A text given by string-table id, or literally when the id is 0.
struct HostText {
    std::int32_t id = 0;
    std::string_view literal;

    bool isSet() const noexcept { return id != 0 || !literal.empty(); }
    std::string resolve() const { return id != 0 ? LoadResourceText(id) : std::string(literal); }
};

struct EnumEntry {
    std::int32_t value;
    HostText description;
    std::string_view help;
};

enum class DefaultKind { None, Int16, Int32, Double, Text };

/// What the procedure does beyond the fixed attributes.
enum class Extra {
    None,
    ValidUnderFdt12,     // valid only while __TSY__InterfaceVersion is 1
    WritableUnlessLocked // writable only while __TSY__SIL_MODE_HANDLING is not 1
};

struct HostVariableDef {
    std::string_view name{};
    HostText label{};
    HostText help{};
    DDVariableTypeCode type = ddvTNotComputed; // not computed: the type is left alone
    std::int32_t size = 0;                     // 0: not set
    std::int32_t largest = -1;                 // -1: not set
    std::span<const EnumEntry> entries{};
    bool hasRange = false;
    std::int32_t rangeMin = 0;
    std::int32_t rangeMax = 0;
    DefaultKind defaultKind = DefaultKind::None;
    double defaultNumber = 0;
    std::string_view defaultText{};
    bool availableSet = false;
    Extra extra = Extra::None;
};

constexpr EnumEntry kDynAvailTimeEntries[] = {{0, {1650, {}}, {}},  {5, {1651, {}}, {}},
                                              {10, {1652, {}}, {}}, {20, {1653, {}}, {}},
                                              {30, {1654, {}}, {}}, {60, {1655, {}}, {}}};
constexpr EnumEntry kStaticAvailTimeEntries[] = {
    {0, {1662, {}}, {}},    {120, {1663, {}}, {}},  {300, {1664, {}}, {}}, {600, {1665, {}}, {}},
    {1200, {1666, {}}, {}}, {1800, {1667, {}}, {}}, {3600, {1668, {}}, {}}};
constexpr EnumEntry kOnlineModeEntries[] = {{0, {idVarOnlineModeOffline, {}}, {}},
                                            {1, {idVarOnlineModeOnline, {}}, {}},
                                            {2, {idVarOnlineModeSynchronousOnline, {}}, {}}};
// Not in numeric order: the entries follow the course of a connection.
constexpr EnumEntry kOnlineStateEntries[] = {
    {0, {3000, {}}, {}},  {1, {3001, {}}, {}},  {2, {3002, {}}, {}},
    {3, {3003, {}}, {}},  {20, {3004, {}}, {}}, {21, {3005, {}}, {}},
    {10, {3006, {}}, {}}, {11, {3007, {}}, {}}, {100, {3010, {}}, {}}};
constexpr EnumEntry kInterfaceVersionEntries[] = {
    {252, {0, "unknown"}, {}}, {0, {0, "Framewright IDL"}, {}}, {1, {0, "FDT 1.2"}, {}}};
constexpr EnumEntry kRefreshOnConnectEntries[] = {{0, {1682, {}}, {}}, {1, {1683, {}}, {}}};
constexpr EnumEntry kUserLevelEntries[] = {{0, {0, "Observer"}, {}},
                                           {1, {0, "Operator"}, {}},
                                           {2, {0, "Maintenance"}, {}},
                                           {3, {0, "Planning Engineer"}, {}}};
constexpr EnumEntry kNoYesEntries[] = {{0, {0, "No"}, {}}, {1, {0, "Yes"}, {}}};
// The description is the protocol identifier the frame knows the bus by (spelt exactly as the
// frame's catalogue has it, lower-case letter included); the help names the bus.
constexpr EnumEntry kBusCategoryEntries[] = {
    {1, {0, platform::fdt::kProtocolIdHart}, "HART"},
    {2, {0, platform::fdt::kProtocolIdProfibus}, "PROFIBUS"},
    {3, {0, platform::fdt::kProtocolIdIpc}, "IPC"},
    {4, {0, platform::fdt::kProtocolIdPcp}, "PCP"},
    {5, {0, platform::fdt::kProtocolIdP2p}, "P2P"},
    {6, {0, platform::fdt::kProtocolIdAsi}, "ASI"},
    {7, {0, platform::fdt::kProtocolIdCdi}, "CDI"}};
constexpr EnumEntry kDtmStateEntries[] = {{0, {0, "Up"}, {}},
                                          {1, {0, "New Created"}, {}},
                                          {2, {0, "New Enabled"}, {}},
                                          {3, {0, "Existing Created"}, {}},
                                          {4, {0, "Running"}, {}},
                                          {5, {0, "Configured"}, {}},
                                          {6, {0, "Going Offline"}, {}},
                                          {7, {0, "Online"}, {}},
                                          {8, {0, "Going Online"}, {}},
                                          {9, {0, "Destroyed"}, {}},
                                          {10, {0, "CommunicationSet"}, {}},
                                          {11, {0, "Zombie"}, {}}};
constexpr EnumEntry kLockStateEntries[] = {
    {0, {0, "Unlocked"}, {}}, {1, {0, "Locked"}, {}}, {2, {0, "Locked (Modal)"}, {}}};
constexpr EnumEntry kOnlineActionEntries[] = {{0, {0, "In Progress"}, {}},
                                              {1, {0, "Completed"}, {}}};
constexpr EnumEntry kEnabledEntries[] = {{0, {0, "Disabled"}, {}}, {1, {0, "Enabled"}, {}}};
constexpr EnumEntry kDataSetStateEntries[] = {{0, {0, "Default"}, {}},
                                              {1, {0, "ValidModified"}, {}},
                                              {2, {0, "InvalidModified"}, {}},
                                              {3, {0, "AllDataLoaded"}, {}},
                                              {4, {0, "Zombie"}, {}}};
constexpr EnumEntry kStorageStateEntries[] = {{0, {0, "Transient"}, {}},
                                              {1, {0, "Persistent"}, {}}};
constexpr EnumEntry kReadOnlyModeEntries[] = {{0, {0, "Read/Write"}, {}},
                                              {1, {0, "Read Only"}, {}}};

constexpr HostVariableDef enumerated(std::string_view name, HostText label, HostText help,
                                     std::int32_t size, std::int32_t largest,
                                     std::span<const EnumEntry> entries, DefaultKind kind,
                                     double value, bool available, Extra extra = Extra::None) {
    HostVariableDef def{name, label, help};
    def.type = ddvTEnumerated;
    def.size = size;
    def.largest = largest;
    def.entries = entries;
    def.defaultKind = kind;
    def.defaultNumber = value;
    def.availableSet = available;
    def.extra = extra;
    return def;
}

constexpr HostVariableDef text(std::string_view name, HostText label, std::int32_t size,
                               bool hasDefault, bool available) {
    HostVariableDef def{name, label, {}};
    def.type = ddvTAscii;
    def.size = size;
    def.defaultKind = hasDefault ? DefaultKind::Text : DefaultKind::None;
    def.availableSet = available;
    return def;
}

constexpr HostVariableDef numeric(std::string_view name, HostText label, HostText help,
                                  DDVariableTypeCode type, std::int32_t size, DefaultKind kind,
                                  double value) {
    HostVariableDef def{name, label, help};
    def.type = type;
    def.size = size;
    def.defaultKind = kind;
    def.defaultNumber = value;
    return def;
}

constexpr HostVariableDef withRange(HostVariableDef def, std::int32_t min, std::int32_t max) {
    def.hasRange = true;
    def.rangeMin = min;
    def.rangeMax = max;
    return def;
}

constexpr auto I16 = DefaultKind::Int16;
constexpr auto I32 = DefaultKind::Int32;
constexpr auto DBL = DefaultKind::Double;

// The rows are in the order in which the variables are added to a database.
constexpr HostVariableDef kHostVariables[] = {
    enumerated("__TSY__DynAvailTime", {idVarRefreshTime, {}}, {idVarRefreshTimeHelp, {}}, 4, 60,
               kDynAvailTimeEntries, I16, 10, false),
    enumerated("__TSY__StaticAvailTime", {1660, {}}, {1661, {}}, 4, 3600, kStaticAvailTimeEntries,
               I16, 0, false),
    numeric("__TSY__ProgressValue", {idVarProgressValue, {}}, {}, ddvTDouble, 0, DBL, -1.0),
    text("__TSY__ProgressTitle", {idVarProgressTitle, {}}, 512, false, false),
    // Label only: nothing in the system gives the sub-title a type.
    HostVariableDef{"__TSY__ProgressSubTitle", {idVarProgressSubTitle, {}}, {}},
    text("__TSY__LastCommunicationError", {idVarLastCommErrorTitle, {}}, 512, false, false),
    enumerated("__TSY__OnlineMode", {idVarOnlineMode, {}}, {}, 0, 2, kOnlineModeEntries, I16, 0,
               true),
    enumerated("__TSY__DTMOnlineState", {idVarOnlineMode, {}}, {}, 0, 100, kOnlineStateEntries, I16,
               0, true),
    enumerated("__TSY__InterfaceVersion", {0, "Interface Version"}, {}, 0, 252,
               kInterfaceVersionEntries, I32, 252, true),
    enumerated("__TSY__RefreshOnConnect", {1680, {}}, {1681, {}}, 0, 1, kRefreshOnConnectEntries,
               I16, 1, true, Extra::ValidUnderFdt12),
    enumerated("__TSY__FDTUserLevel", {0, "User Level"}, {}, 0, 3, kUserLevelEntries, I16, 0, true),
    text("__TSY__FDTUserName", {0, "User Name"}, 50, true, true),
    enumerated("__TSY__FDTAdministrator", {0, "Administrator"}, {}, 0, 1, kNoYesEntries, I16, 0,
               true),
    text("__TSY__FDTLoginLocation", {0, "Login Location"}, 1000, true, true),
    enumerated("__TSY__FDTOEMService", {0, "OEM Service"}, {}, 0, 1, kNoYesEntries, I16, 0, true),
    text("__TSY__FDTProjectName", {0, "Project Name"}, 1000, true, true),
    text("__TSY__FDTSessionDescription", {0, "Session Description"}, 200, true, true),
    enumerated("__TSY__BUSCATEGORY", {0, "Bus Type"},
               {0, "HART - 1, PROFIBUS(ALL) - 2, IPC - 3, PCP - 4, P2P - 5, ASI - 6, CDI - 7"}, 0,
               7, kBusCategoryEntries, I16, 1, true),
    enumerated("__TSY__FDTDTMState", {0, "FDT DTM State"}, {}, 0, 11, kDtmStateEntries, I32, 0,
               false),
    enumerated("__TSY__DATASETLOCKSTATE", {0, "DataSet Lock/Unlock"}, {}, 0, 2, kLockStateEntries,
               I16, 0, false),
    enumerated("__TSY__ONLINEACTIONSTATE", {0, "Online Action State (Upload/Download)"}, {}, 0, 1,
               kOnlineActionEntries, I16, 1, false),
    enumerated("__TSY__PRIVATEDIALOGENABLED", {0, "PrivateDialogEnabled"}, {}, 0, 1,
               kEnabledEntries, I16, 1, false),
    numeric("__TSY__ACTIVEMODALFUNCTIONID", {0, "Active Modal FunctionID"}, {}, ddvTInteger, 4, I16,
            0),
    withRange(numeric("__TSY__RETRYNO", {0, "Retry No."},
                      {0, "The number of retry read variables, when the device is busy"},
                      ddvTUnsigned, 1, I16, 5),
              5, 100),
    enumerated("__TSY__DATASETSTATE", {0, "DataSet State"}, {}, 0, 4, kDataSetStateEntries, I32, 0,
               false),
    enumerated("__TSY__STORAGESTATE", {0, "Storage State"}, {}, 0, 1, kStorageStateEntries, I16, 0,
               false),
    numeric("__TSY__LASTCOMMUNICATIONSTATUS", {0, "Last Communication Status"}, {}, ddvTInteger, 1,
            I16, 0),
    numeric("__TSY__HostLocale", {0, "Regional and Language options"}, {}, ddvTInteger, 4, I16, 0),
    text("__TSY__DISABLEDFUNCTIONIDS", {0, "Active function IDs"}, 512, true, true),
    numeric("__TSY__TSYsingleStorage_RECONNECTRETRYNO", {0, "Reconnect Retry No"}, {}, ddvTInteger,
            2, I16, 2),
    enumerated("__TSY__SIL_MODE", {0, "ReadOnly mode"}, {}, 0, 1, kReadOnlyModeEntries, I16, 0,
               false, Extra::WritableUnlessLocked),
    enumerated("__TSY__SIL_MODE_HANDLING", {0, "SilMode Variable Available"}, {}, 0, 1,
               kReadOnlyModeEntries, I16, 0, false),
    numeric("__TSY__STAT_LAST_TRANS_DURATION", {0, "Stat Last Transaction Duration"}, {},
            ddvTDouble, 0, I16, 0),
    numeric("__TSY__STAT_TRANS_DURATION_AVERAGE", {0, "Stat Average Transactions Duration"}, {},
            ddvTDouble, 0, I16, 0),
    numeric("__TSY__INVOKEFUNCTIONID", {0, "Execute async. function"}, {}, ddvTInteger, 0, I16, 0),
};

constexpr std::size_t kHostVariableCount = std::size(kHostVariables);
static_assert(kHostVariableCount == 35);

constexpr auto kNames = [] {
    std::array<std::string_view, kHostVariableCount> names{};
    for (std::size_t i = 0; i < kHostVariableCount; ++i)
        names[i] = kHostVariables[i].name;
    return names;
}();

const HostVariableDef* findDef(std::string_view name) noexcept {
    // Every DD variable passes through here on each computation; nearly all of them are the
    // device's own, which the common prefix turns away at once.
    if (!name.starts_with(kHostPrefix))
        return nullptr;
    const auto* found =
        std::find_if(std::begin(kHostVariables), std::end(kHostVariables),
                     [name](const HostVariableDef& def) { return def.name == name; });
    return found == std::end(kHostVariables) ? nullptr : found;
}

Variant defaultValue(const HostVariableDef& def) {
    switch (def.defaultKind) {
    case DefaultKind::Int16:
        return Variant(static_cast<std::int16_t>(def.defaultNumber));
    case DefaultKind::Int32:
        return Variant(static_cast<std::int32_t>(def.defaultNumber));
    case DefaultKind::Double:
        return Variant(def.defaultNumber);
    case DefaultKind::Text:
        return Variant(std::string(def.defaultText));
    case DefaultKind::None:
        break;
    }
    return {};
}

/// True when the value compares equal to the number 1, the way an automation comparison with a
/// number does; Empty, Null, objects and texts that are no number are not 1.
bool isOne(const Variant& value) {
    if (value.isEmpty() || value.isNull() || value.isObject() || value.isArray())
        return false;
    if (value.isText() && !value.isNumeric())
        return false;
    std::optional<double> number;
    ignoreErrors([&] { number = value.toDouble(); });
    return number == 1.0;
}

/// The value of another host variable as the kernel reads it; Empty when it answers none.
Variant readHostValue(const KernelPtr& kernel, std::string_view name) {
    if (!kernel)
        throw ComError(E_POINTER, "modFDTDataModel",
                       "no kernel to read '" + std::string(name) + "' with");
    const auto variable =
        kernel->ReadVariable(DDObjectRef(std::string(name), DDObjectKind::Variable));
    return variable ? variable->Value() : Variant();
}

void applyType(const HostVariableDef& def, DDVariable& variable) {
    if (def.type == ddvTNotComputed)
        return;
    auto& type = variable.TypeInfo();
    type.SetTypeCode(def.type);
    if (def.size != 0)
        type.SetSize(def.size);
    if (def.largest >= 0)
        type.SetEnumBound(def.largest);
    if (!def.entries.empty()) {
        DDEnumList entries;
        for (const auto& entry : def.entries)
            entries.Add(entry.value, entry.description.resolve(), std::string(entry.help));
        type.SetEnumList(std::move(entries));
    }
    if (def.hasRange) {
        // The procedure runs again at every computation: the range must not pile up.
        type.ClearRanges();
        type.AddRange(Variant(def.rangeMin), Variant(def.rangeMax));
    }
}

} // namespace

std::span<const std::string_view> HostVariableNames() noexcept {
    return kNames;
}

bool IsHostVariable(std::string_view name) noexcept {
    return findDef(name) != nullptr;
}

DDVariable NewHostVariable(std::string_view name) {
    const HostVariableDef* def = findDef(name);
    if (!def)
        throw ComError(E_INVALIDARG, "modFDTDataModel",
                       "'" + std::string(name) + "' is no host variable");
    DDVariable variable(DDObjectRef(std::string(name), DDObjectKind::Variable));
    variable.SetValue(defaultValue(*def));
    return variable;
}

bool ComputeHostVariable(const KernelPtr& kernel, const ComponentsPtr&, const std::string& name,
                         DDVariable& variable) {
    const HostVariableDef* def = findDef(name);
    if (!def)
        return false;
    variable.SetClass(DDVariableClass::Local);
    variable.SetLabel(def->label.resolve());
    if (def->help.isSet())
        variable.SetHelp(def->help.resolve());
    applyType(*def, variable);
    if (def->availableSet)
        variable.SetAvailable(true);
    switch (def->extra) {
    case Extra::ValidUnderFdt12:
        // The refresh choice only means something under a frame of interface version 1.
        variable.SetValid(isOne(readHostValue(kernel, "__TSY__InterfaceVersion")));
        break;
    case Extra::WritableUnlessLocked:
        variable.SetHandling(/*read=*/true,
                             /*write=*/!isOne(readHostValue(kernel, "__TSY__SIL_MODE_HANDLING")));
        break;
    case Extra::None:
        break;
    }
    if (def->defaultKind != DefaultKind::None)
        variable.SetDefaultValue(defaultValue(*def));
    return true;
}

} // namespace lib::modFDTDataModel
