#pragma once

#include <string>
#include <string_view>

namespace platform::xml {

/// `text` as it stands in a double-quoted attribute value of a document: & < > " and the white
/// space controls written as references, every other character as it is. A value put into a
/// template this way cannot change the document around it. Written as the DOM writes attribute
/// values (Node.cpp).
std::string attributeValueText(std::string_view text);

} // namespace platform::xml
