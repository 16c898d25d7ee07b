#include "frame/FrameDocuments.h"

#include "frame/FdtXml.h"

namespace frame {

std::string deviceTypeDocument(const std::string& subDeviceType) {
    pugi::xml_document doc;
    fdtRoot(doc, "DTMInitSchema.xml")
        .append_child("fdt:DtmDeviceType")
        .append_attribute("subDeviceType") = subDeviceType.c_str();
    return documentText(doc);
}

std::string userInformationDocument(const FrameUser& user) {
    pugi::xml_document doc;
    auto information =
        fdtRoot(doc, "FDTUserInformationSchema.xml").append_child("FDTUserInformation");
    information.append_attribute("userLevel") = user.level.c_str();
    information.append_attribute("projectName") = user.project.c_str();
    information.append_attribute("userName") = user.name.c_str();
    information.append_attribute("administrator") = user.administrator ? "1" : "0";
    information.append_attribute("oemService") = user.oemService ? "1" : "0";
    return documentText(doc);
}

std::string operationStateDocument(const std::string& operationPhase) {
    pugi::xml_document doc;
    fdtRoot(doc, "FDTOperationPhaseSchema.xml").append_attribute("operationPhase") =
        operationPhase.c_str();
    return documentText(doc);
}

std::string functionCallDocument(std::int32_t functionId) {
    pugi::xml_document doc;
    auto root = fdtRoot(doc, "DTMFunctionCallSchema.xml");
    root.append_attribute("xmlns:func") = "x-schema:DTMFunctionsSchema.xml";
    root.append_child("FDTFunctionCall").append_attribute("func:functionId") =
        std::to_string(functionId).c_str();
    return documentText(doc);
}

bool listsFunction(const std::string& functions, std::int32_t functionId) {
    pugi::xml_document doc;
    if (!doc.load_string(functions.c_str()))
        return false;
    const auto id = std::to_string(functionId);
    return doc.find_node([&](const pugi::xml_node& node) {
        return id == node.attribute("functionId").value();
    }) != nullptr;
}

std::vector<ListedFunction> listedFunctions(const std::string& functions) {
    std::vector<ListedFunction> listed;
    pugi::xml_document doc;
    if (!doc.load_string(functions.c_str()))
        return listed;
    for (const auto& found : doc.select_nodes("//*[@functionId]")) {
        const auto node = found.node();
        if (node.attribute("separator").as_int() == 1 || node.attribute("functionId").as_int() == 0)
            continue;
        ListedFunction function;
        function.id = node.attribute("functionId").as_int();
        function.name = node.attribute("name").as_string();
        for (const auto attribute : node.attributes())
            if (localName(attribute.name()) == "applicationId")
                function.applicationId = attribute.as_string();
        function.enabled = node.attribute("enabled").as_int() == 1;
        function.printable = node.attribute("printable").as_int() == 1;
        function.hasGui =
            node.attribute("hasGUI").empty() || node.attribute("hasGUI").as_int() == 1;
        listed.push_back(std::move(function));
    }
    return listed;
}

} // namespace frame
