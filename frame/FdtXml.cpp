#include "frame/FdtXml.h"

#include <sstream>

namespace frame {

pugi::xml_node fdtRoot(pugi::xml_document& doc, std::string_view schemaFile) {
    auto root = doc.append_child("FDT");
    root.append_attribute("xmlns") = ("x-schema:" + std::string(schemaFile)).c_str();
    root.append_attribute("xmlns:fdt") = "x-schema:FDTDataTypesSchema.xml";
    return root;
}

std::string documentText(const pugi::xml_document& doc) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>";
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

std::string_view localName(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string withoutTrailingBlanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view()
                                                      : text.substr(0, last + 1));
}

std::string withoutBlanksAtEnds(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string()
                                           : withoutTrailingBlanks(text.substr(first));
}

} // namespace frame
