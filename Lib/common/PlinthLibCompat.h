#pragma once

#include "Lib/common/modDDPrintF.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

/// The DD text functions under the names that older callers use; each forwards unchanged.

/// DDPrintF.
std::string CompatPrintF(std::string_view text, const platform::com::Collection<Variant>* values);
/// LoadResourceText, as a Variant holding the text.
Variant CompatResourceText(std::int32_t id);
/// SelectLanguageText.
std::string CompatLanguageText(std::string_view text, const Variant& wanted);
/// StripControlChars.
std::string CompatFilterCtrlChars(std::string_view text);
/// StripMenuName: the text before the first "[", trimmed.
std::string TextBeforeOptions(std::string_view entry);
/// StripMenuGuiClass: the text between "[" and "]", trimmed, or the fallback trimmed; run-time
/// error 5 for a "[" without "]".
std::string OptionsText(std::string_view entry, std::string_view fallback);

} // namespace lib
