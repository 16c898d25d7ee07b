#include "frame/FrameDocuments.h"

#include <pugixml.hpp>

#include <sstream>

namespace frame {

namespace {

constexpr char kTypesNamespace[] = "x-schema:FDTDataTypesSchema.xml";

pugi::xml_node root(pugi::xml_document& doc, const char* schema) {
    auto fdt = doc.append_child("FDT");
    fdt.append_attribute("xmlns") = (std::string("x-schema:") + schema).c_str();
    fdt.append_attribute("xmlns:fdt") = kTypesNamespace;
    return fdt;
}

std::string text(const pugi::xml_document& doc) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>";
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

} // namespace

std::string deviceTypeDocument(const std::string& subDeviceType) {
    pugi::xml_document doc;
    root(doc, "DTMInitSchema.xml")
        .append_child("fdt:DtmDeviceType")
        .append_attribute("subDeviceType") = subDeviceType.c_str();
    return text(doc);
}

std::string userInformationDocument(const FrameUser& user) {
    pugi::xml_document doc;
    auto information = root(doc, "FDTUserInformationSchema.xml").append_child("FDTUserInformation");
    information.append_attribute("userLevel") = user.level.c_str();
    information.append_attribute("projectName") = user.project.c_str();
    information.append_attribute("userName") = user.name.c_str();
    information.append_attribute("administrator") = user.administrator ? "1" : "0";
    information.append_attribute("oemService") = user.oemService ? "1" : "0";
    return text(doc);
}

} // namespace frame
