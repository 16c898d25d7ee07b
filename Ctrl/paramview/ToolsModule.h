#pragma once

#include "Ctrl/PlatformNames.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lib {
class _Tools;
}

namespace platform::hart {
class DDMenu;
class DDObjectRef;
class IDDKernel;
class WorkerDBEntry;
} // namespace platform::hart

namespace ctrl {
class DisplayContainer;
}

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

} // namespace ctrl::ToolsModule
