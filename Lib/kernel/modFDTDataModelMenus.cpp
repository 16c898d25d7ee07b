// The builders of the host menus.

#include "Lib/kernel/modFDTDataModel.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace lib::modFDTDataModel {

namespace {

using platform::hart::DDDataItemKind;
using platform::hart::DDDataItemList;
using platform::hart::DDEditDisplay;
using platform::hart::DDHandling;
using platform::hart::DDMenu;
using platform::hart::DDMenuItem;
using platform::hart::DDMenuItemList;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectList;
using platform::hart::DDObjectRef;
using platform::hart::DDVariableClass;
using platform::hart::IDDKernel;
using platform::hart::WorkerDBEntry;

constexpr std::int32_t kUnread = 0; // qualifier 0: set as the menus always had it
constexpr std::int32_t kReadOnly = platform::hart::kMenuItemReadOnly;

// Standard menu numbers of the DD library's information object.
constexpr std::int32_t kOnlineParameterMenu = 3;
constexpr std::int32_t kObserveMenu = 4;
constexpr std::int32_t kDiagnosisMenu = 6;

constexpr std::array<std::string_view, 7> kMenuNames = {
    kConnectionMenu,        kUploadMenu,           kUploadMenuExt,     kUploadMenuDyn,
    kProcessVariablesMenu, kTransmitterStatusMenu, kStatusDisplayMenu};

constexpr std::array<std::string_view, 3> kConnectionVariables = {
    "__TSY__DynAvailTime", "__TSY__StaticAvailTime", "__TSY__RefreshOnConnect"};

IDDKernel& need(const KernelPtr& kernel, const char* member) {
    if (!kernel)
        throw ComError(E_POINTER, member, "no kernel to compute the menu with");
    return *kernel;
}

platform::hart::IDDComponents& need(const ComponentsPtr& components, const char* member) {
    if (!components)
        throw ComError(E_POINTER, member, "no component set");
    return *components;
}

platform::hart::IDDWorkerDB& workerDB(const ComponentsPtr& components, const char* member) {
    const auto db = need(components, member).DDWorkerDB();
    if (!db)
        throw ComError(E_POINTER, member, "the component set has no worker database");
    return *db;
}

/// Starts the menu afresh with the label from the string table.
void restart(DDMenu& menu, std::int32_t labelId) {
    menu.SetItems(DDMenuItemList());
    menu.SetLabel(LoadResourceText(labelId));
}

DDMenuItem newItem(const DDObjectRef& reference, bool readOnly) {
    DDMenuItem item(reference.Copy());
    item.SetQualifier(kUnread, true);
    item.SetQualifier(kReadOnly, readOnly);
    return item;
}

/// What the extended upload menus carry through their walk: the target and the references
/// taken, so that no variable is listed twice, and the menus already expanded.
struct Collector {
    IDDKernel& kernel;
    DDMenu& target;
    DDObjectList taken;
    DDObjectList expanded;
};

/// `FindMenu`: the DD's menu of that name through the set's kernel; none when the database holds
/// no menu of that name.
std::optional<DDMenu> findMenu(const ComponentsPtr& components, const std::string& name) {
    const DDObjectRef definition(name, DDObjectKind::Menu);
    const auto entry = workerDB(components, "FindMenu").ReadObject(definition);
    if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Menu)
        return std::nullopt;
    const auto kernel = components->DDKernel();
    return need(kernel, "FindMenu").GetMenu(entry->ObjectDefinition());
}

/// `AddVariableItem`: a readable, non-local variable, read-only, unless it is already taken.
void addVariableItem(Collector& collector, const DDObjectRef& reference) {
    const auto variable = collector.kernel.GetVariable(reference);
    if (!variable || !variable->HasHandling(DDHandling::Read) ||
        variable->IsClass(DDVariableClass::Local))
        return;
    if (collector.taken.Contains(reference))
        return;
    collector.target.Items().Add(newItem(reference, /*readOnly=*/true));
    collector.taken.Add(reference);
}

void addEditDisplayItems(Collector& collector, const DDEditDisplay& display) {
    for (const auto& item : display.DisplayItems())
        if (item.Reference().Kind() == DDObjectKind::Variable)
            addVariableItem(collector, item.Reference());
    for (const auto& item : display.EditItems()) {
        if (item.Reference().Kind() == DDObjectKind::Variable) {
            addVariableItem(collector, item.Reference());
        } else if (item.Reference().Kind() == DDObjectKind::WriteAsOne) {
            if (const auto relation = collector.kernel.GetWriteAsOne(item.Reference()))
                for (const auto& member : relation->Items())
                    addVariableItem(collector, member.Reference());
        }
    }
}

/// `AddMenuItems`: the variables of the menu and of its sub-menus and edit displays, depth
/// first. A menu is expanded once: a DD whose menus include each other would otherwise never
/// end the walk, and a second walk of the same menu could add nothing new.
void addMenuItems(Collector& collector, const DDMenu& menu) {
    if (collector.expanded.Contains(menu.Definition()))
        return;
    collector.expanded.Add(menu.Definition());
    for (const auto& item : menu.Items()) {
        const DDObjectRef& reference = item.Reference();
        switch (reference.Kind()) {
        case DDObjectKind::Variable:
            addVariableItem(collector, reference);
            break;
        case DDObjectKind::Menu:
            if (const auto sub = collector.kernel.GetMenu(reference))
                addMenuItems(collector, *sub);
            break;
        case DDObjectKind::EditDisplay:
            if (const auto display = collector.kernel.GetEditDisplay(reference))
                addEditDisplayItems(collector, *display);
            break;
        default:
            break;
        }
    }
}

/// Adds the items of `menuName` when the DD library names a standard menu `number`.
void addStandardMenu(Collector& collector, const ComponentsPtr& components,
                     platform::hart::KernelInformation& information, std::int32_t number,
                     std::optional<std::string_view> replacement) {
    const std::string named = StripMenuName(information.MenuName(number));
    if (named.empty())
        return;
    // For observing and diagnosis the host menus stand in for the DD's own ones: they list the
    // values the device reports in its standard replies, whatever the DD's menus hold.
    const std::string name = replacement ? std::string(*replacement) : named;
    if (const auto menu = findMenu(components, name))
        addMenuItems(collector, *menu);
}

void buildExtendedUploadMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                             DDMenu& menu, bool withOnlineParameters) {
    restart(menu, idMenuStdUploadVariables);
    Collector collector{need(kernel, "BuildUploadMenuExt"), menu, {}, {}};

    if (const auto own = findMenu(components, "upload_variables")) {
        // The DD's own upload list comes first and keeps its qualifiers.
        for (const auto& item : own->Items()) {
            if (collector.taken.Contains(item.Reference()))
                continue;
            menu.Items().Add(item.Copy());
            collector.taken.Add(item.Reference());
        }
    }

    const auto information = need(components, "BuildUploadMenuExt").KernelInformation();
    if (!information)
        throw ComError(E_POINTER, "BuildUploadMenuExt",
                       "the component set has no DD library information");
    if (withOnlineParameters)
        addStandardMenu(collector, components, *information, kOnlineParameterMenu, std::nullopt);
    addStandardMenu(collector, components, *information, kObserveMenu, kProcessVariablesMenu);
    addStandardMenu(collector, components, *information, kDiagnosisMenu, kStatusDisplayMenu);
}

/// The reply items of the first transaction of a DD command; none when the command or its
/// transaction cannot be had.
std::optional<DDDataItemList> replyItemsOf(IDDKernel& kernel, std::string_view commandName) {
    std::optional<DDDataItemList> items;
    ignoreErrors([&] {
        const auto command =
            kernel.GetCommand(DDObjectRef(std::string(commandName), DDObjectKind::Command));
        if (!command)
            return;
        if (const auto* first = command->Transactions().First())
            items = first->ReplyItems();
    });
    return items;
}

/// Adds a read-only item for the reply item at `position`, when it refers to something.
void addReplyItem(DDMenu& menu, const DDDataItemList& items, std::int32_t position) {
    ignoreErrors([&] {
        const auto& reference = items.Item(position).Reference();
        if (reference && !reference->IsUnset())
            menu.Items().Add(newItem(*reference, /*readOnly=*/true));
    });
}

} // namespace

std::span<const std::string_view> HostMenuNames() noexcept { return kMenuNames; }

bool IsHostMenu(std::string_view name) noexcept {
    return std::find(kMenuNames.begin(), kMenuNames.end(), name) != kMenuNames.end();
}

bool BuildHostMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                   const std::string& name, DDMenu& menu) {
    using Builder = void (*)(const KernelPtr&, const ComponentsPtr&, const std::string&, DDMenu&);
    static constexpr std::array<Builder, kMenuNames.size()> kBuilders = {
        BuildConnectionMenu,       BuildUploadMenu,           BuildUploadMenuExt,
        BuildUploadMenuDyn,        BuildProcessVariablesMenu, BuildTransmitterStatusMenu,
        BuildStatusDisplayMenu};
    const auto found = std::find(kMenuNames.begin(), kMenuNames.end(), name);
    if (found == kMenuNames.end())
        return false;
    kBuilders[static_cast<std::size_t>(found - kMenuNames.begin())](kernel, components, name,
                                                                     menu);
    return true;
}

void BuildConnectionMenu(const KernelPtr&, const ComponentsPtr&, const std::string&,
                         DDMenu& menu) {
    DDMenuItemList items;
    // A DD may put its own communication settings first; it has to put two there, since the
    // menu's layout pairs them.
    if (menu.Items().Count() >= 2) {
        for (std::int32_t position = 1; position <= 2; ++position) {
            DDMenuItem item = menu.Items().Item(position);
            item.SetQualifier(kUnread, true);
            item.SetQualifier(kReadOnly, false);
            items.Add(std::move(item));
        }
    }
    for (const auto name : kConnectionVariables)
        items.Add(newItem(DDObjectRef(std::string(name), DDObjectKind::Variable),
                          /*readOnly=*/false));
    menu.SetItems(std::move(items));
}

void BuildUploadMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                     const std::string&, DDMenu& menu) {
    restart(menu, idMenuStdUploadVariables);
    IDDKernel& computing = need(kernel, "BuildUploadMenu");
    // Definitions only: each variable is computed through the kernel, which writes it back.
    std::vector<DDObjectRef> definitions;
    workerDB(components, "BuildUploadMenu").NewEnum([&](WorkerDBEntry& entry) {
        if (entry.ObjectDefinition().Kind() == DDObjectKind::Variable)
            definitions.push_back(entry.ObjectDefinition());
    });
    for (const auto& definition : definitions) {
        const auto variable = computing.GetVariable(definition);
        if (!variable || !variable->HasHandling(DDHandling::Read) ||
            variable->IsClass(DDVariableClass::Dynamic) ||
            variable->IsClass(DDVariableClass::Local))
            continue;
        menu.Items().Add(newItem(definition, !variable->HasHandling(DDHandling::Write)));
    }
}

void BuildUploadMenuExt(const KernelPtr& kernel, const ComponentsPtr& components,
                        const std::string&, DDMenu& menu) {
    buildExtendedUploadMenu(kernel, components, menu, /*withOnlineParameters=*/true);
}

void BuildUploadMenuDyn(const KernelPtr& kernel, const ComponentsPtr& components,
                        const std::string&, DDMenu& menu) {
    buildExtendedUploadMenu(kernel, components, menu, /*withOnlineParameters=*/false);
}

void BuildProcessVariablesMenu(const KernelPtr& kernel, const ComponentsPtr&, const std::string&,
                               DDMenu& menu) {
    restart(menu, idMenuStdProcessVariables);
    const auto items =
        replyItemsOf(need(kernel, "BuildProcessVariablesMenu"), "read_dynamic_variables_and_pv_current");
    if (!items)
        return;
    // Items 1 and 2 are the response code and the device status; from 3 on the reply holds the
    // loop current and then each process value after its unit code: only the values are shown.
    for (std::int32_t position = 3; position <= items->Count(); position += 2)
        addReplyItem(menu, *items, position);
}

void BuildTransmitterStatusMenu(const KernelPtr& kernel, const ComponentsPtr&,
                                const std::string&, DDMenu& menu) {
    restart(menu, idMenuStdXStatusVariables);
    const auto items = replyItemsOf(need(kernel, "BuildTransmitterStatusMenu"),
                                    "read_additional_transmitter_status");
    if (!items)
        return;
    for (std::int32_t position = 2; position <= items->Count(); ++position) {
        bool isReference = false;
        ignoreErrors([&] {
            isReference = items->Item(position).Kind() == DDDataItemKind::Reference;
        });
        if (isReference)
            addReplyItem(menu, *items, position);
    }
}

void BuildStatusDisplayMenu(const KernelPtr& kernel, const ComponentsPtr& components,
                            const std::string&, DDMenu& menu) {
    restart(menu, idMenuStdStatusDisplay);
    IDDKernel& computing = need(kernel, "BuildStatusDisplayMenu");
    const auto identification = replyItemsOf(computing, "read_unique_identifier");
    if (!identification)
        return;
    addReplyItem(menu, *identification, 2);

    for (const std::string_view method : {"__TSY__ResetCCFMethod", "__TSY__EEPROMCtrlMethod"}) {
        // Optional DD methods: offered only when the DD has them.
        ignoreErrors([&] {
            const DDObjectRef reference(std::string(method), DDObjectKind::Method);
            if (workerDB(components, "BuildStatusDisplayMenu").ReadObject(reference))
                menu.Items().Add(DDMenuItem(reference));
        });
    }

    const auto status = computing.GetMenu(
        DDObjectRef(std::string(kTransmitterStatusMenu), DDObjectKind::Menu));
    if (status && status->Items().Count() >= 1)
        menu.Items().Add(DDMenuItem(status->Definition().Copy()));
}

} // namespace lib::modFDTDataModel
