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

} // namespace frame
