#pragma once

#include "Ctrl/PlatformNames.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lib {
class _Tools;
class IGuiCtrl;
} // namespace lib

namespace platform::hart {
class DDEditDisplay;
class DDMenu;
class DDObjectRef;
class DDVariable;
class IDDComponents;
class IDDKernel;
class WorkerDBEntry;
} // namespace platform::hart

namespace ctrl {
class DisplayContainer;
class DisplayItem;
class DisplayItemPart;
class DisplayValueItem;
class TSYDisplayStack;
} // namespace ctrl

/// The display engine's shared procedures, used by the views, the container and its message
/// windows.
namespace ctrl::ToolsModule {

/// The business-object library's text object of this thread, created by its ProgID on first use
/// and kept for the life of the thread. Raises the class registry's ComError when it cannot be
/// created.
std::shared_ptr<lib::_Tools> ThreadTools();

/// The segment of the multi-language `Text` for `Language` (a two-letter code, with or without a
/// leading "|"); an empty `Language` means the library's default language, and with no default
/// either the text object's pick for an empty code.
std::string GetLangText(std::string_view Text, std::string_view Language);

/// The key of the item that shows the DD object `name` as number `number` of its page: the name,
/// "^I" and the number with at least four digits ("PV^I0003"). Every key of an object begins so.
std::string MakeItemKey(std::string_view name, std::int32_t number);
/// The key of member `number` of the write-as-one group that is edit item `groupNumber` of an
/// edit display: MakeItemKey(name, number) + "^WAO" + the group number in four digits.
std::string MakeWaoKey(std::string_view name, std::int32_t number, std::int32_t groupNumber);
/// MakeItemKey(name, number) + "^EditItem".
std::string MakeEditItemKey(std::string_view name, std::int32_t number);
/// MakeItemKey(name, number) + "^DisplayItem".
std::string MakeDisplayItemKey(std::string_view name, std::int32_t number);

/// The unit of a time value of time-scale qualifier `qualifier`: "" (0, none), "s", "min", "h".
/// Any other qualifier raises ComError -2 "Undefined enumTimeScaleQualificationType".
std::string TimeScaleUnit(std::int32_t qualifier);
/// The factor that turns a count of 1/32 ms into the qualifier's unit (seconds, minutes, hours);
/// 1 for qualifier 0. Other qualifiers raise as TimeScaleUnit does.
double TimeScaleFactor(std::int32_t qualifier);

/// Starts the DD menu `reference` with `kernel` (the component set's guarded kernel) and
/// answers it. Without progress the kernel's StartMenu. With progress (online views) the
/// progress title "Start ..." is shown through the GUI bridge's active control before the
/// start (failures there ignored), the start does not read the menu's variables from the device
/// when the kernel offers the asynchronous start, and the stored title is shown afterwards
/// (through the active control, else through the bridge). A failure of the start or of reading
/// the component set afterwards reaches the caller.
std::optional<platform::hart::DDMenu>
StartMenuWithProgress(const std::shared_ptr<platform::hart::IDDKernel>& kernel,
                      const platform::hart::DDObjectRef& reference, bool showProgress);

/// Performs `object`'s item of `menu` (entered or left) with `kernel`. With progress the title
/// "Execute" (German "Bearbeitung ...") is shown first and the stored title through the active
/// control afterwards; the asynchronous execution is used when the kernel offers it. Every
/// failure but the final display reaches the caller.
void ExecuteMenuWithProgress(const std::shared_ptr<platform::hart::IDDKernel>& kernel,
                             const platform::hart::DDMenu& menu,
                             platform::hart::WorkerDBEntry& object, bool entered,
                             bool showProgress);

/// Gives the focus to the first item of `page` that may take it: one showing a valid method, a
/// valid variable, or an object of any other kind. Items without an entry are passed over; with
/// none that qualifies the focus stays where it is. Never raises for a single item.
void FocusFirstValidItem(DisplayContainer& page);

/// `text` with every "&" doubled, so that a label shows the character instead of marking an
/// access key.
std::string DoubleAmpersands(std::string_view text);

/// Brings `item` up to date with the DD object of `entry` and keeps a copy of the entry in the
/// item's Tag (EntryTag).
///
/// A menu, edit display or method gets its caption, visibility and (edit displays and methods)
/// enabling from the entry. A variable needs a parameter item (DisplayItemPart; another item
/// raises kTypeMismatch): its unit, help (cut to 50 characters and " ..."), label, visibility,
/// ParamState bits (0x10 and every bit from 0x400 up are kept, and any bit from 0x8000 up makes
/// the item read only), its value by type code with the value control's kind, range hint,
/// display format and lists, and last its status-icon tooltip. Other kinds change only the Tag.
///
/// Unless `force`, the item is left as it is when it already shows an equal copy of a variable
/// whose value is not available, and when the user's change of a to-be-written variable is
/// still being edited in it. `view` (may be nullptr) tells whether a dynamic variable is shown
/// offline (0x200). The page's ExtraData, when it holds a DD object, tells edit-display pages
/// (no "has to be edited" for values not read) and review menus (read only).
///
/// A time scale qualifier outside 0 to 3, or a value that cannot be taken as the 32-bit number
/// its type needs, raises and leaves the item as far as it was written. A date that cannot be
/// shown leaves the value empty and marks the item 0x20 (range check failed).
void UpdateControl(DisplayItem& item, const platform::hart::WorkerDBEntry& entry,
                   lib::IGuiCtrl* view, bool force);

/// `text` with the leading zero put in that a number text may lack: " .5" gives " 0.5", "-.5"
/// gives "-0.5"; other texts are returned as they are.
std::string FixLeadingZero(std::string_view text);

/// Writes the range hint of `control` from the ranges of `variable`'s type: "min..max" for each
/// range, each bound shown as a value of the type is shown, parts joined by ";". An unsigned
/// type without a minimum starts at "0", and one without any range gets "0..".
void SetRangeHint(DisplayValueItem& control, const platform::hart::DDVariable& variable);

/// Writes the display format of `control`: the display pattern of the type's DD display format
/// ("" without one); for a time value without time scale, the type's time format.
void SetDisplayFormat(DisplayValueItem& control, const platform::hart::DDVariable& variable);

/// Writes the tooltip of `item`'s status icon from the check of the user's entry or, without an
/// error there, from the first of the ParamState bits 0x20, 0x40, 0x8, 0x4, 0x2, 0x100, 0x1
/// (else the information hint); range errors add " (" + the value rule + ")". Then clears 0x40
/// when 0x80 is set. Does nothing for an item that is not a parameter item.
void SetStatusIconToolTips(DisplayItem& item);

/// The value the user entered in `item` (nullptr: the item whose edit is ending) as a value of
/// the type of `entry`'s variable, the display conversion of UpdateControl undone: scaling,
/// list positions, bit lists, time units and 3-byte dates.
///
/// Null, meaning "keep the variable's value", when there is no item, the item shows another
/// object, its ParamState has 0x10 or 0x20, or the user has not changed the value. Null too when
/// the entry cannot be taken back as a value of the type: a count that is not whole or that
/// leaves the type's unsigned range, a date outside 1900 to 2155, a bit string with other
/// characters than "0" and "1", an unknown type code. Such an entry is refused on the item as
/// its input-check error (type, range or character error) and shown on its status icon; it is
/// never written as another number. Unsigned 4-byte and time counts come back as non-negative
/// numbers (32-bit when below 2^31, else 64-bit), the form in which device values are stored.
/// A value that is no number where a number is needed, or no date where a date is, raises the
/// conversion error.
Variant GetControlValue(DisplayItem* item, const platform::hart::WorkerDBEntry& entry);

/// The item whose edit is being ended on this thread, nullptr when none (or when it was
/// deleted meanwhile). The edit end sets it for the time of its kernel call, so that a value
/// asked without an item comes from there.
DisplayItemPart* EndingEditItem();
void SetEndingEditItem(DisplayItemPart* item);

// ---- pages ----------------------------------------------------------------------------------
//
// The pages of a view's display stack show DD menus and edit displays; their items are keyed
// with the DD names of the objects they show (MakeItemKey and its siblings), which is how every
// item of an object is found again. `view` is the view the stack belongs to (may be nullptr),
// passed on to UpdateControl.

/// Shows what the kernel showed: a menu or edit display builds its page, a variable or method
/// updates every item of every page that shows it (`force` as for UpdateControl, the page laid
/// out again where an item was shown or hidden); other kinds change nothing.
void BuildPage(TSYDisplayStack& stack, const platform::hart::WorkerDBEntry& entry,
               lib::IGuiCtrl* view, bool force);

/// Builds the page of `menu` on top of the stack, or refills the page of that name when the stack
/// has it already: a parameter item for each variable, an action item for each sub-menu, edit
/// display and method (other kinds get none), each shown from the entry the menu holds for it.
/// Entries marked read only make a variable's item read only for good and mark an edit
/// display's or method's action. Page 1 shows a title line once the stack holds more pages.
void CreateMenuItems(TSYDisplayStack& stack, const platform::hart::DDMenu& menu,
                     lib::IGuiCtrl* view);

/// Builds the page of `editDisplay` on top of the stack (or refills the page of that name): a
/// parameter item for each edit variable and for each member of each write-as-one group among
/// the edit items, a read-only item for each display variable, and the buttons "bOk" (default)
/// and "bCancel". Item 1 gets the focus.
void CreateItemControl(TSYDisplayStack& stack, const platform::hart::DDEditDisplay& editDisplay,
                       lib::IGuiCtrl* view);

/// Brings the items of the top page in line with `menu`, which the kernel showed again, when the
/// top page shows that menu: items are appended, replaced where another object stands at their
/// place now, and removed past the menu's end. True when anything changed; the page is then laid
/// out again and, unless the keyboard focus is on the page, its first valid item takes it.
bool ShowObjectInStack(TSYDisplayStack& stack, const platform::hart::DDMenu& menu,
                       lib::IGuiCtrl* view);

/// Hides every item of a variable or method on every page, each keeping a copy of `entry`; other
/// kinds are ignored.
void HideObjectInStack(TSYDisplayStack& stack, const platform::hart::WorkerDBEntry& entry);

// ---- actions and editing --------------------------------------------------------------------
//
// `set` is the component set the view took from its container for the event being handled; every
// kernel call goes through its guarded kernel. `current` is the view's item being edited, which
// these procedures set and clear; pages and items are numbered from 1. The write flag tells
// whether an ended edit of a menu variable goes to the device at once. Failures of the kernel are
// trapped by its guard; any other failure (no such page or item) reaches the caller.

/// Runs the action item `item` of page `page`: opens its sub-menu or edit display, or runs its
/// method and starts the page's menu again afterwards. Raises E_NOTIMPL, calling nothing, for an
/// item that shows no menu, edit display or method.
void ExecuteItemAction(platform::hart::IDDComponents& set, lib::IGuiCtrl* view,
                       TSYDisplayStack& stack, std::int32_t page, std::int32_t item);

/// Ends the running edit (EndItemEdit), then starts editing item `item` of page `page`: a valid,
/// writable variable is entered in the kernel and its text selected; a read-only one becomes the
/// current item without a kernel call; an invalid one moves the focus to the page's first valid
/// item and no edit runs. Answers false when the user declined the edit as it was entered (a
/// question of its pre-edit actions cancelled, or the DD refused): then no edit runs, nothing is
/// stored, and the item shows what the data set holds; true in every other case.
bool StartItemEdit(platform::hart::IDDComponents& set, QPointer<DisplayItemPart>& current,
                   TSYDisplayStack& stack, std::int32_t page, std::int32_t item,
                   lib::IGuiCtrl* view, bool write);

/// Ends the edit of `current` (nothing when there is none) and clears it: the kernel takes the
/// edited value (asking the view, which answers from EndingEditItem) and runs the leaving step of
/// the item's page. On a menu page the variable is then written to the device when `write` is
/// set (WriteEditedVariable), and the page's menu is started again.
void EndItemEdit(platform::hart::IDDComponents& set, QPointer<DisplayItemPart>& current,
                 TSYDisplayStack& stack, lib::IGuiCtrl* view, bool write);

/// Writes the variable of `entry` to the device when the data set matches the device and the
/// variable is marked to be written; the variables it refers to (its unit, its relation sources)
/// go first, under the same conditions. Each variable is written at most once per call, so a
/// cycle of references ends.
void WriteEditedVariable(platform::hart::IDDComponents& set,
                         const platform::hart::WorkerDBEntry& entry);

/// What closing page `page` does before the stack lets it go: the running edit ends, and the
/// page below runs its leaving step for the closed page's object (an edit display closed over a
/// menu page first stores, writes and shows what was edited on it). With `cancel` set the menu's
/// leaving step is skipped. Closing page 1, or a page the stack does not have, only ends the
/// edit.
void ClosePage(platform::hart::IDDComponents& set, TSYDisplayStack& stack,
               QPointer<DisplayItemPart>& current, std::int32_t page, bool& cancel,
               lib::IGuiCtrl* view);

/// Stores the edit items of the edit display that page `page` shows, as the page holds them
/// (write-as-one groups end checked and closed), then writes each of them to the device where
/// WriteEditedVariable does and shows it through the GUI bridge.
void ProcessPageExtraData(platform::hart::IDDComponents& set, TSYDisplayStack& stack,
                          std::int32_t page);

/// Opens, commits or leaves the write-as-one groups of the edit display of `page` as `item` is
/// entered or left. A member of a group opens the group, is committed into it, and while the
/// group is open and incomplete only its members and not the page's first button can be used.
/// Any other item leaves a group that is still open.
void ExecuteWriteAsOneItem(platform::hart::IDDComponents& set, DisplayContainer& page,
                           DisplayItemPart& item, bool entered);

// ---- information ----------------------------------------------------------------------------

/// Fills the information tooltip of item `item` of page `page`: its kind and label, for a
/// parameter its value, state and error, the DD help, an enumerated variable's values, and with
/// the ShowDDInformation switch the numbers of those values and the DD name of the object.
void ShowItemInformation(TSYDisplayStack& stack, std::int32_t page, std::int32_t item);

/// Writes the status-icon tooltip of item `item` of page `page` anew (SetStatusIconToolTips).
void UpdateItemToolTips(TSYDisplayStack& stack, std::int32_t page, std::int32_t item);

} // namespace ctrl::ToolsModule
