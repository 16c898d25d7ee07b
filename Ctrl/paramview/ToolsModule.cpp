#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItem.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/ItemValue.h"
#include "Lib/common/Tools.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDKernel2.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/win/Utf8.h"

#include <QPointer>

#include <cstdlib>

namespace ctrl::ToolsModule {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::IDDKernel;
using platform::hart::WorkerDBEntry;

// The bits the item keeps through an update: the control's own 0x10 and everything from 0x400.
constexpr auto kKeptBits = static_cast<std::int32_t>(0xFFFFFC10u);

constexpr std::size_t kHelpLength = 50;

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
    case DDObjectKind::Menu:
        return entry.MakeMenu().Valid();
    case DDObjectKind::Method:
        return entry.MakeMethod().Valid();
    case DDObjectKind::Variable:
        return entry.MakeVariable().Valid();
    default:
        return true;
    }
}

/// What an item's page tells about how its values are shown.
struct PageFacts {
    bool editDisplay = false; // values not read yet need no edit there
    bool review = false;      // a review menu shows everything read only
};

PageFacts pageFacts(const DisplayItem& item) {
    PageFacts facts;
    ignoreErrors([&] {
        const auto object = item.Parent().ExtraData().toInterface<platform::hart::DDObject>();
        if (!object)
            return;
        const DDObjectKind kind = object->Definition().Kind();
        facts.editDisplay = kind == DDObjectKind::EditDisplay;
        if (kind == DDObjectKind::Menu)
            if (const auto menu = std::dynamic_pointer_cast<platform::hart::DDMenu>(object))
                facts.review = menu->Review();
    });
    return facts;
}

// Whether the user's change of the item is still being entered there and must stay.
bool userEntryStays(const DisplayItemPart& item, const DDVariable& variable) {
    bool stays = false;
    ignoreErrors([&] {
        if ((item.ParamState() & DisplayItemPart::kChanged) == 0)
            return;
        const DisplayContainer& page = item.Parent();
        const std::int32_t active = page.ActiveItem();
        stays = active != 0 && &page.Items().Item(active) == &item && item.ValueChanged() &&
                !variable.ToBeWritten();
    });
    return stays;
}

std::int32_t stateOf(std::int32_t previous, const DDVariable& variable, const PageFacts& page,
                     lib::IGuiCtrl* view) {
    using platform::hart::DDVariableClass;
    std::int32_t state = previous & kKeptBits;
    const bool dynamic = variable.IsClass(DDVariableClass::Dynamic);
    const bool local = variable.IsClass(DDVariableClass::Local);
    const bool toBeWritten = variable.ToBeWritten();
    const Variant& value = variable.Value();
    if (!variable.HasHandling(platform::hart::DDHandling::Write) || page.review ||
        (state & DisplayItemPart::kReadOnlyMarker) != 0)
        state |= DisplayItemPart::kReadOnly;
    if (dynamic)
        state |= DisplayItemPart::kDynamic;
    if (toBeWritten)
        state |= DisplayItemPart::kChanged | DisplayItemPart::kToBeWritten;
    if (!variable.Checked() ||
        (!page.editDisplay && !(variable.Available() || toBeWritten || dynamic || local)))
        state |= DisplayItemPart::kNeeded;
    // A value never read is one to be edited (0x8), not one out of range.
    if (!value.isEmpty() && !value.isNull() && !variable.CheckValue(value))
        state |= DisplayItemPart::kRangeFailed;
    if (variable.ErrorCode() != 0 && !toBeWritten)
        state |= DisplayItemPart::kError;
    if (variable.InitialValue())
        state |= DisplayItemPart::kInitialValue;
    if (dynamic && view && !view->IsOnline())
        state |= DisplayItemPart::kDynamicOffline;
    return state;
}

std::string trimBlanks(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The help as the item's tooltip: its first 50 characters and " ..." when it is longer.
std::string shortHelp(const std::string& help) {
    if (platform::win::codePointCount(help) <= kHelpLength)
        return help;
    std::size_t end = 0;
    for (std::size_t n = 0; n < kHelpLength; ++n)
        platform::win::nextCodePoint(help, end);
    return help.substr(0, end) + " ...";
}

void updateVariable(DisplayItemPart& item, const WorkerDBEntry& entry,
                    const WorkerDBEntry* previous, const PageFacts& page, lib::IGuiCtrl* view,
                    bool force) {
    const DDVariable& variable = entry.MakeVariable();
    if (!force && userEntryStays(item, variable))
        return;
    DisplayValueItem& control = item.ValueItem();
    const auto& type = variable.TypeInfo();

    const std::string remembered = control.UnitText();
    std::string unit = trimBlanks(ItemValue::ddText(
        variable.UnitText().empty() ? variable.ConstantUnit() : variable.UnitText()));
    if (type.TypeCode() == platform::hart::ddvTTimeValue)
        unit = TimeScaleUnit(type.TimeScale());
    control.SetUnitText(unit);
    control.SetUnitVisible(!unit.empty());
    bool relayout = unit != remembered && item.Visible();

    control.SetHelpText(shortHelp(ItemValue::ddText(variable.Help())));
    item.SetCaption(DoubleAmpersands(ItemValue::ddText(variable.Label())));
    if (variable.Valid() != item.Visible()) {
        item.SetVisible(variable.Valid());
        relayout = true;
    }
    if (relayout)
        item.Parent().ReLayout(0);

    item.SetParamState(stateOf(item.ParamState(), variable, page, view));
    const bool previousIsVariable =
        previous && previous->ObjectDefinition().Kind() == DDObjectKind::Variable;
    ItemValue::show(item, variable, previousIsVariable ? &previous->MakeVariable() : nullptr);
    SetStatusIconToolTips(item);
}

void updateAction(DisplayItem& item, const WorkerDBEntry& entry, bool visible, bool enabling) {
    item.SetVisible(visible);
    if (enabling)
        ignoreErrors([&] { item.SetEnabled(item.ActionState() == 0); });
    item.SetCaption(ItemValue::ddText(entry.UntypedObject().Label()));
}

lib::enumDDResourceIDs statusTextOf(std::int32_t checkError, std::int32_t state) {
    switch (checkError) {
    case ValueInput::kNoError:
        break;
    case ValueInput::kTypeError:
        return lib::idErrorTypemismatch;
    case ValueInput::kSyntaxError:
        return lib::idErrorSyntax;
    case ValueInput::kRangeError:
        return lib::idErrorRange;
    case ValueInput::kLengthError:
        return lib::idErrorLength;
    case ValueInput::kCharacterError:
        return lib::idErrorCharset;
    default:
        return lib::idErrorUnknown;
    }
    const struct {
        std::int32_t bit;
        lib::enumDDResourceIDs text;
    } order[] = {{DisplayItemPart::kRangeFailed, lib::idErrorRange},
                 {DisplayItemPart::kError, lib::idErrorUnknown},
                 {DisplayItemPart::kNeeded, lib::idNeeded},
                 {DisplayItemPart::kChanged, lib::idChanged},
                 {DisplayItemPart::kDynamic, lib::idDynamic},
                 {DisplayItemPart::kInitialValue, lib::idInitialValue},
                 {DisplayItemPart::kReadOnly, lib::idLocked}};
    for (const auto& entry : order)
        if (state & entry.bit)
            return entry.text;
    return lib::idInfo;
}

QPointer<DisplayItemPart>& endingEditItem() {
    thread_local QPointer<DisplayItemPart> item;
    return item;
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
    return lib::HasTimeUnit(qualifier) ? lib::TimeInUnit(1, qualifier) : 1.0;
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

void UpdateControl(DisplayItem& item, const WorkerDBEntry& entry, lib::IGuiCtrl* view, bool force) {
    // The entry shown before is read where the old tag holds it, which stays alive here.
    const Variant previousTag = item.Tag();
    const WorkerDBEntry* previous = EntryTag::peek(previousTag);
    const DDObjectKind kind = entry.ObjectDefinition().Kind();
    if (!force && previous && kind == DDObjectKind::Variable && entry.Equals(*previous) &&
        !previous->MakeVariable().Available())
        return;
    const PageFacts page = pageFacts(item);
    item.SetTag(EntryTag::wrap(entry));
    switch (kind) {
    case DDObjectKind::Menu:
        // A sub-menu the DD marks invalid is not offered, as an invalid method or variable.
        updateAction(item, entry, entry.MakeMenu().Valid(), /*enabling=*/false);
        return;
    case DDObjectKind::EditDisplay:
        updateAction(item, entry, /*visible=*/true, /*enabling=*/true);
        return;
    case DDObjectKind::Method:
        updateAction(item, entry, entry.MakeMethod().Valid(), /*enabling=*/true);
        return;
    case DDObjectKind::Variable: {
        auto* part = dynamic_cast<DisplayItemPart*>(&item);
        if (!part)
            throw ComError(kTypeMismatch, "ToolsModule",
                           "variable " + entry.ObjectDefinition().Name() +
                               " needs a parameter item, not item " + item.Name());
        updateVariable(*part, entry, previous, page, view, force);
        return;
    }
    default:
        return;
    }
}

std::string FixLeadingZero(std::string_view text) {
    // Built in one pass rather than by inserting into a copy: gcc 12 at -O3 takes the insert
    // for a write past the end of the string and warns.
    if (text.size() < 2 || (text[0] != ' ' && text[0] != '-') || text[1] != '.')
        return std::string(text);
    std::string fixed;
    fixed.reserve(text.size() + 1);
    fixed += text[0];
    fixed += '0';
    fixed += text.substr(1);
    return fixed;
}

void SetRangeHint(DisplayValueItem& control, const DDVariable& variable) {
    const auto& type = variable.TypeInfo();
    const bool isUnsigned = type.TypeCode() == platform::hart::ddvTUnsigned;
    const auto shown = [&](const Variant& bound) {
        return FixLeadingZero(ThreadTools()->GetValueDisplayString(bound, type));
    };
    std::string hint;
    for (std::int32_t i = 0; i <= type.RangeUpperBound(); ++i) {
        const Variant minimum = type.MinValue(i);
        const Variant maximum = type.MaxValue(i);
        std::string part;
        if (!minimum.isNull())
            part = shown(minimum);
        else if (isUnsigned && !maximum.isNull())
            part = "0";
        part += "..";
        if (!maximum.isNull())
            part += shown(maximum);
        if (part != "..")
            hint += (hint.empty() ? "" : ";") + part;
    }
    if (hint.empty() && isUnsigned)
        hint = "0..";
    control.SetRangeHint(hint);
}

void SetDisplayFormat(DisplayValueItem& control, const DDVariable& variable) {
    const auto& type = variable.TypeInfo();
    if (type.TypeCode() == platform::hart::ddvTTimeValue && type.TimeScale() == 0) {
        control.SetDisplayFormat(type.TimeFormat());
        return;
    }
    control.SetDisplayFormat(type.DisplayFormat().empty()
                                 ? std::string()
                                 : ThreadTools()->CFormatToDisplayPattern(type.DisplayFormat()));
}

void SetStatusIconToolTips(DisplayItem& item) {
    auto* part = dynamic_cast<DisplayItemPart*>(&item);
    if (!part)
        return;
    const std::int32_t state = part->ParamState();
    const lib::enumDDResourceIDs id = statusTextOf(part->InputCheckError(), state);
    std::string tip = GetLangText(ThreadTools()->AccessStandardString(id).toString(), "");
    if (id == lib::idErrorRange)
        tip += " (" + part->ValueItem().ValueRule() + ")";
    part->SetIcon2ToolTip(tip);
    if ((state & DisplayItemPart::kToBeWritten) && (state & DisplayItemPart::kError))
        part->SetParamState(state & ~DisplayItemPart::kError);
}

Variant GetControlValue(DisplayItem* item, const WorkerDBEntry& entry) {
    DisplayItemPart* part = nullptr;
    const DDVariable* variable = nullptr;
    const bool mayTake = ignoreErrors([&] {
        part = dynamic_cast<DisplayItemPart*>(item ? item : EndingEditItem());
        if (!part)
            return;
        const std::optional<WorkerDBEntry> shown = EntryTag::copyOf(part->Tag());
        if (!shown || !shown->ObjectDefinition().Compare(entry.ObjectDefinition()) ||
            (part->ParamState() &
             (DisplayItemPart::kInputFailed | DisplayItemPart::kRangeFailed)) != 0) {
            part = nullptr;
            return;
        }
        variable = &entry.MakeVariable();
    });
    if (!mayTake || !part || !part->ValueChanged())
        return Variant::null();
    const ItemValue::Taken taken = ItemValue::take(*part, *variable);
    if (taken.refusal != ValueInput::kNoError) {
        part->RefuseEntry(taken.refusal);
        SetStatusIconToolTips(*part);
    }
    return taken.value;
}

DisplayItemPart* EndingEditItem() {
    return endingEditItem().data();
}

void SetEndingEditItem(DisplayItemPart* item) {
    endingEditItem() = item;
}

} // namespace ctrl::ToolsModule
