#pragma once

#include "Ctrl/PlatformNames.h"
#include "Ctrl/display/ValueInput.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::hart {
class DDVariable;
}

namespace ctrl {
class DisplayItemPart;
}

/// A DD variable's value in a parameter item and back, by type code: the value control's kind,
/// lists, text rules, range hint and display format, the scaling factor, unsigned 32-bit counts,
/// list positions, bit lists, 3-byte HART dates and time counts of 1/32 ms. The two directions
/// stand side by side so that every value shown can be taken back as the same value.
namespace ctrl::ItemValue {

/// What an edited value gives back: the value for the kernel, or Null and the check result under
/// which the entry is refused (ValueInput::kTypeError, kRangeError or kCharacterError).
struct Taken {
    Variant value;
    std::int32_t refusal = ValueInput::kNoError;
};

/// A DD text as items show it: in the default language, its control characters filtered.
std::string ddText(std::string_view text);

/// Shows `variable`'s value in `item` and sets up its value control for the type. `previous`
/// is the variable the item showed before (nullptr: none); an enumeration list it shares is not
/// built again. A type code outside 0 to 15 shows nothing. A date that cannot be shown leaves the
/// value empty and sets 0x20 in the item's ParamState. Raises for a time scale qualifier outside
/// 0 to 3 and for a value that cannot be taken as the 32-bit number its type needs.
void show(DisplayItemPart& item, const platform::hart::DDVariable& variable,
          const platform::hart::DDVariable* previous);

/// The value the user entered in `item` as a value of `variable`'s type (see
/// ToolsModule::GetControlValue). Raises the conversion error for a value that is no number
/// where one is needed, or no date where one is.
Taken take(const DisplayItemPart& item, const platform::hart::DDVariable& variable);

} // namespace ctrl::ItemValue
