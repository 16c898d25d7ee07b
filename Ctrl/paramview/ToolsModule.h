#pragma once

#include "Ctrl/PlatformNames.h"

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
class DDMenu;
class DDObjectRef;
class DDVariable;
class IDDKernel;
class WorkerDBEntry;
} // namespace platform::hart

namespace ctrl {
class DisplayContainer;
class DisplayItem;
class DisplayItemPart;
class DisplayValueItem;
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
/// The factor that turns a count of 1/32 ms into the qualifier's unit: 1, 1/32000, 1/1920000,
/// 1/115200000; other qualifiers raise as TimeScaleUnit does.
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

} // namespace ctrl::ToolsModule
