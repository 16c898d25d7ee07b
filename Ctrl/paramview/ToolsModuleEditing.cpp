// The display engine's actions and edits: what the user does on a page of the parameter view
// turned into kernel calls, database writes and device writes.
#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/TSYDisplayStack.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/PageObject.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/MethodOutcomes.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDWriteAsOne.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <set>

namespace ctrl::ToolsModule {

namespace {

using platform::hart::DDEditDisplay;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::IDDKernel;
using platform::hart::IDDWorkerDB;
using platform::hart::WorkerDBEntry;

constexpr std::string_view kEditItemMark = "^EditItem";
constexpr std::string_view kGroupMark = "^WAO";

std::shared_ptr<IDDKernel> kernelOf(platform::hart::IDDComponents& set) {
    auto kernel = set.DDKernelExtension();
    if (!kernel)
        throw ComError(platform::com::E_POINTER, "ToolsModule", "the component set has no kernel");
    return kernel;
}

std::shared_ptr<IDDWorkerDB> databaseOf(platform::hart::IDDComponents& set) {
    auto database = set.DDWorkerDB();
    if (!database)
        throw ComError(platform::com::E_POINTER, "ToolsModule",
                       "the component set has no worker database");
    return database;
}

bool online(lib::IGuiCtrl* view) {
    return view && view->IsOnline();
}

// The kernel replaces the edit display it is given by a freshly resolved one: it gets a copy, so
// that the page keeps the items as it showed them.
void executeEditDisplay(IDDKernel& kernel, const DisplayContainer& page, const WorkerDBEntry& entry,
                        bool entered) {
    DDEditDisplay display = PageObject::editDisplayOf(page);
    kernel.ExecuteEditDisplay(display, entry, entered);
}

// Whether the user declined the edit of `item` as it was entered last: the kernel ran its
// pre-edit actions, and one of them ended aborted.
bool editDeclined(IDDKernel& kernel, const DDObjectRef& item) {
    auto* outcomes = dynamic_cast<lib::MethodOutcomes*>(&kernel);
    return outcomes && outcomes->DeclinedEdit(item).has_value();
}

// Stores `object` under its name, keeping the stored entry's bookkeeping.
void store(IDDWorkerDB& database, const platform::hart::DDObject& object) {
    std::optional<WorkerDBEntry> entry = database.ReadObject(object.Definition());
    if (!entry) {
        database.WriteObject(object.Entry());
        return;
    }
    entry->SetObject(object);
    database.WriteObject(*entry);
}

void writeEdited(platform::hart::IDDComponents& set, const WorkerDBEntry& entry,
                 std::set<std::string>& written) {
    const auto database = databaseOf(set);
    const auto extension = std::dynamic_pointer_cast<lib::IDataBaseExtension>(database);
    if (!extension || !extension->IsSynchronized())
        return;
    if (entry.ObjectDefinition().Kind() != DDObjectKind::Variable)
        return;
    const platform::hart::DDVariable& variable = entry.MakeVariable();
    if (!variable.ToBeWritten() || !written.insert(variable.Definition().Name()).second)
        return;
    for (const DDObjectRef& reference : variable.Dependencies())
        if (const auto referenced = database->ReadObject(reference))
            writeEdited(set, *referenced, written);
    kernelOf(set)->WriteVariable(variable.Definition(), variable.Value());
}

// Writes the variable `reference` as the database holds it now, and shows it through the bridge.
void writeAndShow(platform::hart::IDDComponents& set, IDDWorkerDB& database,
                  const DDObjectRef& reference) {
    if (const auto entry = database.ReadObject(reference))
        WriteEditedVariable(set, *entry);
    if (const auto fresh = database.ReadObject(reference))
        if (const auto bridge = set.DDGUI())
            bridge->ShowObject(*fresh);
}

// The number of the edit item a write-as-one member belongs to, from the "^WAO" part of its key.
std::int32_t groupNumber(std::string_view groupKey) {
    std::int32_t number = 0;
    for (const char c : groupKey.substr(kGroupMark.size())) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
    }
    return number;
}

void enableItems(DisplayContainer& page, const std::string* groupKey) {
    for (DisplayItem* item : page.Items().items())
        item->SetEnabled(!groupKey || item->Name().find(*groupKey) != std::string::npos);
    if (page.Buttons().Count() > 0)
        page.Buttons().Item(1).SetEnabled(groupKey == nullptr);
}

} // namespace

void ExecuteItemAction(platform::hart::IDDComponents& set, lib::IGuiCtrl* view,
                       TSYDisplayStack& stack, std::int32_t page, std::int32_t item) {
    DisplayContainer& container = stack.Page(page);
    std::optional<WorkerDBEntry> entry = EntryTag::copyOf(container.Items().Item(item).Tag());
    const DDObjectKind kind =
        entry ? entry->ObjectDefinition().Kind() : platform::hart::DDObjectKind::Unset;
    if (kind != DDObjectKind::Menu && kind != DDObjectKind::EditDisplay &&
        kind != DDObjectKind::Method)
        throw ComError(E_NOTIMPL, "", "");
    const auto kernel = kernelOf(set);
    switch (PageObject::kindOf(container)) {
    case DDObjectKind::EditDisplay:
        executeEditDisplay(*kernel, container, *entry, /*entered=*/true);
        return;
    case DDObjectKind::Menu: {
        const platform::hart::DDMenu menu = PageObject::menuOf(container);
        ExecuteMenuWithProgress(kernel, menu, *entry, /*entered=*/true, online(view));
        // A method may have changed what the page shows.
        if (kind == DDObjectKind::Method)
            StartMenuWithProgress(kernel, menu.Definition(), online(view));
        return;
    }
    default:
        return;
    }
}

bool StartItemEdit(platform::hart::IDDComponents& set, QPointer<DisplayItemPart>& current,
                   TSYDisplayStack& stack, std::int32_t page, std::int32_t item,
                   lib::IGuiCtrl* view, bool write) {
    EndItemEdit(set, current, stack, view, write);
    DisplayContainer& container = stack.Page(page);
    const QPointer<DisplayItemPart> part =
        dynamic_cast<DisplayItemPart*>(&container.Items().Item(item));
    std::optional<WorkerDBEntry> entry = EntryTag::copyOf(container.Items().Item(item).Tag());
    if (!part || !entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
        return true;
    if (!entry->MakeVariable().Valid()) {
        FocusFirstValidItem(container);
        return true;
    }
    current = part;
    if (part->ParamState() & DisplayItemPart::kReadOnly)
        return true;
    const auto kernel = kernelOf(set);
    switch (PageObject::kindOf(container)) {
    case DDObjectKind::EditDisplay:
        if (part->Name().find(kEditItemMark) != std::string::npos)
            executeEditDisplay(*kernel, container, *entry, /*entered=*/true);
        ExecuteWriteAsOneItem(set, container, *part, /*entered=*/true);
        break;
    case DDObjectKind::Menu:
        ExecuteMenuWithProgress(kernel, PageObject::menuOf(container), *entry, /*entered=*/true,
                                online(view));
        break;
    default:
        break;
    }
    if (editDeclined(*kernel, entry->ObjectDefinition())) {
        // The user declined the edit before it began: none runs, and the item shows what the
        // data set holds, not what may have been typed into it meanwhile.
        current = nullptr;
        if (const auto stored = databaseOf(set)->ReadObject(entry->ObjectDefinition());
            stored && part)
            UpdateControl(*part, *stored, view, /*force=*/true);
        return false;
    }
    if (current)
        current->SetSelection(0, -1);
    return true;
}

void EndItemEdit(platform::hart::IDDComponents& set, QPointer<DisplayItemPart>& current,
                 TSYDisplayStack& /*stack*/, lib::IGuiCtrl* view, bool write) {
    const QPointer<DisplayItemPart> item = std::exchange(current, nullptr);
    if (!item)
        return;
    // The kernel asks the view for the edited value while this item's edit ends; whatever
    // happens, the item is no longer ending afterwards.
    SetEndingEditItem(item.data());
    const platform::com::ScopeExit ended([] { SetEndingEditItem(nullptr); });
    if (item->ParamState() & DisplayItemPart::kReadOnly)
        return;
    DisplayContainer& page = item->Parent();
    std::optional<WorkerDBEntry> entry = EntryTag::copyOf(item->Tag());
    if (!entry)
        return;
    const auto kernel = kernelOf(set);
    const DDObjectKind pageKind = PageObject::kindOf(page);
    if (pageKind == DDObjectKind::EditDisplay) {
        if (item->Name().find(kEditItemMark) != std::string::npos)
            executeEditDisplay(*kernel, page, *entry, /*entered=*/false);
        ExecuteWriteAsOneItem(set, page, *item, /*entered=*/false);
        return;
    }
    if (pageKind != DDObjectKind::Menu)
        return;
    const platform::hart::DDMenu menu = PageObject::menuOf(page);
    ExecuteMenuWithProgress(kernel, menu, *entry, /*entered=*/false, online(view));
    if (write) {
        // The leaving step stored the value; what is written is what the database holds now,
        // even where the item was not shown the stored entry meanwhile.
        const DDObjectRef definition = entry->ObjectDefinition();
        const std::optional<WorkerDBEntry> stored = databaseOf(set)->ReadObject(definition);
        WriteEditedVariable(set, stored ? *stored : *entry);
    }
    // The page's values are read anew.
    StartMenuWithProgress(kernel, menu.Definition(), online(view));
}

void WriteEditedVariable(platform::hart::IDDComponents& set, const WorkerDBEntry& entry) {
    std::set<std::string> written;
    writeEdited(set, entry, written);
}

void ClosePage(platform::hart::IDDComponents& set, TSYDisplayStack& stack,
               QPointer<DisplayItemPart>& current, std::int32_t page, bool& cancel,
               lib::IGuiCtrl* view) {
    // As on leaving an item, only what the user changed in the edit is written.
    EndItemEdit(set, current, stack, view,
                view && view->SynchronousMode() && current && current->ValueChanged());
    if (page <= 1 || page > stack.PageCount())
        return;
    const DisplayContainer& closed = stack.Page(page);
    const DisplayContainer& lower = stack.Page(page - 1);
    const auto closedObject = PageObject::of(closed);
    if (!closedObject)
        return;
    WorkerDBEntry closedEntry = closedObject->Entry();
    const auto kernel = kernelOf(set);
    switch (PageObject::kindOf(lower)) {
    case DDObjectKind::EditDisplay:
        executeEditDisplay(*kernel, lower, closedEntry, /*entered=*/false);
        return;
    case DDObjectKind::Menu:
        if (closedObject->Definition().Kind() == DDObjectKind::EditDisplay)
            ProcessPageExtraData(set, stack, page);
        if (!cancel)
            ExecuteMenuWithProgress(kernel, PageObject::menuOf(lower), closedEntry,
                                    /*entered=*/false, online(view));
        return;
    default:
        return;
    }
}

void ProcessPageExtraData(platform::hart::IDDComponents& set, TSYDisplayStack& stack,
                          std::int32_t page) {
    const DDEditDisplay display = PageObject::editDisplayOf(stack.Page(page));
    const auto database = databaseOf(set);
    for (const auto& item : display.EditItems()) {
        if (!item.Entry() || !item.Entry()->HasObject())
            continue;
        if (item.Entry()->ObjectDefinition().Kind() != DDObjectKind::WriteAsOne) {
            database->WriteObject(*item.Entry());
            continue;
        }
        platform::hart::DDWriteAsOne group = item.Entry()->MakeWriteAsOne();
        for (auto& member : group.Items())
            if (member.Variable()) {
                member.Variable()->SetChecked(true);
                store(*database, *member.Variable());
            }
        group.SetChecked(true);
        group.SetOpen(false);
        store(*database, group);
    }
    for (const auto& item : display.EditItems()) {
        if (!item.Entry() || !item.Entry()->HasObject())
            continue;
        if (item.Entry()->ObjectDefinition().Kind() != DDObjectKind::WriteAsOne) {
            writeAndShow(set, *database, item.Reference());
            continue;
        }
        for (const auto& member : item.Entry()->MakeWriteAsOne().Items())
            writeAndShow(set, *database, member.Reference());
    }
}

void ExecuteWriteAsOneItem(platform::hart::IDDComponents& set, DisplayContainer& page,
                           DisplayItemPart& item, bool entered) {
    // A copy: the kernel calls below may give the page another edit display.
    const DDEditDisplay display = PageObject::editDisplayOf(page);
    const auto database = databaseOf(set);
    const auto kernel = kernelOf(set);
    const std::string name = item.Name();
    const std::size_t mark = name.find(kGroupMark);
    if (mark == std::string::npos) {
        // An ordinary item: a group still open is left.
        for (const auto& editItem : display.EditItems()) {
            if (!editItem.Entry() || !editItem.Entry()->HasObject() ||
                editItem.Entry()->ObjectDefinition().Kind() != DDObjectKind::WriteAsOne)
                continue;
            const auto group = database->ReadObject(editItem.Entry()->ObjectDefinition());
            if (group && group->MakeWriteAsOne().Open())
                executeEditDisplay(*kernel, page, *group, /*entered=*/false);
        }
        return;
    }
    const std::string groupKey = name.substr(mark);
    const auto& editItem = display.EditItems().Item(groupNumber(groupKey));
    if (!editItem.Entry() || !editItem.Entry()->HasObject())
        throw ComError(E_UNEXPECTED, "ToolsModule",
                       "edit item " + groupKey + " of " + display.Definition().Name() +
                           " holds no write-as-one group");
    const std::optional<WorkerDBEntry> stored =
        database->ReadObject(editItem.Entry()->ObjectDefinition());
    if (!stored)
        throw ComError(E_UNEXPECTED, "ToolsModule",
                       "the worker database holds no " +
                           editItem.Entry()->ObjectDefinition().Name());
    platform::hart::DDWriteAsOne group = stored->MakeWriteAsOne();
    const bool opens = entered && !group.Open();
    if (opens) {
        // Entering a group's item stores the group as it is given: given open, it opens.
        WorkerDBEntry opened = *stored;
        opened.MakeWriteAsOne().SetOpen(true);
        executeEditDisplay(*kernel, page, opened, /*entered=*/true);
    }
    const std::optional<WorkerDBEntry> tag = EntryTag::copyOf(item.Tag());
    if (!tag)
        return;
    platform::hart::DDVariable variable = tag->MakeVariable();
    kernel->ExecuteWriteAsOne(group, variable, entered);
    if (opens && editDeclined(*kernel, tag->ObjectDefinition())) {
        // The edit that would have opened the group was declined: the group stays as it was.
        database->WriteObject(*stored);
        enableItems(page, nullptr);
        return;
    }
    enableItems(page, !group.Open() || group.AllChecked() ? nullptr : &groupKey);
}

} // namespace ctrl::ToolsModule
