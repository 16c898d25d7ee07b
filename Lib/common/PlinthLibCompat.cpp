/*
 * Passes each call straight to the DD text function behind it, so results and errors are those of
 * that function; nothing is checked or caught on the way.
 */
#include "Lib/common/PlinthLibCompat.h"

#include "Lib/common/API32Helpers.h"

namespace lib {

std::string CompatPrintF(std::string_view text, const platform::com::Collection<Variant>* values) {
    return DDPrintF(text, values);
}

Variant CompatResourceText(std::int32_t id) {
    // An unknown id gives a Variant holding an empty text, since LoadResourceText answers it that
    // way.
    return Variant(LoadResourceText(id));
}

std::string CompatLanguageText(std::string_view text, const Variant& wanted) {
    return SelectLanguageText(text, wanted);
}

std::string CompatFilterCtrlChars(std::string_view text) {
    return StripControlChars(text);
}

std::string TextBeforeOptions(std::string_view entry) {
    return StripMenuName(entry);
}

std::string OptionsText(std::string_view entry, std::string_view fallback) {
    return StripMenuGuiClass(entry, fallback);
}

} // namespace lib
