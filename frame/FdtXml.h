#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace frame {

// What the frame's FDT documents share: their envelope, their text, and names read without the
// namespace prefix a writer chose.

/// The root element "FDT" of a new document: the default namespace is the schema
/// "x-schema:" + `schemaFile`, the FDT data types are "fdt:".
pugi::xml_node fdtRoot(pugi::xml_document& doc, std::string_view schemaFile);

/// The document as one line after an XML declaration.
std::string documentText(const pugi::xml_document& doc);

/// `name` without its namespace prefix ("fdt:Variant" -> "Variant").
std::string_view localName(std::string_view name);

/// `text` without the blanks after its last other character: a fixed-size text of the device
/// without what fills its field.
std::string withoutTrailingBlanks(std::string_view text);

/// `text` without the blanks at both ends: a display text padded to its column's width.
std::string withoutBlanksAtEnds(std::string_view text);

} // namespace frame
