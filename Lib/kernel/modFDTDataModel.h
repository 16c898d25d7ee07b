#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform::hart {
class IDDComponents;
class IDDKernel;
} // namespace platform::hart

namespace lib {

/// The procedures behind the host data model: the attributes of the host variables, command,
/// method and menus, the data-set refresh, and the data-set and storage state of a component
/// set. Every procedure that takes a kernel or a component set raises E_POINTER when it needs
/// the one it was given and that is nullptr; no procedure traps an error unless it says so.
namespace modFDTDataModel {

using KernelPtr = std::shared_ptr<platform::hart::IDDKernel>;
using ComponentsPtr = std::shared_ptr<platform::hart::IDDComponents>;

inline constexpr std::string_view kDataSetStateName = "__TSY__DATASETSTATE";
inline constexpr std::string_view kStorageStateName = "__TSY__STORAGESTATE";
inline constexpr std::string_view kResetConfigurationChangeFlag = "reset_configuration_change_flag";
inline constexpr std::string_view kRefreshDataSetMethod = "__TSY__METHOD_REFRESH_DATASET";

inline constexpr std::string_view kConnectionMenu = "__TSY__connection_menu";
inline constexpr std::string_view kUploadMenu = "__TSY__upload_variables";
inline constexpr std::string_view kUploadMenuExt = "__TSY__upload_variables_ext";
inline constexpr std::string_view kUploadMenuDyn = "__TSY__upload_variables_dyn";
inline constexpr std::string_view kProcessVariablesMenu = "__TSY__process_variables";
inline constexpr std::string_view kTransmitterStatusMenu = "__TSY__transmitter_status";
inline constexpr std::string_view kStatusDisplayMenu = "__TSY__status_display";

/// Values of `__TSY__DATASETSTATE`.
enum DataSetState : std::int32_t {
    dsDefault = 0,
    dsValidModified = 1,
    dsInvalidModified = 2,
    dsAllDataLoaded = 3,
    dsZombie = 4,
};

/// Values of `__TSY__STORAGESTATE`.
enum StorageState : std::int32_t {
    ssTransient = 0,
    ssPersistent = 1,
};

// ---- host variables ----------------------------------------------------------------------------

/// The names of the host variables, in the order in which they are added to a database.
std::span<const std::string_view> HostVariableNames() noexcept;

/// True when `name` (exact case) is the name of a host variable.
bool IsHostVariable(std::string_view name) noexcept;

/// Host variable `name` as a fresh data set holds it: its definition, and its default (of the
/// table's automation type) as its value; Empty where the table gives no default. Holding its
/// default from the start, it takes every other value written to it, 0 and "" included, which
/// an Empty value would count as equal and drop. Raises E_INVALIDARG for a name that is no host
/// variable.
platform::hart::DDVariable NewHostVariable(std::string_view name);

/// Runs the attribute procedure of host variable `name` on `variable`: local class, label, help,
/// type, default value and (for some) the available flag; `__TSY__RefreshOnConnect` and
/// `__TSY__SIL_MODE` also read another host variable through `kernel`. The current value is not
/// touched. False, with `variable` unchanged, when `name` is no host variable.
bool ComputeHostVariable(const KernelPtr& kernel, const ComponentsPtr& components,
                         const std::string& name, platform::hart::DDVariable& variable);

// ---- host command and method -------------------------------------------------------------------

/// Gives `command` the attributes of HART command 38 (reset of the configuration-changed flag):
/// number, operation, its one transaction with the reply items and the response codes.
void BuildResetConfigurationChangeFlag(platform::hart::DDCommand& command);

/// Gives the data-set refresh method its label and help.
void SetRefreshDataSetAttrs(platform::hart::DDMethod& method);

/// The body of the data-set refresh method: in the online set every device variable is marked
/// not available and not to be written, every variable is shown again and the views are
/// refreshed, so that the device values are read afresh when next needed. Does nothing when the
/// set has no worker database of this library or it is not the online set. `kernel`, the method
/// name, the context and the abort flag do not change what it does.
void RefreshDataSet(const KernelPtr& kernel, const ComponentsPtr& components,
                    const std::string& name, platform::hart::WorkerDBEntry& context, bool& inAbort);

// ---- data-set and storage state ----------------------------------------------------------------

/// Stores `state` into `__TSY__DATASETSTATE` of the set's worker database as a 32-bit integer.
void SetDataSetState(const ComponentsPtr& components, std::int32_t state);
/// The value of `__TSY__DATASETSTATE` as a 32-bit integer; raises when the set's database has no
/// such item.
std::int32_t GetDataSetState(const ComponentsPtr& components);
/// Stores 1 (persistent) into `__TSY__STORAGESTATE` when `state` is 1, else 0 (transient), as a
/// 16-bit integer: no other value ever reaches the item.
void SetStorageState(const ComponentsPtr& components, std::int32_t state);
/// The value of `__TSY__STORAGESTATE` as a 32-bit integer; raises as GetDataSetState.
std::int32_t GetStorageState(const ComponentsPtr& components);

// ---- host menus --------------------------------------------------------------------------------

/// True when `name` (exact case) is the name of a host menu.
bool IsHostMenu(std::string_view name) noexcept;

/// The names of the host menus, in the order in which they are added to a database.
std::span<const std::string_view> HostMenuNames() noexcept;

/// Runs the builder of host menu `name` on `menu`. False, with `menu` unchanged, when `name` is
/// no host menu.
bool BuildHostMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                   const std::string& name, platform::hart::DDMenu& menu);

/// Keeps the first two items the DD gave the connection menu (only when it gave two or more)
/// and adds the three refresh settings, all editable.
void BuildConnectionMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                         const std::string& name, platform::hart::DDMenu& menu);
/// Every readable, static, non-local variable of the database, read-only where it may not be
/// written.
void BuildUploadMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                     const std::string& name, platform::hart::DDMenu& menu);
/// The DD's "upload_variables" menu, then the variables of the online parameter menu, the
/// process variables and the status display, each variable once.
void BuildUploadMenuExt(const KernelPtr& kernel, const ComponentsPtr& components,
                        const std::string& name, platform::hart::DDMenu& menu);
/// As BuildUploadMenuExt without the online parameter menu.
void BuildUploadMenuDyn(const KernelPtr& kernel, const ComponentsPtr& components,
                        const std::string& name, platform::hart::DDMenu& menu);
/// The process values of the reply of "read_dynamic_variables_and_pv_current", read-only.
void BuildProcessVariablesMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                               const std::string& name, platform::hart::DDMenu& menu);
/// The variables of the reply of "read_additional_transmitter_status", read-only.
void BuildTransmitterStatusMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                                const std::string& name, platform::hart::DDMenu& menu);
/// The device identification, the optional reset and EEPROM methods of the DD and the
/// transmitter status menu when it has items.
void BuildStatusDisplayMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                            const std::string& name, platform::hart::DDMenu& menu);

} // namespace modFDTDataModel

} // namespace lib
