#pragma once

#include <cstdint>
#include <string>

namespace ctrl {

/// The control library's own string-table text under `id`: a multi-language text (English, then
/// "|" + language code + "|" + translation), untranslated; an empty text when the table has no
/// row for it. Never throws.
std::string LoadResString(std::int32_t id);

} // namespace ctrl
