#pragma once

#include "Lib/common/PlatformNames.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace lib {

/// The template folder: "TSYHKV_H__301Lib" in the folder of this library's own file.
std::filesystem::path TemplateFolder();

/// The whole text of `folder` + "/" + `fileName` ("\" separators are accepted); an empty folder
/// means the template folder. The file is read as UTF-8 (Latin-1 when it is no valid UTF-8).
/// An empty text when it cannot be read; never throws.
std::string ReadTemplateFile(std::string_view fileName, std::string_view folder);

/// One placeholder of a template ("$(TAG)") and the text that takes its place.
using TemplateValue = std::pair<std::string_view, std::string_view>;

/// `text` with every occurrence of each placeholder replaced by its value, in one pass from left
/// to right. A value is never searched again, so a value that holds a placeholder (a DD label
/// "$(DATE)", a system tag "$(ID)") stays as it is and cannot change the document around it.
/// Where two placeholders start at the same place the longer one wins.
std::string FillTemplate(std::string_view text, std::initializer_list<TemplateValue> values);

/// The value's text made safe to stand inside XML: numbers in the "." form (an empty text for NaN
/// and infinities), dates as "yyyy-mm-dd", texts escaped: control characters become blanks,
/// " & ' / < = > become entities and every character above ASCII "&#" + its code point + ";".
/// Null, arrays and other types give an empty text. Never throws.
std::string XmlEscape(const Variant& value);

/// Appends XmlEscape(value) to `out`, without a text of its own in between.
void AppendXmlEscaped(std::string& out, const Variant& value);
/// Appends XmlEscape(Variant(text)) to `out`.
void AppendXmlEscapedText(std::string& out, std::string_view text);

/// The text with one byte per character: the low byte of each character's code, bytes below 32
/// as blanks, read back as Latin-1.
std::string StripToAnsi(std::string_view text);

/// The 32-bit value read as unsigned: a negative value gives value + 4294967296.
double UnsignedToDouble(std::int32_t value);

} // namespace lib
