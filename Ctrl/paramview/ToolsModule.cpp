#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItem.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Lib/common/Tools.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDKernel2.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdlib>

namespace ctrl::ToolsModule {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::IDDKernel;
using platform::hart::WorkerDBEntry;

constexpr platform::com::HRESULT kUndefinedQualifier = -2;
constexpr const char* kStartTitle = "Start ...";
constexpr const char* kExecuteTitle = "Execute|de|Bearbeitung ...";

const DDObjectRef& progressTitle() {
    static const DDObjectRef reference("__TSY__ProgressTitle", DDObjectKind::Variable);
    return reference;
}

// "0000": at least four digits, a minus sign in front of them.
std::string fourDigits(std::int32_t number) {
    std::string digits = std::to_string(std::abs(static_cast<std::int64_t>(number)));
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return number < 0 ? "-" + digits : digits;
}

void checkQualifier(std::int32_t qualifier) {
    if (qualifier < 0 || qualifier > 3)
        throw ComError(kUndefinedQualifier, "", "Undefined enumTimeScaleQualificationType");
}

/// Where the progress title is read and shown: the worker database and the GUI bridge of the
/// kernel's component set (the bridge may be missing).
struct ProgressTarget {
    std::shared_ptr<platform::hart::IDDWorkerDB> database;
    std::shared_ptr<lib::CDDDTMGUI> bridge;
};

ProgressTarget progressTarget(IDDKernel& kernel) {
    const auto set = kernel.ComponentModel();
    if (!set)
        throw ComError(platform::com::E_POINTER, "ToolsModule",
                       "the kernel has no component set for the progress title");
    ProgressTarget target{set->DDWorkerDB(), nullptr};
    if (!target.database)
        throw ComError(platform::com::E_POINTER, "ToolsModule",
                       "the component set has no worker database for the progress title");
    if (const auto gui = set->DDGUI()) {
        target.bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(gui);
        if (!target.bridge)
            throw ComError(kTypeMismatch, "ToolsModule",
                           "the component set's GUI bridge is not the control library's bridge");
    }
    return target;
}

// Writes `title` into a copy of the progress entry and shows it through the active control.
void announce(IDDKernel& kernel, const char* title) {
    const ProgressTarget target = progressTarget(kernel);
    std::optional<WorkerDBEntry> entry = target.database->ReadObject(progressTitle());
    if (!entry)
        throw ComError(platform::com::E_POINTER, "ToolsModule",
                       "the worker database holds no " + progressTitle().Name());
    entry->MakeVariable().SetValue(Variant(title));
    if (target.bridge)
        if (const auto active = target.bridge->ActiveControl())
            active->ShowObject(*entry);
}

// Shows the stored progress title again: through the active control, and through the bridge
// itself when that fails or, with `bridgeWithoutActive`, when there is no active control.
void restore(IDDKernel& kernel, bool bridgeWithoutActive) {
    const ProgressTarget target = progressTarget(kernel);
    const std::optional<WorkerDBEntry> entry = target.database->ReadObject(progressTitle());
    if (!target.bridge || !entry)
        return;
    const auto active = target.bridge->ActiveControl();
    if (active && ignoreErrors([&] { active->ShowObject(*entry); }))
        return;
    if (active || bridgeWithoutActive)
        target.bridge->ShowObject(*entry);
}

void requireKernel(const std::shared_ptr<IDDKernel>& kernel, const std::string& what) {
    if (!kernel)
        throw ComError(platform::com::E_POINTER, "ToolsModule", "no kernel to " + what);
}

bool mayTakeFocus(const WorkerDBEntry& entry) {
    switch (entry.ObjectDefinition().Kind()) {
    case DDObjectKind::Method:
        return entry.MakeMethod().Valid();
    case DDObjectKind::Variable:
        return entry.MakeVariable().Valid();
    default:
        return true;
    }
}

} // namespace

std::shared_ptr<lib::_Tools> ThreadTools() {
    return PlinthCtlCompat::ThreadTools();
}

std::string GetLangText(std::string_view Text, std::string_view Language) {
    return PlinthCtlCompat::LangText(Text, Language);
}

std::string MakeItemKey(std::string_view name, std::int32_t number) {
    return std::string(name) + "^I" + fourDigits(number);
}

std::string MakeWaoKey(std::string_view name, std::int32_t number, std::int32_t groupNumber) {
    return MakeItemKey(name, number) + "^WAO" + fourDigits(groupNumber);
}

std::string MakeEditItemKey(std::string_view name, std::int32_t number) {
    return MakeItemKey(name, number) + "^EditItem";
}

std::string MakeDisplayItemKey(std::string_view name, std::int32_t number) {
    return MakeItemKey(name, number) + "^DisplayItem";
}

std::string TimeScaleUnit(std::int32_t qualifier) {
    checkQualifier(qualifier);
    static const char* const units[] = {"", "s", "min", "h"};
    return units[qualifier];
}

double TimeScaleFactor(std::int32_t qualifier) {
    checkQualifier(qualifier);
    static const double counts[] = {1.0, 32000.0, 1920000.0, 115200000.0};
    return 1.0 / counts[qualifier];
}

std::optional<platform::hart::DDMenu>
StartMenuWithProgress(const std::shared_ptr<IDDKernel>& kernel, const DDObjectRef& reference,
                      bool showProgress) {
    requireKernel(kernel, "start menu " + reference.Name());
    if (!showProgress)
        return kernel->StartMenu(reference);
    ignoreErrors([&] { announce(*kernel, kStartTitle); });
    std::optional<platform::hart::DDMenu> menu;
    if (const auto kernel2 = std::dynamic_pointer_cast<platform::hart::IDDKernel2>(kernel))
        menu = kernel2->AsyncStartMenu(reference);
    else
        menu = kernel->StartMenu(reference);
    restore(*kernel, /*bridgeWithoutActive=*/true);
    return menu;
}

void ExecuteMenuWithProgress(const std::shared_ptr<IDDKernel>& kernel,
                             const platform::hart::DDMenu& menu, WorkerDBEntry& object,
                             bool entered, bool showProgress) {
    requireKernel(kernel, "execute an item of menu " + menu.Definition().Name());
    if (!showProgress) {
        kernel->ExecuteMenu(menu, object, entered);
        return;
    }
    announce(*kernel, kExecuteTitle);
    if (const auto kernel2 = std::dynamic_pointer_cast<platform::hart::IDDKernel2>(kernel))
        kernel2->AsyncExecuteMenu(menu, object, entered);
    else
        kernel->ExecuteMenu(menu, object, entered);
    restore(*kernel, /*bridgeWithoutActive=*/false);
}

void FocusFirstValidItem(DisplayContainer& page) {
    const DisplayItems& items = page.Items();
    for (std::int32_t i = 1; i <= items.Count(); ++i) {
        bool take = false;
        DisplayItem* item = nullptr;
        ignoreErrors([&] {
            item = &items.Item(i);
            const std::optional<WorkerDBEntry> entry = EntryTag::copyOf(item->Tag());
            take = entry && entry->HasObject() && mayTakeFocus(*entry);
        });
        if (take) {
            ignoreErrors([&] { item->SetFocus(); });
            return;
        }
    }
}

std::string DoubleAmpersands(std::string_view text) {
    std::string doubled;
    doubled.reserve(text.size());
    for (const char c : text) {
        doubled += c;
        if (c == '&')
            doubled += '&';
    }
    return doubled;
}

} // namespace ctrl::ToolsModule
