// The kernel members that carry menus, edit displays and write-as-one relations between the
// worker database and a user interface.
#include "Lib/kernel/CHARTKernel.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "Lib/kernel/KernelTraceScope.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <utility>

namespace lib {

using platform::hart::DDEditDisplay;
using platform::hart::DDMenu;
using platform::hart::DDMenuItem;
using platform::hart::DDObject;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::DDWriteAsOne;
using platform::hart::WorkerDBEntry;

namespace {

constexpr const char* kSource = "CHARTKernel";
// This code and the five after it go to the interface through ObjectError, together with the entry
// of the object at fault. They are reported rather than thrown, so the calling method returns
// normally afterwards.
constexpr std::int32_t kUnknownMenuItem = 7;
constexpr std::int32_t kDisplayItemNotVariable = 8;
constexpr std::int32_t kBadEditItem = 9;
constexpr std::int32_t kNotAnEditItem = 10;
constexpr std::int32_t kNotAllChecked = 11;
constexpr std::int32_t kVariableNotEditable = 13;

const char* boolText(bool value) {
    return value ? "True" : "False";
}

/// The runtime's `<>` on two values: Null on either side never differs, two Empty values are
/// equal, and values the runtime cannot compare count as different, so that a change is never
/// lost from the audit trail.
bool valuesDiffer(const Variant& a, const Variant& b) {
    std::optional<int> order;
    // Three outcomes are kept apart: a failed comparison counts as a difference, a comparison
    // without an order (Null on a side) counts as none, and otherwise a nonzero order decides. For
    // example, 5 against 7 gives a nonzero order and returns true, while 5 against Null returns
    // false.
    if (!ignoreErrors([&] { order = platform::com::compareVariants(a, b); }))
        return true;
    return order && *order != 0;
}

// Returns a pointer to the first item whose reference matches, or null. The pointer refers into
// the collection itself, so it must not be used once the menu, display or relation holding the
// items has been replaced. The cast on the last line gives the null result the same pointer type,
// const or not, as the matches, which the deduced return type requires.
template <class Items> auto findItem(Items& items, const DDObjectRef& definition) {
    for (auto& item : items)
        if (item.Reference().Compare(definition))
            return &item;
    return static_cast<decltype(&*items.begin())>(nullptr);
}

/// A new invoke id for an audit-trail transaction: a GUID text without braces.
std::string newInvokeId() {
    return CreateGuidText(Variant(false));
}

} // namespace

// ---- helpers ---------------------------------------------------------------------------------

std::int32_t CHARTKernel::auditTrailMode() const {
    // Without an audit trail the mode is 0, which callers treat as auditing switched off. A
    // nonzero mode therefore implies that m_AuditTrail is set, and the audit code below relies on
    // that when it dereferences it.
    return m_AuditTrail ? m_AuditTrail->auditTrailMode() : 0;
}

// Joins the stored entry of an object with the caller's copy of it: the entry comes from the
// worker database, then the passed object replaces the one inside. Changes the caller made to its
// copy thus survive. An object the database does not hold gets the entry it builds for itself.
WorkerDBEntry CHARTKernel::databaseEntry(const DDObject& object) {
    auto entry = workerDB("CHARTKernel.DatabaseEntry")->ReadObject(object.Definition());
    if (!entry)
        return object.Entry();
    entry->SetObject(object);
    return std::move(*entry);
}

// Looks the variable up first and reads it only when it is valid. An invalid variable comes back
// as looked up, without a read, and the result is empty if either the lookup or the read finds
// nothing.
std::optional<DDVariable> CHARTKernel::readValidVariable(const DDObjectRef& Def) {
    auto variable = GetVariable(Def);
    if (variable && variable->Valid())
        variable = ReadVariable(Def);
    return variable;
}

// Both labels are reduced to the interface's current language before they are joined by a
// backslash, so a menu labelled Setup with an item labelled Range gives Setup\Range.
std::string CHARTKernel::menuPath(const DDMenu& Menu, const std::string& label) const {
    const Variant language(gui("CHARTKernel.MenuPath")->LanguageID());
    return CompatLanguageText(Menu.Label(), language) + "\\" + CompatLanguageText(label, language);
}

// Common gate for starting an edit of a variable or edit display. It records the item as current,
// lets prepare refresh the data, then runs the pre-edit actions; the order matters because the
// actions should see the refreshed object. It returns false only when those actions abort. A null
// preEdit means there are no actions to run, yet the item still becomes the current one.
template <class Prepare>
bool CHARTKernel::enterEditItem(const std::string& name, const DDObjectCollection* preEdit,
                                const WorkerDBEntry& Obj, Prepare&& prepare) {
    // Entering the item entered last is a repeated focus, not a new edit.
    if (name == m_CurrentEditItemName)
        return true;
    m_CurrentEditItemName = name;
    // Entering a different item, or retrying a declined one, forgets the earlier refusal. Only one
    // refusal is held at a time.
    m_DeclinedEdit.reset();
    prepare();
    if (!preEdit)
        return true;
    if (auto aborted = runActions(*preEdit, Obj)) {
        // The user cancelled a question before the edit (or the DD refused it): the edit does
        // not begin, and the next try asks again.
        m_CurrentEditItemName.clear();
        // The refusal is kept under the item's name so that the later leave call can recognise it.
        // If A is declined, the current name is empty and the declined name is A: leaving A
        // commits nothing, and entering A again passes the check at the top and runs the actions
        // once more.
        m_DeclinedEdit.emplace(name, std::move(*aborted));
        return false;
    }
    return true;
}

bool CHARTKernel::editDeclined(const std::string& name) const {
    return m_DeclinedEdit && m_DeclinedEdit->first == name;
}

// Hands out a copy of the stored abort and leaves the refusal in place, so asking twice gives the
// same answer until another edit is entered.
std::optional<MethodAbort> CHARTKernel::DeclinedEdit(const DDObjectRef& Item) {
    if (!editDeclined(Item.Name()))
        return std::nullopt;
    return m_DeclinedEdit->second;
}

// ---- menus -----------------------------------------------------------------------------------

std::optional<DDMenu> CHARTKernel::resolveMenuItems(bool readFromDevice,
                                                    const DDObjectRef& Definition) {
    auto menu = GetMenu(Definition);
    if (!menu)
        return menu;
    // Binds to each item the database entry of the object it refers to. An item whose object
    // cannot be found keeps the entry it had, and one missing object does not stop the rest of the
    // menu. Only variables depend on readFromDevice, which chooses between a lookup followed by a
    // read and a lookup alone.
    for (auto& item : menu->Items()) {
        const DDObjectRef reference = item.Reference();
        switch (reference.Kind()) {
        case DDObjectKind::Variable:
            if (const auto variable =
                    readFromDevice ? readValidVariable(reference) : GetVariable(reference))
                item.SetEntry(databaseEntry(*variable));
            break;
        case DDObjectKind::Menu:
            if (const auto sub = GetMenu(reference))
                item.SetEntry(databaseEntry(*sub));
            break;
        case DDObjectKind::EditDisplay:
            if (const auto display = GetEditDisplay(reference))
                item.SetEntry(databaseEntry(*display));
            break;
        case DDObjectKind::Method:
            if (const auto method = GetMethod(reference))
                item.SetEntry(databaseEntry(*method));
            break;
        default:
            break;
        }
    }
    return menu;
}

// Shared body of the synchronous and asynchronous starts. The items are bound before the menu is
// shown, so the interface receives a menu whose entries are already filled in. An unknown
// definition shows nothing and returns an empty result.
std::optional<DDMenu> CHARTKernel::startMenu(const char* traceName, bool readFromDevice,
                                             const DDObjectRef& Def) {
    auto scope = openScope(traceName);
    scope.Line("> Def: ", Def);
    scope.Break();
    auto menu = resolveMenuItems(readFromDevice, Def);
    if (menu) {
        gui(traceName)->ShowObject(databaseEntry(*menu));
        scope.Result(*menu);
    } else {
        scope.ResultNothing();
    }
    scope.Exit(1);
    return menu;
}

std::optional<DDMenu> CHARTKernel::StartMenu(const DDObjectRef& Def) {
    return startMenu("IDDKernel_StartMenu", true, Def);
}

std::optional<DDMenu> CHARTKernel::AsyncStartMenu(const DDObjectRef& Def) {
    return startMenu("IDDKernel2_AsyncStartMenu", false, Def);
}

void CHARTKernel::enterSubMenu(const DDObjectRef& reference, bool readOnly, bool readFromDevice) {
    const auto db = workerDB("IDDKernel.ExecuteMenu");
    auto entry = db->ReadObject(reference);
    if (!entry)
        throw ComError(E_INVALIDARG, kSource,
                       "IDDKernel.ExecuteMenu: the worker database holds no menu named '" +
                           reference.Name() + "'");
    // The start methods take just the reference, so the read-only flag of the item has to reach
    // the submenu through the worker database. It must be written before the submenu is started.
    entry->MakeMenu().SetReadOnly(readOnly);
    db->WriteObject(*entry);
    if (readFromDevice)
        StartMenu(reference);
    else
        AsyncStartMenu(reference);
}

void CHARTKernel::enterMenuVariable(const DDObjectRef& reference, bool readOnly,
                                    WorkerDBEntry& Obj) {
    // This is a reference into Obj, so the read in the lambda below updates the caller's entry in
    // place, and the pre-edit actions then receive that same entry.
    DDVariable& variable = Obj.MakeVariable();
    const std::string name = variable.Definition().Name();
    // A read-only item is shown, not edited: it has no pre-edit actions to run.
    enterEditItem(name, readOnly ? nullptr : &variable.PreEditActions(), Obj, [&] {
        if (const auto read = ReadVariable(reference))
            variable.TakeOver(*read);
    });
}

// Commits the value the user left in a view. The sequence is to fetch the value, compare it for
// the audit trail, write it to the database, re-read the entry to learn whether it was accepted,
// and then run the post-edit actions and relations. Obj is replaced on the way, which is why the
// definition is copied out first.
void CHARTKernel::commitMenuVariable(const DDMenu& Menu, WorkerDBEntry& Obj) {
    const DDObjectRef definition = Obj.ObjectDefinition();
    // The user declined this edit before it began: whatever a view holds is nobody's entry.
    if (editDeclined(definition.Name()))
        return;
    const auto db = workerDB("IDDKernel.ExecuteMenu");
    const auto bridge = gui("IDDKernel.ExecuteMenu");
    const Variant value = bridge->GetObjectValue(Obj);
    const std::int32_t mode = auditTrailMode();

    // A separate copy keeps the variable as it was edited, because Obj is overwritten by the
    // re-read below while the audit document still needs this one.
    DDVariable edited = Obj.MakeVariable();
    Variant newValue;
    Variant oldValue;
    // With auditing off both values stay at their default and compare as equal, so changed is
    // false and no audit step runs. The old value has to be taken here, before SetValue overwrites
    // it.
    if (mode != 0) {
        newValue = value;
        oldValue = edited.Value();
    }
    // No view holds a value and nothing waits to be written: the user changed nothing.
    if (!edited.ToBeWritten() && value.isNull())
        return;
    // When no view supplied a value but one was already waiting to be written, the Null new value
    // never counts as a change. The pending value is then still written below, without an audit
    // entry.
    const bool changed = valuesDiffer(newValue, oldValue);
    if (mode != 0 && changed)
        m_AuditEventVariable = definition;

    // The old error is cleared before the write, so that the error code read back afterwards
    // belongs to this value and not to an earlier attempt.
    db->SetVariableError(definition, 0, "");
    if (!value.isNull())
        edited.SetValue(value);
    db->WriteValue(definition, edited.Value());
    auto fresh = db->ReadObject(definition);
    if (!fresh)
        throw ComError(E_INVALIDARG, kSource,
                       "IDDKernel.ExecuteMenu: the worker database holds no variable named '" +
                           definition.Name() + "'");
    Obj = std::move(*fresh);
    const std::int32_t errorCode = Obj.MakeVariable().ErrorCode();

    // A value the database rejected is not a change anybody made.
    if (changed && errorCode == 0)
        auditVariableChange(Menu, edited, newValue, oldValue);

    ExecuteActions(Obj.MakeVariable().PostEditActions(), Obj);
    ExecuteRelations(definition);

    // The post-edit actions and relations above may leave further variables waiting to be written,
    // so this pass comes after them. Each entry is read afresh inside the loop, since one write
    // can alter the state of a variable that comes later.
    if (m_WriteAllVariablesAfterEdit) {
        for (const auto& pending : VariableDefinitions()) {
            const auto entry = db->ReadObject(pending);
            if (entry && entry->MakeVariable().ToBeWritten())
                WriteVariable(pending, entry->MakeVariable().Value());
        }
    }

    // The rejected value is taken out of the pending writes, and the variable is read again
    // through the kernel of the component set. The result is shown in place of the user's entry.
    // If there is no kernel or the read yields nothing, the entry re-read from the database is
    // shown instead.
    if (errorCode != 0) {
        db->SetVariableAvailable(definition, false);
        db->SetVariableToBeWritten(definition, false);
        const auto set = components("IDDKernel.ExecuteMenu");
        if (const auto kernel = set->DDKernel())
            if (const auto read = kernel->ReadVariable(definition))
                Obj = databaseEntry(*read);
        bridge->ShowObject(Obj);
    }

    const auto set = components("IDDKernel.ExecuteMenu");
    modFDTDataModel::SetDataSetState(set, modFDTDataModel::dsValidModified);
    modFDTDataModel::SetStorageState(set, modFDTDataModel::ssTransient);
}

// Builds the audit document for an accepted change. Mode 1 acts only on the online data set and
// mode 2 only on the offline one; any other pairing, such as mode 1 with the offline set, produces
// no document.
void CHARTKernel::auditVariableChange(const DDMenu& Menu, const DDVariable& edited,
                                      const Variant& newValue, const Variant& oldValue) {
    const std::int32_t mode = auditTrailMode();
    if (mode == 1 && m_DataSetRole == kOnlineDataSet) {
        // Sent by the device write of this variable, which alone knows whether it happened.
        m_AuditEventDocument = m_AuditTrail->GetAuditTrailDeviceVariableEventDocument(
            edited, menuPath(Menu, edited.Label()), newValue, oldValue);
    } else if (mode == 2 && m_DataSetRole == kOfflineDataSet) {
        m_AuditEventDocument = m_AuditTrail->GetAuditTrailInstanceVariableEventDocument(
            edited, menuPath(Menu, edited.Label()), newValue, oldValue);
        // The event is sent right here, so no variable may remain marked as having one outstanding
        // for a device write.
        m_AuditEventVariable.reset();
        const std::string id = newInvokeId();
        if (m_AuditTrail->OnStartTransaction(id)) {
            const auto audit = m_AuditTrail;
            // The event and the end of the transaction are guarded separately: an event that fails
            // must not keep the transaction from being closed, and neither failure may undo an
            // edit that is already in the database.
            ignoreErrors([&] { audit->OnAuditTrailEvent(m_AuditEventDocument); });
            ignoreErrors([&] { audit->OnEndTransaction(id); });
        }
    }
}

// Runs a method item with the menu's entry as its context. When auditing is on, the run is
// bracketed by a started and a finished event inside one transaction. The method also runs if the
// audit trail refuses the transaction, but then no events are sent.
void CHARTKernel::runMenuMethod(const DDMenu& Menu, const DDObjectRef& reference) {
    WorkerDBEntry context = databaseEntry(Menu);
    bool inAbort = false;
    if (auditTrailMode() == 0) {
        ExecuteMethod(reference, context, inAbort);
        return;
    }
    const auto audit = m_AuditTrail;
    const std::string id = newInvokeId();
    const auto method = GetMethod(reference);
    const bool started = audit->OnStartTransaction(id);
    // The path is built before the method runs and is used for both events, so they carry the same
    // text. A method that cannot be found contributes an empty label.
    const std::string path = menuPath(Menu, method ? method->Label() : std::string());
    if (started)
        audit->OnAuditTrailEvent(
            audit->GetAuditTrailFunctionEventDocument("Method: " + path + " started"));
    ExecuteMethod(reference, context, inAbort);
    if (started) {
        audit->OnAuditTrailEvent(
            audit->GetAuditTrailFunctionEventDocument("Method: " + path + " finished (success)"));
        audit->OnEndTransaction(id);
    }
}

// Dispatches entering or leaving a menu item by the kind of object. Obj is both input and output:
// entering fills it with what was read, and a commit replaces it with the stored state. Methods
// ignore IsEntered, and leaving a read-only variable does nothing.
void CHARTKernel::ExecuteMenu(const DDMenu& Menu, WorkerDBEntry& Obj, bool IsEntered) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteMenu");
    scope.Line("> Menu: ", Menu);
    scope.Line("> Obj: ", Obj);
    scope.Line(std::string("> IsEntered: ") + boolText(IsEntered));
    scope.Break();
    // A variable marked by an earlier call must not be taken for the subject of this one. After a
    // change in mode 1, the mark set during this call stays until something clears it.
    m_AuditEventVariable.reset();

    const DDMenuItem* item = findItem(Menu.Items(), Obj.ObjectDefinition());
    if (!item) {
        gui("IDDKernel.ExecuteMenu")->ObjectError(Obj, kUnknownMenuItem);
        scope.Exit(1);
        return;
    }
    // The item is copied out: the steps below replace Obj, which a caller may have taken from
    // the menu itself.
    const DDObjectRef reference = item->Reference();
    const bool readOnly = item->IsReadOnly();

    switch (Obj.ObjectDefinition().Kind()) {
    case DDObjectKind::Variable:
        if (IsEntered)
            enterMenuVariable(reference, readOnly, Obj);
        else if (!readOnly)
            commitMenuVariable(Menu, Obj);
        break;
    case DDObjectKind::Menu:
        if (IsEntered)
            enterSubMenu(reference, readOnly, true);
        else
            gui("IDDKernel.ExecuteMenu")->HideObject(Obj);
        break;
    case DDObjectKind::EditDisplay:
        if (IsEntered) {
            // The started display is copied into the caller's entry even when the user declined
            // it, because StartEditDisplay returns the display in that case too.
            if (const auto display = StartEditDisplay(reference))
                Obj.MakeEditDisplay().TakeOver(*display);
        } else {
            // An edit display whose edit the user declined was never opened: nothing to return
            // from, and no question after it.
            if (!editDeclined(Obj.ObjectDefinition().Name()))
                ExecuteActions(Obj.MakeEditDisplay().PostEditActions(), Obj);
            gui("IDDKernel.ExecuteMenu")->HideObject(Obj);
        }
        break;
    case DDObjectKind::Method:
        runMenuMethod(Menu, reference);
        break;
    default:
        break;
    }
    scope.Exit(2);
}

void CHARTKernel::AsyncExecuteMenu(const DDMenu& Menu, WorkerDBEntry& Obj, bool IsEntered) {
    auto scope = openScope("IDDKernel2_AsyncExecuteMenu");
    scope.Line("> Menu: ", Menu);
    scope.Line("> Obj: ", Obj);
    scope.Line(std::string("> IsEntered: ") + boolText(IsEntered));
    scope.Break();

    // Entering a submenu is the one step done differently here, by starting it without reading its
    // variables. Everything else, including leaving a menu, goes through ExecuteMenu and may read
    // or write as usual.
    if (Obj.ObjectDefinition().Kind() == DDObjectKind::Menu && IsEntered) {
        const DDMenuItem* item = findItem(Menu.Items(), Obj.ObjectDefinition());
        if (!item) {
            gui("IDDKernel2.AsyncExecuteMenu")->ObjectError(Obj, kUnknownMenuItem);
            scope.Exit(1);
            return;
        }
        enterSubMenu(DDObjectRef(item->Reference()), item->IsReadOnly(), false);
    } else {
        ExecuteMenu(Menu, Obj, IsEntered);
    }
    scope.Exit(2);
}

// ---- edit displays ---------------------------------------------------------------------------

std::optional<DDEditDisplay> CHARTKernel::StartEditDisplay(const DDObjectRef& Def) {
    auto scope = openScope("IDDKernel_StartEditDisplay");
    scope.Line("> Def: ", Def);
    scope.Break();

    auto display = GetEditDisplay(Def);
    if (!display) {
        scope.ResultNothing();
        scope.Exit(3);
        return display;
    }
    const auto bridge = gui("IDDKernel.StartEditDisplay");
    // A faulty item has no entry bound yet; the error is reported on its object's stored entry
    // so that the user sees which item is wrong.
    const auto reportItem = [&](const platform::hart::DDEditDisplayItem& item, std::int32_t code) {
        std::optional<WorkerDBEntry> entry = item.Entry();
        if (!entry)
            entry = workerDB("IDDKernel.StartEditDisplay")->ReadObject(item.Reference());
        bridge->ObjectError(entry ? *entry : WorkerDBEntry(), code);
    };

    for (auto& item : display->DisplayItems()) {
        if (item.Reference().Kind() != DDObjectKind::Variable) {
            reportItem(item, kDisplayItemNotVariable);
            scope.Return(*display, 1);
            return display;
        }
        if (const auto variable = readValidVariable(item.Reference()))
            item.SetEntry(databaseEntry(*variable));
    }
    for (auto& item : display->EditItems()) {
        const DDObjectKind kind = item.Reference().Kind();
        if (kind == DDObjectKind::Variable) {
            if (const auto variable = readValidVariable(item.Reference()))
                item.SetEntry(databaseEntry(*variable));
        } else if (kind == DDObjectKind::WriteAsOne) {
            // Starting the relation also clears the check marks of its valid variables and shows
            // it, so opening the edit display begins a new round of checking.
            if (const auto relation = StartWriteAsOne(item.Reference()))
                item.SetEntry(databaseEntry(*relation));
        } else {
            reportItem(item, kBadEditItem);
            scope.Return(*display, 2);
            return display;
        }
    }
    const WorkerDBEntry entry = databaseEntry(*display);
    // Declined before it opened, the edit display is not shown.
    if (!enterEditItem(display->Definition().Name(), &display->PreEditActions(), entry, [] {})) {
        scope.Return(*display, 3);
        return display;
    }
    bridge->ShowObject(entry);
    scope.Return(*display, 3);
    return display;
}

void CHARTKernel::ExecuteEditDisplay(DDEditDisplay& EditDisplay, const WorkerDBEntry& Object,
                                     bool IsEntered) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteEditDisplay");
    scope.Line("> EdDis: ", EditDisplay);
    scope.Line("> Obj: ", Object);
    scope.Line(std::string("> IsEntered: ") + boolText(IsEntered));
    scope.Break();

    // A caller may pass the entry bound to an item of the display itself, which the fresh
    // display below replaces: the entry is copied first.
    const WorkerDBEntry Obj = Object;
    const DDObjectRef displayDef = EditDisplay.Definition();
    // The caller's display is refreshed from its definition, but kept as it is when the lookup
    // finds nothing. The item search below must follow this, as its pointer refers into the new
    // display.
    if (auto fresh = GetEditDisplay(displayDef))
        EditDisplay = std::move(*fresh);
    const auto bridge = gui("IDDKernel.ExecuteEditDisplay");
    const auto* item = findItem(EditDisplay.EditItems(), Obj.ObjectDefinition());
    if (!item) {
        bridge->ObjectError(Obj, kNotAnEditItem);
        scope.Exit(1);
        return;
    }
    const DDObjectRef reference = item->Reference();
    const auto db = workerDB("IDDKernel.ExecuteEditDisplay");

    WorkerDBEntry context = Obj;
    if (context.ObjectDefinition().Kind() != DDObjectKind::Variable) {
        DDWriteAsOne& relation = context.MakeWriteAsOne();
        // Leaving closes the relation only if every variable was checked. Otherwise the interface
        // gets an error and the open flag stays as it was. The entry is stored in either case, and
        // entering stores it unchanged.
        if (!IsEntered) {
            if (relation.AllChecked())
                relation.SetOpen(false);
            else
                bridge->ObjectError(Obj, kNotAllChecked);
        }
        db->WriteObject(context);
    } else {
        DDVariable& variable = context.MakeVariable();
        const DDObjectRef definition = variable.Definition();
        if (IsEntered) {
            enterEditItem(definition.Name(), &variable.PreEditActions(), context, [&] {
                if (const auto read = ReadVariable(reference))
                    variable.TakeOver(*read);
            });
        } else if (!editDeclined(definition.Name())) {
            // A Null means no view holds a value, so nothing is written and neither the post-edit
            // actions nor the relations run.
            const Variant value = bridge->GetObjectValue(Obj);
            if (!value.isNull()) {
                variable.SetValue(value);
                db->WriteValue(definition, value);
                ExecuteActions(variable.PostEditActions(), context);
                ExecuteRelations(definition);
            }
        }
    }
    scope.Exit(2);
}

// ---- write-as-one relations ------------------------------------------------------------------

std::optional<DDWriteAsOne> CHARTKernel::StartWriteAsOne(const DDObjectRef& Def) {
    auto scope = openScope("IDDKernel_StartWriteAsOne");
    scope.Line("> Def: ", Def);
    scope.Break();

    auto relation = GetWriteAsOne(Def);
    if (!relation) {
        scope.ResultNothing();
        scope.Exit(1);
        return relation;
    }
    const auto db = workerDB("IDDKernel.StartWriteAsOne");
    relation->SetOpen(true);
    relation->SetAllChecked(false);
    for (auto& item : relation->Items()) {
        auto variable = GetVariable(item.Reference());
        if (variable && variable->Valid()) {
            // The mark is cleared in the database ahead of the read. A variable that is not valid
            // is neither unmarked nor read, but is still bound to its item as looked up.
            db->SetVariableIsChecked(item.Reference(), false);
            variable = ReadVariable(item.Reference());
        }
        item.SetVariable(std::move(variable));
    }
    gui("IDDKernel.StartWriteAsOne")->ShowObject(databaseEntry(*relation));
    scope.Return(*relation, 1);
    return relation;
}

// Entering a variable marks it as checked; leaving it writes the value the user entered. Both
// paths end by working out afresh whether the whole relation is checked and storing that. A
// variable outside the relation is reported, and the method returns before Var is touched.
void CHARTKernel::ExecuteWriteAsOne(DDWriteAsOne& WriteAsOne, DDVariable& Var, bool IsEntered) {
    noteUnrecordable();
    auto scope = openScope("IDDKernel_ExecuteWriteAsOne");
    scope.Line("> WriteAsOne: ", WriteAsOne);
    scope.Line("> Var: ", Var);
    scope.Line(std::string("> IsEntered: ") + boolText(IsEntered));
    scope.Break();

    // A caller may pass the variable bound to an item of the relation itself, which the fresh
    // relation below replaces: the steps work on a copy, handed back at the end.
    const bool boundInRelation =
        std::any_of(WriteAsOne.Items().begin(), WriteAsOne.Items().end(),
                    [&](const auto& item) { return item.Variable() && &*item.Variable() == &Var; });
    DDVariable Variable = Var;
    const DDObjectRef relationDef = WriteAsOne.Definition();
    if (auto fresh = GetWriteAsOne(relationDef))
        WriteAsOne = std::move(*fresh);
    const auto bridge = gui("IDDKernel.ExecuteWriteAsOne");
    const DDObjectRef definition = Variable.Definition();
    if (!findItem(WriteAsOne.Items(), definition)) {
        bridge->ObjectError(databaseEntry(Variable), kVariableNotEditable);
        scope.Exit(1);
        return;
    }
    const auto db = workerDB("IDDKernel.ExecuteWriteAsOne");
    // Brings the working copy in line with the database and shows it. It follows the changes to
    // the check mark so that the interface displays the stored state; if the entry is missing, the
    // copy is shown as it stands.
    const auto refetch = [&] {
        if (const auto entry = db->ReadObject(definition))
            Variable = entry->MakeVariable();
        bridge->ShowObject(databaseEntry(Variable));
    };

    if (IsEntered) {
        if (const auto current = GetVariable(definition))
            Variable.TakeOver(*current);
        // The mark is remembered before it is set, so that a declined edit can restore it. A
        // variable already checked in this round stays checked after a refusal, and an unchecked
        // one goes back to unchecked.
        const bool wasChecked = Variable.Checked();
        Variable.SetChecked(true);
        db->SetVariableIsChecked(definition, true);
        refetch();
        if (!enterEditItem(definition.Name(), &Variable.PreEditActions(), databaseEntry(Variable),
                           [] {})) {
            // A variable whose edit the user declined was not looked at: it stays as checked as
            // it was.
            db->SetVariableIsChecked(definition, wasChecked);
            refetch();
        }
    } else if (!editDeclined(definition.Name())) {
        const Variant value = bridge->GetObjectValue(databaseEntry(Variable));
        if (!value.isNull()) {
            Variable.SetValue(value);
            Variable.SetChecked(true);
            db->WriteValue(definition, value);
            ExecuteActions(Variable.PostEditActions(), databaseEntry(Variable));
            ExecuteRelations(definition);
            // The mark is stored again after the write, the actions and the relations, and before
            // the re-read, so that the copy handed back carries it.
            db->SetVariableIsChecked(definition, true);
            refetch();
        }
    }

    // Assumes success and looks for a counterexample, so a relation without items counts as fully
    // checked. With marks yes, no, yes the loop stops at the second item: the result is false, and
    // the third item keeps the variable it got from the fresh relation. A variable missing from
    // the database counts as unchecked.
    WriteAsOne.SetAllChecked(true);
    for (auto& item : WriteAsOne.Items()) {
        const auto entry = db->ReadObject(item.Reference());
        item.SetVariable(entry ? std::optional<DDVariable>(entry->MakeVariable()) : std::nullopt);
        if (!item.Variable() || !item.Variable()->Checked()) {
            WriteAsOne.SetAllChecked(false);
            break;
        }
    }
    db->WriteObject(databaseEntry(WriteAsOne));
    // If Var lived inside the relation, its storage was replaced along with the items, so the
    // result goes into the matching new item instead of through the old reference.
    if (!boundInRelation)
        Var = std::move(Variable);
    else if (auto* item = findItem(WriteAsOne.Items(), definition))
        item->SetVariable(std::move(Variable));
    scope.Exit(2);
}

} // namespace lib
