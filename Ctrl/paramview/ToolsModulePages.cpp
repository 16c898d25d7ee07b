// The display engine's page building: DD menus and edit displays turned into pages of the view's
// display stack, and the items of a DD object kept in step with what the kernel shows and hides.
#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/TSYDisplayStack.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Ctrl/paramview/PageObject.h"
#include "Lib/common/_Tools.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDWriteAsOne.h"

#include <QApplication>

namespace ctrl::ToolsModule {

namespace {

using platform::hart::DDMenu;
using platform::hart::DDMenuItem;
using platform::hart::DDObjectKind;
using platform::hart::WorkerDBEntry;

constexpr std::int32_t kMenuPage = 0;
constexpr std::int32_t kDialogPage = -1;
constexpr std::int32_t kParameterItem = 4;
constexpr std::int32_t kSubMenuAction = 0;
constexpr std::int32_t kMethodAction = 1;
constexpr std::int32_t kEditDisplayAction = 2;
constexpr std::int32_t kActionReadOnly = 0x1;

// The layout every page takes: as wide as the stack, one column, scrolling, labels 8.05 cm.
void layOut(DisplayContainer& page) {
    page.Layout(/*fitWidth=*/true, /*columns=*/1, /*scroll=*/true, /*labelWidth=*/8.05);
    page.SetVisible(true);
    page.SetRedraw(true);
}

// The page `key` on top of the stack, new, or the page of that key emptied when the stack has it.
DisplayContainer& freshPage(TSYDisplayStack& stack, const std::string& key,
                            const std::string& caption, std::int32_t kind) {
    if (DisplayContainer* page = stack.AddPage(key, caption, kind))
        return *page;
    // AddPage gives null when it adds no page, which is fine as long as the stack already holds
    // one of this key; FindPage answers 0 when it does not, and that is the error. A reused page
    // keeps its buttons, since only its items are cleared here.
    const std::int32_t number = stack.FindPage(key);
    if (number == 0)
        throw ComError(E_UNEXPECTED, "ToolsModule",
                       "the display stack took no page for " + key + " and holds none");
    DisplayContainer& page = stack.Page(number);
    page.Items().Clear();
    return page;
}

/// Adds the item of menu entry `number` at `position` (0: at the end); nullptr for an entry of
/// a kind that gets no item.
DisplayItem* addMenuItem(DisplayContainer& page, const DDMenuItem& entry, std::int32_t number,
                         std::int32_t position) {
    // The entry number is part of the key, so a menu that lists the same object twice gets two
    // distinct items.
    const std::string key = MakeItemKey(entry.Reference().Name(), number);
    DisplayItems& items = page.Items();
    switch (entry.Reference().Kind()) {
    case DDObjectKind::Variable: {
        DisplayItemPart& item = items.AddParameterItem(key, kParameterItem, position);
        if (entry.IsReadOnly())
            item.SetParamState(item.ParamState() | DisplayItemPart::kReadOnly |
                               DisplayItemPart::kReadOnlyMarker);
        return &item;
    }
    case DDObjectKind::Menu:
        return &items.AddActionItem(key, kSubMenuAction, position);
    case DDObjectKind::EditDisplay:
    case DDObjectKind::Method: {
        DisplayItem& item = items.AddActionItem(
            key,
            entry.Reference().Kind() == DDObjectKind::Method ? kMethodAction : kEditDisplayAction,
            position);
        ignoreErrors([&] {
            if (entry.IsReadOnly())
                item.SetActionState(item.ActionState() | kActionReadOnly);
        });
        return &item;
    }
    default:
        return nullptr;
    }
}

void showEntry(DisplayItem& item, const std::optional<WorkerDBEntry>& entry, lib::IGuiCtrl* view) {
    // The kernel binds every entry it can resolve; one it could not leaves the item empty.
    if (entry && entry->HasObject())
        UpdateControl(item, *entry, view, false);
}

std::string standardText(lib::enumDDResourceIDs id) {
    return GetLangText(ThreadTools()->AccessStandardString(id).toString(), "");
}

// Every item on every page that shows the object `name`.
template <class Visit>
void forEachItemOf(TSYDisplayStack& stack, const std::string& name, Visit&& visit) {
    // The ending keeps longer names out: for the object Flow the prefix is Flow^I, which finds
    // Flow's items but not those of FlowUnit.
    const std::string prefix = name + "^I";
    for (std::int32_t number = 1; number <= stack.PageCount(); ++number) {
        DisplayContainer& page = stack.Page(number);
        for (DisplayItem* item : page.Items().withPrefix(prefix))
            visit(page, *item);
    }
}

// Walks from the widget with the keyboard focus up through its parents, so focus in an editor
// nested inside an item counts as the page's. With no focused widget the answer is false.
bool hasFocus(const DisplayContainer& page) {
    for (const QWidget* widget = QApplication::focusWidget(); widget;
         widget = widget->parentWidget())
        if (widget == &page)
            return true;
    return false;
}

} // namespace

// Menus and edit displays have their items made anew. A variable or method gets no page of its
// own; its items on the pages already in the stack are updated instead. The force flag matters
// only for those updates, as the page builders pass false to UpdateControl.
void BuildPage(TSYDisplayStack& stack, const WorkerDBEntry& entry, lib::IGuiCtrl* view,
               bool force) {
    switch (entry.ObjectDefinition().Kind()) {
    case DDObjectKind::Menu:
        CreateMenuItems(stack, entry.MakeMenu(), view);
        return;
    case DDObjectKind::EditDisplay:
        CreateItemControl(stack, entry.MakeEditDisplay(), view);
        return;
    case DDObjectKind::Variable:
    case DDObjectKind::Method:
        forEachItemOf(stack, entry.ObjectDefinition().Name(),
                      [&](DisplayContainer& page, DisplayItem& item) {
                          // UpdateControl can show or hide the item. The earlier visibility is
                          // kept so that the page is laid out again only when it changed, not on
                          // every new value.
                          const bool visible = item.Visible();
                          UpdateControl(item, entry, view, force);
                          if (item.Visible() != visible)
                              page.ReLayout(0);
                      });
        return;
    default:
        return;
    }
}

void CreateMenuItems(TSYDisplayStack& stack, const DDMenu& menu, lib::IGuiCtrl* view) {
    const std::string& name = menu.Definition().Name();
    DisplayContainer& page = freshPage(stack, name, GetLangText(menu.Label(), ""), kMenuPage);
    // The page carries its own menu: ExecuteItemAction and the edit functions later read it back
    // through PageObject to tell what kind of page they are on and what to give the kernel.
    page.SetExtraData(PageObject::wrap(menu));
    const auto& entries = menu.Items();
    for (std::int32_t i = 1; i <= entries.Count(); ++i) {
        const DDMenuItem& entry = entries.Item(i);
        if (DisplayItem* item = addMenuItem(page, entry, i, 0))
            showEntry(*item, entry.Entry(), view);
    }
    layOut(page);
    // The first page's title style depends on whether it is alone: 0 with one page in the stack, 1
    // with more.
    stack.Page(1).SetTitleStyle(stack.PageCount() == 1 ? 0 : 1);
}

// Fills a dialog page in two passes, first the edit items and then the display items. A
// write-as-one group has no item of its own; its members become parameter items on the page.
void CreateItemControl(TSYDisplayStack& stack, const platform::hart::DDEditDisplay& editDisplay,
                       lib::IGuiCtrl* view) {
    const std::string& name = editDisplay.Definition().Name();
    DisplayContainer& page =
        freshPage(stack, name, GetLangText(editDisplay.Label(), ""), kDialogPage);
    page.SetExtraData(PageObject::wrap(editDisplay));
    DisplayItems& items = page.Items();

    const auto& editItems = editDisplay.EditItems();
    for (std::int32_t i = 1; i <= editItems.Count(); ++i) {
        const auto& editItem = editItems.Item(i);
        const auto& reference = editItem.Reference();
        if (reference.Kind() == DDObjectKind::Variable) {
            showEntry(items.AddParameterItem(MakeEditItemKey(reference.Name(), i), kParameterItem),
                      editItem.Entry(), view);
        } else if (reference.Kind() == DDObjectKind::WriteAsOne && editItem.Entry()) {
            const auto& members = editItem.Entry()->MakeWriteAsOne().Items();
            for (std::int32_t j = 1; j <= members.Count(); ++j) {
                const auto& member = members.Item(j);
                // j is the member's place in its group and i the group's place among the edit
                // items. ExecuteWriteAsOneItem takes the latter back out of the key to find the
                // group, so a member of the third edit item must lead it to 3.
                DisplayItemPart& item = items.AddParameterItem(
                    MakeWaoKey(member.Reference().Name(), j, i), kParameterItem);
                if (member.Variable())
                    UpdateControl(item, member.Variable()->Entry(), view, false);
            }
        }
    }

    const auto& displayItems = editDisplay.DisplayItems();
    for (std::int32_t i = 1; i <= displayItems.Count(); ++i) {
        const auto& displayItem = displayItems.Item(i);
        DisplayItemPart& item = items.AddParameterItem(
            MakeDisplayItemKey(displayItem.Reference().Name(), i), kParameterItem);
        // Shown, never edited: the update keeps an item so marked read only, whatever access
        // the variable has, as nothing would take an entry made there.
        item.SetParamState(item.ParamState() | DisplayItemPart::kReadOnly |
                           DisplayItemPart::kReadOnlyMarker);
        showEntry(item, displayItem.Entry(), view);
    }

    // A reused page still has its buttons, so they are not added twice. OK must come first:
    // enableItems switches button 1 off while a write-as-one group is open with members left
    // unchecked.
    if (page.Buttons().Count() == 0) {
        DisplayButton& ok = page.Buttons().Add("bOk", standardText(lib::idSOK));
        ok.SetValue(Variant(1));
        ok.SetDefault(true);
        ok.SetVisible(true);
        DisplayButton& cancel = page.Buttons().Add("bCancel", standardText(lib::idSCANCEL));
        cancel.SetValue(Variant(1));
        cancel.SetVisible(true);
    }
    layOut(page);
    ignoreErrors([&] { page.SetItemFocus(1); });
}

// Brings the top page in line with the menu, leaving items that match untouched; lower pages are
// not looked at. True means items were added, replaced or removed. False covers both no change and
// a top page that is not this menu's, so a caller cannot tell the two apart.
bool ShowObjectInStack(TSYDisplayStack& stack, const DDMenu& menu, lib::IGuiCtrl* view) {
    DisplayContainer* page = nullptr;
    if (!ignoreErrors(
            [&] { page = stack.PageCount() > 0 ? &stack.Page(stack.PageCount()) : nullptr; }) ||
        !page || page->Name() != menu.Definition().Name())
        return false;
    page->SetExtraData(PageObject::wrap(menu));
    DisplayItems& items = page->Items();
    bool changed = false;
    const auto& entries = menu.Items();
    for (std::int32_t i = 1; i <= entries.Count(); ++i) {
        const DDMenuItem& entry = entries.Item(i);
        DisplayItem* created = nullptr;
        if (items.Count() < i) {
            changed = true;
            created = addMenuItem(*page, entry, i, 0);
        } else {
            const std::optional<WorkerDBEntry> shown = EntryTag::copyOf(items.Item(i).Tag());
            // Items are matched by position. With A, B, C shown and a menu of A, C, position 2
            // holds B and is replaced by a new C; the old C at 3 is then removed by the loop
            // below. The new item goes in at i, so the items after it keep their numbers.
            if (!shown || !shown->ObjectDefinition().Compare(entry.Reference())) {
                changed = true;
                items.Remove(i);
                created = addMenuItem(*page, entry, i, i);
            }
        }
        if (created)
            showEntry(*created, entry.Entry(), view);
    }
    // Runs from the back, so a removal does not shift the items still to be visited.
    for (std::int32_t i = items.Count(); i > entries.Count(); --i) {
        items.Remove(i);
        changed = true;
    }
    if (changed) {
        page->Layout(/*fitWidth=*/true, /*columns=*/1, /*scroll=*/true, /*labelWidth=*/8.05);
        // Replacing items can take the focus from the page, so it goes to the first valid item,
        // but not while it is still inside the page, where the user may be typing.
        ignoreErrors([&] {
            if (!hasFocus(*page))
                FocusFirstValidItem(*page);
        });
    }
    return changed;
}

// Hides the items without removing them, so they keep their positions. The tag gets the new entry,
// which still names the object, so ShowObjectInStack finds a match there and does not rebuild the
// item.
void HideObjectInStack(TSYDisplayStack& stack, const WorkerDBEntry& entry) {
    const DDObjectKind kind = entry.ObjectDefinition().Kind();
    if (kind != DDObjectKind::Variable && kind != DDObjectKind::Method)
        return;
    forEachItemOf(stack, entry.ObjectDefinition().Name(),
                  [&](DisplayContainer& page, DisplayItem& item) {
                      item.SetVisible(false);
                      item.SetTag(EntryTag::wrap(entry));
                      page.ReLayout(0);
                  });
}

} // namespace ctrl::ToolsModule
