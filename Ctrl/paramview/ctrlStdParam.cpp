/*
 * Shows DD menus, edit displays and other objects as a stack of pages and lets the user edit the
 * variables on them. Objects come in through ShowObject, which builds or updates pages; user input
 * comes from the display stack through StackEvents, which forwards it to the on... handlers. Both
 * paths share the item in edit, the item whose edit did not start, and the name a coming
 * ShowObject must match to open a new page. The component model is fetched on demand from the
 * enclosing container through guard(). A handler has to let go of it before a step that asks for
 * it again, such as ending edits or cutting pages.
 */
#include "Ctrl/paramview/ctrlStdParam.h"

#include "Ctrl/ActiveCtrlHolder.h"
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/display/KeyCodes.h"
#include "Ctrl/display/TSYDisplayStack.h"
#include "Ctrl/display/TSYDisplayStackEvents.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/PageObject.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "Lib/common/interfaces/IGuiManager.h"
#include "Lib/common/modEventDispatcher.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDWriteAsOne.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <QApplication>

#include <utility>

namespace ctrl {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

// Constructing this namespace-scope object does the registration as a side effect, so nothing
// refers to it by name.
const platform::com::ClassRegistration kClass(std::string(ctrlStdParam::ProgID),
                                              platform::com::factoryOf<ctrlStdParam>());

// Being [[noreturn]], it also lets methods with a result, such as LanguageID, consist of this call
// alone.
[[noreturn]] void notImplemented() {
    throw ComError(E_NOTIMPL, "", "");
}

DDObjectRef menuRef(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Menu);
}

// An item without an entry counts as Unset, for which isAction answers false.
DDObjectKind kindOf(const DisplayItem& item) {
    const WorkerDBEntry* entry = EntryTag::peek(item.Tag());
    return entry ? entry->ObjectDefinition().Kind() : DDObjectKind::Unset;
}

// The kinds that Enter opens or runs instead of committing a value.
bool isAction(DDObjectKind kind) {
    return kind == DDObjectKind::Menu || kind == DDObjectKind::EditDisplay ||
           kind == DDObjectKind::Method;
}

} // namespace

/// Passes the display stack's events to the view while the view lives.
class ctrlStdParam::StackEvents final : public TSYDisplayStackEvents {
public:
    // Only a plain reference is kept, so the sink must not be called after the view is gone.
    explicit StackEvents(ctrlStdParam& view) : m_view(view) {}

    void ActionClick(std::int32_t page, std::int32_t item) override {
        m_view.onActionClick(page, item);
    }
    void ActionLayout(std::int32_t page, std::int32_t item) override {
        m_view.onItemLayout(page, item);
    }
    void ButtonClick(std::int32_t page, std::int32_t button) override {
        m_view.onButtonClick(page, button);
    }
    // Page and item arrive by reference but go on by value, so the view never redirects the focus
    // through them.
    void ItemGotFocus(std::int32_t& page, std::int32_t& item) override {
        m_view.onItemGotFocus(page, item);
    }
    void ItemKeyUp(std::int32_t page, std::int32_t& item, std::int32_t key,
                   std::int32_t shift) override {
        m_view.onItemKeyUp(page, item, key, shift);
    }
    // Losing the focus does not end an edit by itself. That happens when another item is entered,
    // an action or button is used, or a page closes.
    void ItemLostFocus(std::int32_t, std::int32_t) override {}
    void ItemMenuClick(std::int32_t page, std::int32_t item, std::int32_t) override {
        m_view.onItemInformation(page, item);
    }
    void KeyDown(std::int32_t page, std::int16_t& key, std::int16_t& shift) override {
        m_view.onKeyDown(page, key, shift);
    }
    void PageActivate(std::int32_t page) override { m_view.onPageActivate(page); }
    void PageClose(std::int32_t page, bool& Cancel) override { m_view.onPageClose(page, Cancel); }
    void ParameterChange(std::int32_t page, std::int32_t item) override {
        m_view.onParameterChange(page, item);
    }
    // A click takes the same path as a change: it starts an edit if none is open, then refreshes
    // the tooltips.
    void ParameterClick(std::int32_t page, std::int32_t item) override {
        m_view.onParameterChange(page, item);
    }
    void ParameterIcon2Click(std::int32_t page, std::int32_t item) override {
        m_view.onItemInformation(page, item);
    }
    void ParameterLayout(std::int32_t page, std::int32_t item) override {
        m_view.onItemLayout(page, item);
    }

private:
    ctrlStdParam& m_view;
};

// StackEvents merely stores the reference it gets, so passing *this from the initialiser list
// calls nothing on the unfinished view. The sink is connected before the host becomes visible, so
// that an event raised by showing it already finds the view.
ctrlStdParam::ctrlStdParam()
    : m_controls(*window(), platform::ui::ScaleMode::Pixels),
      m_events(std::make_shared<StackEvents>(*this)) {
    m_StackHost = &m_controls.Add(TSYDisplayStack::ProgID, "StackObj");
    m_StackObj = std::dynamic_pointer_cast<TSYDisplayStack>(m_StackHost->Object());
    m_StackObj->setSink(m_events);
    m_StackHost->SetVisible(true);
    m_Enabled = window()->isEnabled();
}

ctrlStdParam::~ctrlStdParam() = default;

// ---- IGuiCtrl -----------------------------------------------------------------------------------

void ctrlStdParam::SetStartMenu(const std::string& vNewValue) {
    // The name is checked before anything changes, so an unknown menu leaves the current name and
    // pages as they are. A missing component model or a failed read counts as not found too.
    const DDObjectRef reference = menuRef(vNewValue);
    bool found = false;
    if (auto held = guard())
        ignoreErrors([&] {
            const auto entry = held->DDWorkerDB()->ReadObject(reference);
            found = entry && entry->HasObject() && entry->ObjectDefinition().Compare(reference);
        });
    // The guard is gone here: clearing the stack closes its pages, which ask for it.
    if (!found)
        throw ComError(E_NOTIMPL, "OCX", "DD-Object " + vNewValue + " not found");
    // Setting the same name again keeps the open pages. Otherwise the stack is only emptied here;
    // RefreshAllData is what starts the new menu.
    if (vNewValue != m_StartMenuName || m_StackObj->PageCount() == 0) {
        m_StartMenuName = vNewValue;
        m_StackObj->Cut(0);
    }
}

// With pages open, the title is the caption of the bottom page, whichever page is on top. With
// none, the kernel is asked for the menu's label, and a failure leaves the quoted name: for a
// start menu named main the result is "main", quotes included.
std::string ctrlStdParam::Title() {
    if (m_StackObj->PageCount() > 0)
        return m_StackObj->Page(1).Caption();
    const auto held = guard();
    if (!held)
        return {};
    m_PendingPageName = m_StartMenuName;
    std::string title = "\"" + m_StartMenuName + "\"";
    ignoreErrors([&] {
        if (const auto menu = held->DDKernelExtension()->GetMenu(menuRef(m_StartMenuName)))
            title = ToolsModule::GetLangText(menu->Label(), "");
    });
    return title;
}

void ctrlStdParam::SetTitle(const std::string&) {
    notImplemented();
}

void ctrlStdParam::SetEnabled(bool value) {
    // Disabled inside a synchronous wait, the view would take the focus from the wait's window.
    if (lib::modEventDispatcher::GetDispatchLevel() < 1 || value)
        window()->setEnabled(value);
    // This records the state asked for, which can differ from the window's: at dispatch level 1,
    // SetEnabled(false) leaves the window enabled but stores false here.
    m_Enabled = value;
}

void ctrlStdParam::CollectRefreshData(platform::hart::DDObjectList& DynData) {
    if (!observes())
        return;
    // Pages count from 1, so PageCount() is the index of the top page. observes() has already
    // ruled out an empty stack.
    const DisplayContainer& top = m_StackObj->Page(m_StackObj->PageCount());
    for (const DisplayItem* item : top.Items().items()) {
        const WorkerDBEntry* entry = EntryTag::peek(item->Tag());
        if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
            continue;
        const platform::hart::DDVariable& variable = entry->MakeVariable();
        // Only a valid variable that has no available value yet, is not local and can be read is
        // worth requesting.
        if (variable.Valid() && !variable.Available() &&
            !variable.IsClass(platform::hart::DDVariableClass::Local) &&
            variable.HasHandling(platform::hart::DDHandling::Read))
            DynData.Add(variable.Definition());
    }
}

// The edit is ended while its item still sits on a page; only then are the pages removed.
bool ctrlStdParam::QueryClose() {
    StopCurrentEditing();
    m_StackObj->Cut(0);
    return false;
}

// The stack is emptied first, so without a start menu or a component model the view ends up with
// no pages.
void ctrlStdParam::RefreshAllData() {
    m_StackObj->Cut(0);
    if (m_StartMenuName.empty())
        return;
    const auto held = guard();
    if (!held)
        return;
    // This has to be set before the start, because ShowObject compares the arriving name with it.
    // Without a match, a menu could only update an existing page, and the stack is empty at this
    // point.
    m_PendingPageName = m_StartMenuName;
    // The page comes with the kernel's ShowObject of the menu, inside the start.
    ToolsModule::StartMenuWithProgress(held->DDKernelExtension(), menuRef(m_StartMenuName),
                                       m_IsOnline);
}

// ---- IGuiCtrl2 ----------------------------------------------------------------------------------

void ctrlStdParam::CollectObservedData(platform::hart::DDObjectList& ObsData) {
    if (!observes())
        return;
    // The inner ignoreErrors skips a single failing item and keeps collecting; the outer one
    // covers access to the page itself. Unlike CollectRefreshData, this takes items of every kind
    // that carry an entry.
    ignoreErrors([&] {
        const DisplayContainer& top = m_StackObj->Page(m_StackObj->PageCount());
        for (const DisplayItem* item : top.Items().items())
            ignoreErrors([&] {
                if (const WorkerDBEntry* entry = EntryTag::peek(item->Tag()))
                    ObsData.Add(entry->ObjectDefinition());
            });
    });
}

// ---- IDDDTMGUI ----------------------------------------------------------------------------------

void ctrlStdParam::SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) {
    if (!Model)
        return;
    // While m_LockUpdate is set, ShowObject and HideObject do nothing. If the model's GUI lacks
    // the interface or the query fails, the previous setting stays.
    ignoreErrors([&] {
        if (const auto bridge =
                std::dynamic_pointer_cast<platform::hart::IDDDTMGUIUpdateControl>(Model->DDGUI()))
            m_LockUpdate = bridge->LockUpdate();
    });
}

std::string ctrlStdParam::LanguageID() {
    notImplemented();
}

// Objects other than menus and edit displays get a page at once. For those two, the pending name
// decides: with "setup" pending, the first ShowObject of menu "setup" builds a page and clears the
// name, and a second one only updates what is on the stack.
void ctrlStdParam::ShowObject(const WorkerDBEntry& DDObject) {
    if (m_LockUpdate)
        return;
    const DDObjectRef& definition = DDObject.ObjectDefinition();
    const DDObjectKind kind = definition.Kind();
    if (kind != DDObjectKind::Menu && kind != DDObjectKind::EditDisplay) {
        ToolsModule::BuildPage(*m_StackObj, DDObject, this, false);
        return;
    }
    // Remembered even if no page follows the menu, because onItemGotFocus compares against what
    // the kernel showed last.
    if (kind == DDObjectKind::Menu)
        m_LastMenuRef = definition;
    if (definition.Name() == m_PendingPageName) {
        ToolsModule::BuildPage(*m_StackObj, DDObject, this, false);
        m_PendingPageName.clear();
        signalObservedDataChange();
    } else if (kind == DDObjectKind::Menu) {
        // Only the top page follows a menu shown again; an edit display nobody waits for has no
        // page to follow it.
        if (ToolsModule::ShowObjectInStack(*m_StackObj, DDObject.MakeMenu(), this))
            signalObservedDataChange();
    }
}

void ctrlStdParam::HideObject(const WorkerDBEntry& DDObject) {
    if (!m_LockUpdate)
        ToolsModule::HideObjectInStack(*m_StackObj, DDObject);
}

void ctrlStdParam::ObjectError(const WorkerDBEntry&, std::int32_t) {
    notImplemented();
}

void ctrlStdParam::ResponseCodeError(const platform::hart::StatusByteArray&,
                                     const platform::hart::DDTransactionDef&) {
    notImplemented();
}

void ctrlStdParam::EvaluationError(const std::string&) {
    notImplemented();
}

// The item in edit is passed as a raw pointer, which is null when nothing is being edited, so
// GetControlValue has to accept null.
Variant ctrlStdParam::GetObjectValue(const WorkerDBEntry& DDObject) {
    return ToolsModule::GetControlValue(m_CurrentItem.data(), DDObject);
}

std::int32_t ctrlStdParam::ShowUserMessage(std::int32_t&, std::int32_t, const std::string&,
                                           const std::string&, const std::string&, std::int32_t,
                                           const std::shared_ptr<platform::hart::DDVariable>&) {
    notImplemented();
}

void ctrlStdParam::HideUserMessage(std::int32_t) {
    notImplemented();
}

// Without a component model the edit cannot be ended: the focus goes back to the item and it stays
// the current one. Callers therefore cannot assume that the edit is over afterwards; onPageClose,
// for example, checks the model again and cancels the close.
void ctrlStdParam::StopCurrentEditing() {
    if (!m_CurrentItem)
        return;
    std::shared_ptr<platform::hart::IDDComponents> held;
    ignoreErrors([&] { held = guard(); });
    if (!held) {
        ignoreErrors([&] { m_CurrentItem->SetFocus(); });
        return;
    }
    setActiveCtrl(nullptr);
    ToolsModule::EndItemEdit(*held, m_CurrentItem, *m_StackObj, this, writesOnLeaving());
}

bool ctrlStdParam::writesOnLeaving() const {
    // Leaving an item sends what the user changed in it, and only that: a value the device or
    // the DD refused at Enter stays marked to be written, but is not offered again (and refused
    // again) each time the user moves on.
    return m_SynchronousMode && m_IsOnline && m_CurrentItem && m_CurrentItem->ValueChanged();
}

// ---- IDDDTMGUIUpdateControl ---------------------------------------------------------------------

void ctrlStdParam::RefreshView() {
    RefreshAllData();
}

// ---- the display stack's events -----------------------------------------------------------------

void ctrlStdParam::onActionClick(std::int32_t page, std::int32_t item) {
    auto held = guard();
    if (!held)
        return;
    // The name is noted before the action runs, since the ShowObject it triggers must find it to
    // open a new page. A method opens no page by name, so nothing is noted for it.
    if (const WorkerDBEntry* entry =
            EntryTag::peek(m_StackObj->Page(page).Items().Item(item).Tag())) {
        const DDObjectKind kind = entry->ObjectDefinition().Kind();
        if (kind == DDObjectKind::Menu || kind == DDObjectKind::EditDisplay)
            m_PendingPageName = entry->ObjectDefinition().Name();
    }
    // Ending edits can lead back to StopCurrentEditing, which asks for the component model itself,
    // so this hold must go first. It is fetched anew below, and if that fails the action is not
    // run.
    held.reset();
    StopAllEditing();
    setActiveCtrl(&m_StackObj->Page(page).Items().Item(item));
    if ((held = guard()))
        ToolsModule::ExecuteItemAction(*held, this, *m_StackObj, page, item);
}

void ctrlStdParam::onItemLayout(std::int32_t page, std::int32_t item) {
    // The index of the chosen menu entry is ignored by ItemMenuClick, so this entry leads to the
    // item information.
    m_StackObj->Page(page).Items().Item(item).AddMenuItem("?");
}

void ctrlStdParam::onButtonClick(std::int32_t page, std::int32_t button) {
    std::shared_ptr<platform::hart::IDDComponents> held;
    // The model is only probed here: the temporary is released at the end of the condition, before
    // StopAllEditing runs. If there is none, the click is dropped and the edit stays open.
    if (m_CurrentItem) {
        if (!guard())
            return;
        StopAllEditing();
    }
    if (!(held = guard()))
        return;
    DisplayContainer& container = m_StackObj->Page(page);
    if (container.Buttons().Item(button).Name() == "bOk") {
        // What the page shows is taken as it stands in the database now; the page's close then
        // stores and writes it. A failure here still closes the page.
        ignoreErrors([&] {
            auto& display = PageObject::editDisplayOf(container);
            const auto database = held->DDWorkerDB();
            for (auto& item : display.EditItems()) {
                if (item.Reference().Kind() != DDObjectKind::WriteAsOne) {
                    item.SetEntry(database->ReadObject(item.Reference()));
                    continue;
                }
                if (!item.Entry())
                    continue;
                // Each member found in the database is marked to be written, whether or not the
                // user changed it. A member that is not found keeps the variable it had.
                for (auto& member : item.Entry()->MakeWriteAsOne().Items()) {
                    const auto stored = database->ReadObject(member.Reference());
                    if (!stored)
                        continue;
                    platform::hart::DDVariable variable = stored->MakeVariable();
                    variable.SetToBeWritten(true);
                    member.SetVariable(std::move(variable));
                }
            }
        });
    }
    // Cutting the page leads to onPageClose, which fetches the model itself. The argument of Cut
    // is the number of pages to keep: with three open, Cut(2) closes the top one.
    held.reset();
    ignoreErrors([&] { m_StackObj->Cut(m_StackObj->PageCount() - 1); });
}

void ctrlStdParam::onItemGotFocus(std::int32_t page, std::int32_t item) {
    auto held = guard(/*trace=*/false);
    DisplayItem& focused = m_StackObj->Page(page).Items().Item(item);
    // The item is already in edit, so it only gets the focus; going on would end and restart its
    // edit.
    if (m_CurrentItem && m_CurrentItem.data() == &focused) {
        focused.SetFocus();
        return;
    }
    // The focus comes back to the item whose edit the user just declined as its question
    // closes: that is no new try.
    if (!m_CurrentItem && m_DeclinedItem && m_DeclinedItem.data() == &focused)
        return;
    // No edit can be switched without the model, so the focus returns to the item still in edit.
    if (!held) {
        ignoreErrors([&] {
            if (m_CurrentItem)
                m_CurrentItem->SetFocus();
        });
        return;
    }
    held.reset();
    StopAllEditing();
    held = guard();
    setActiveCtrl(&m_StackObj->Page(page).Items().Item(item));
    if (held) {
        // writesOnLeaving is evaluated before startEdit changes the current item, so it is true
        // only if an item with a changed value is still in edit at this point.
        startEdit(*held, page, item, writesOnLeaving());
        // Entering an item of a menu page the kernel did not show last starts that menu again.
        const auto shown = PageObject::of(m_StackObj->Page(page));
        // With menu pages A and B open and B shown last, closing B and entering an item of A
        // starts A again. An unset m_LastMenuRef counts as different too. No pending name is set
        // here, because the page already exists and should be updated, not added a second time.
        if (shown && shown->Definition().Kind() == DDObjectKind::Menu &&
            !(m_LastMenuRef && shown->Definition().Compare(*m_LastMenuRef))) {
            const auto kernel = held->DDKernelExtension();
            const DDObjectRef definition = shown->Definition();
            held.reset();
            ToolsModule::StartMenuWithProgress(kernel, definition, m_IsOnline);
        }
    }
    // The focus is pulled in only if it lies outside the stack, so an editor inside that already
    // has it is left alone. The focus event this may raise ends early, as the item is then the
    // current one.
    const QWidget* focus = QApplication::focusWidget();
    QWidget* stackWindow = m_StackObj->window();
    if (!focus || !stackWindow || !stackWindow->isAncestorOf(focus))
        ignoreErrors([&] { m_StackObj->Page(page).Items().Item(item).SetFocus(); });
}

void ctrlStdParam::onItemKeyUp(std::int32_t page, std::int32_t item, std::int32_t key,
                               std::int32_t shift) {
    // A key-up is used only when no key-down was seen for it. Normally onKeyDown sets the flag and
    // the key-up just clears it; if the key-down never arrived, the key-up is handled in its
    // place.
    if (m_KeyDownSeen) {
        m_KeyDownSeen = false;
        return;
    }
    m_KeyItemIndex = item;
    m_KeyFromItem = true;
    auto keyCode = static_cast<std::int16_t>(key);
    auto shiftState = static_cast<std::int16_t>(shift);
    // onKeyDown sets m_KeyDownSeen again. Left set, it would swallow the next key-up, so both
    // flags are reset even if the handler throws.
    const platform::com::ScopeExit done([this] {
        m_KeyFromItem = false;
        m_KeyDownSeen = false;
    });
    onKeyDown(page, keyCode, shiftState);
}

void ctrlStdParam::onKeyDown(std::int32_t page, std::int16_t& key, std::int16_t& shift) {
    m_KeyDownSeen = true;
    // Item indexes start at 1, and 0 means that no item was found.
    std::int32_t index =
        m_KeyFromItem ? m_KeyItemIndex : m_StackObj->Page(page).GetActiveItem(true);
    // A method's message that asked something during the edit may leave no window active, so
    // no item holds the focus: the key is then meant for the item still being edited.
    if (index == 0 && m_CurrentItem)
        ignoreErrors([&] { index = m_StackObj->Page(page).Items().IndexOf(*m_CurrentItem); });
    if (!m_CurrentItem && index > 0) {
        // In the item of a declined edit only Enter tries the edit again, asking again.
        const bool declinedHere =
            m_DeclinedItem && m_DeclinedItem.data() == &m_StackObj->Page(page).Items().Item(index);
        if (declinedHere && key == KeyCodes::kEnter && shift == 0)
            m_DeclinedItem = nullptr;
        // Tab in the declined item leaves m_DeclinedItem set, so no edit is tried. Plain Enter has
        // just cleared it, so the second condition lets the edit start.
        if (!declinedHere || !m_DeclinedItem)
            onItemGotFocus(page, index);
    }
    // A key with a modifier can still start an edit above, but Shift+Enter, for instance, commits
    // nothing.
    if (shift != 0)
        return;
    switch (key) {
    case KeyCodes::kF1:
        if (index > 0)
            ToolsModule::ShowItemInformation(*m_StackObj, page, index);
        // Zeroing the key tells the caller that it is used up, here even if no item was found to
        // explain.
        key = 0;
        return;
    case KeyCodes::kEnter:
        onEnter(page, index, key);
        return;
    case KeyCodes::kEscape:
        onEscape(key);
        return;
    default:
        return;
    }
}

void ctrlStdParam::onEnter(std::int32_t page, std::int32_t index, std::int16_t& key) {
    auto held = guard();
    if (!held)
        return;
    std::optional<WorkerDBEntry> entry;
    ignoreErrors([&] {
        if (m_CurrentItem)
            entry = EntryTag::copyOf(m_CurrentItem->Tag());
    });
    if (!entry) {
        // Enter on an action item opens or runs it.
        if (index > 0 && isAction(kindOf(m_StackObj->Page(page).Items().Item(index)))) {
            // onActionClick ends edits and fetches the model itself, so it must not run under this
            // hold.
            held.reset();
            onActionClick(page, index);
        }
        return;
    }
    if (entry->ObjectDefinition().Kind() != DDObjectKind::Variable ||
        m_CurrentItem->ValueItem().CommitBlocked())
        return;
    // Kept apart from the item, because the stored value is looked up by it after the edit has
    // been ended and restarted.
    const DDObjectRef definition = entry->ObjectDefinition();
    const auto database = held->DDWorkerDB();
    // The variable is marked in the database and in the entry tagged to the item, so both agree
    // before the edit ends. This does not depend on ValueChanged: Enter marks an untouched value
    // as well.
    database->SetVariableToBeWritten(definition, true);
    entry->MakeVariable().SetToBeWritten(true);
    m_CurrentItem->SetTag(EntryTag::wrap(*entry));
    // Enter writes in any online view, synchronous or not.
    ToolsModule::EndItemEdit(*held, m_CurrentItem, *m_StackObj, this, m_IsOnline);
    // The edit is reopened at once, so the user stays in the item after Enter. If it does not
    // start, there may be no current item, hence the check before the stored value is shown.
    startEdit(*held, page, index, m_IsOnline);
    if (m_CurrentItem) {
        m_StackObj->Page(page).SetItemFocus(index);
        if (const auto stored = database->ReadObject(definition))
            ToolsModule::UpdateControl(*m_CurrentItem, *stored, this, true);
    }
    key = 0;
}

// Escape works in steps: a changed value is first restored and the key used up. With nothing
// changed, it closes the top page, but the last one stays: with two pages Cut(1) runs, with one
// nothing happens.
void ctrlStdParam::onEscape(std::int16_t& key) {
    ignoreErrors([&] {
        if (m_CurrentItem && m_CurrentItem->ValueChanged()) {
            // The edited text is discarded: the item shows its entry again.
            if (const auto entry = EntryTag::copyOf(m_CurrentItem->Tag()))
                ToolsModule::UpdateControl(*m_CurrentItem, *entry, this, true);
            key = 0;
        } else if (m_StackObj->PageCount() > 1) {
            m_StackObj->Cut(m_StackObj->PageCount() - 1);
        }
    });
}

void ctrlStdParam::onItemInformation(std::int32_t page, std::int32_t item) {
    ToolsModule::ShowItemInformation(*m_StackObj, page, item);
}

// Once an edit is open, a change only refreshes the tooltips and does not switch the current item.
void ctrlStdParam::onParameterChange(std::int32_t page, std::int32_t item) {
    if (!m_CurrentItem)
        onItemGotFocus(page, item);
    ToolsModule::UpdateItemToolTips(*m_StackObj, page, item);
}

// Only pages that show a menu are started again. If the start yields nothing, the page is not
// rebuilt, but the change of observed data is still signalled.
void ctrlStdParam::onPageActivate(std::int32_t page) {
    std::optional<platform::hart::DDMenu> menu;
    ignoreErrors([&] { menu = PageObject::menuOf(m_StackObj->Page(page)); });
    if (!menu)
        return;
    const auto held = guard();
    if (!held)
        return;
    const auto started = ToolsModule::StartMenuWithProgress(held->DDKernelExtension(),
                                                            menu->Definition(), m_IsOnline);
    if (started)
        ToolsModule::BuildPage(*m_StackObj, started->Entry(), this, false);
    signalObservedDataChange();
}

// The edit ends before the page goes, since its item may be on it. Without a model the page stays
// open; ClosePage also receives Cancel and can refuse.
void ctrlStdParam::onPageClose(std::int32_t page, bool& Cancel) {
    StopCurrentEditing();
    const auto held = guard();
    if (!held) {
        Cancel = true;
        return;
    }
    ToolsModule::ClosePage(*held, *m_StackObj, m_CurrentItem, page, Cancel, this);
}

// ---- life ---------------------------------------------------------------------------------------

void ctrlStdParam::onResize() {
    // A resize that comes while there is no host or window is ignored; otherwise the stack fills
    // the whole window.
    if (m_StackHost && window())
        m_StackHost->Move(0, 0, window()->width(), window()->height());
}

void ctrlStdParam::onTerminate() {
    m_CurrentItem = nullptr;
    m_LastMenuRef.reset();
}

// ---- helpers ------------------------------------------------------------------------------------

std::shared_ptr<lib::IGuiContainer> ctrlStdParam::container() const {
    // Walks up the parent windows to the nearest one whose control is a container. The search is
    // repeated on each call, so a view moved to another parent finds its new container; outside of
    // one the result is null.
    for (const QWidget* host = window() ? window()->parentWidget() : nullptr; host;
         host = host->parentWidget())
        if (auto found = std::dynamic_pointer_cast<lib::IGuiContainer>(
                platform::ui::Control::ofWindow(host)))
            return found;
    return nullptr;
}

// The result is null without a container or when the container gives no model, so callers must
// test it. They hold the model for as long as they keep the pointer.
std::shared_ptr<platform::hart::IDDComponents> ctrlStdParam::guard(bool trace) const {
    const auto host = container();
    return host ? host->GetComponentModel(trace) : nullptr;
}

void ctrlStdParam::StopAllEditing() const {
    std::shared_ptr<platform::hart::IDDDTMGUI> bridge;
    ignoreErrors([&] {
        if (const auto host = std::dynamic_pointer_cast<platform::hart::IDDDTMGUI>(container()))
            if (const auto set = host->ComponentModel())
                bridge = set->DDGUI();
    });
    // Called outside ignoreErrors on purpose of order: only failures in finding the bridge are
    // swallowed, while an error in ending an edit reaches the caller.
    if (bridge)
        bridge->StopCurrentEditing();
}

// Here the event itself is covered too, so a failing listener does not disturb the page change
// that caused it.
void ctrlStdParam::signalObservedDataChange() const {
    ignoreErrors([&] {
        if (const auto host = std::dynamic_pointer_cast<platform::hart::IDDDTMGUI>(container()))
            if (const auto set = host->ComponentModel())
                if (const auto manager = std::dynamic_pointer_cast<lib::IGuiManager>(set->DDGUI()))
                    manager->ObservedDataChangeEvent();
    });
}

void ctrlStdParam::setActiveCtrl(DisplayItem* item) const {
    if (const auto holder = std::dynamic_pointer_cast<ActiveCtrlHolder>(container()))
        holder->SetActiveCtrl(item ? std::make_shared<ActiveControlRef>(item) : nullptr);
}

void ctrlStdParam::startEdit(platform::hart::IDDComponents& set, std::int32_t page,
                             std::int32_t item, bool write) {
    // Starting the edit can put a question to the user, and the item may be gone afterwards. The
    // QPointer then turns null, and so does m_DeclinedItem below.
    const QPointer<DisplayItem> entered = &m_StackObj->Page(page).Items().Item(item);
    // Entering a different item drops the earlier declined one; trying the same item again keeps
    // its text.
    if (entered != m_DeclinedItem.data())
        forgetDeclinedItem();
    if (!ToolsModule::StartItemEdit(set, m_CurrentItem, *m_StackObj, page, item, this, write))
        m_DeclinedItem = dynamic_cast<DisplayItemPart*>(entered.data());
}

void ctrlStdParam::forgetDeclinedItem() {
    // The member is cleared before the control is updated, so events raised by the update no
    // longer find a declined item. Text left from the declined edit is then replaced by the item's
    // entry.
    const QPointer<DisplayItemPart> declined = std::exchange(m_DeclinedItem, nullptr);
    ignoreErrors([&] {
        if (!declined || !declined->ValueChanged())
            return;
        if (const auto entry = EntryTag::copyOf(declined->Tag()))
            ToolsModule::UpdateControl(*declined, *entry, this, /*force=*/true);
    });
}

// isHidden() is true only for a window that was itself hidden, so a view inside a hidden parent
// still observes. The page count check is what lets the collectors access the top page.
bool ctrlStdParam::observes() const {
    return m_IsOnline && window() && !window()->isHidden() && m_StackObj->PageCount() > 0;
}

} // namespace ctrl
