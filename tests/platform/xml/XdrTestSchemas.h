#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>

namespace xdrtest {

/// An XDR schema text with `body` (ElementTypes and AttributeTypes) inside its root;
/// `namespaces` adds declarations to the root, for references to other schemas.
inline std::string schemaText(const std::string& body, const std::string& namespaces = "") {
    return "<?xml version=\"1.0\"?>\n"
           "<Schema name=\"Test\" xmlns=\"urn:schemas-microsoft-com:xml-data\" "
           "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\"" +
           namespaces + ">\n" + body + "\n</Schema>\n";
}

/// A schema for data-type attributes shared by other schemas, as "x-schema:D.xml".
inline std::string dataTypesSchema() {
    return schemaText("<AttributeType name=\"tag\" dt:type=\"string\" required=\"yes\"/>\n"
                      "<AttributeType name=\"flag\" dt:type=\"boolean\" default=\"0\"/>\n"
                      "<AttributeType name=\"bytes\" dt:type=\"bin.hex\"/>\n"
                      "<ElementType name=\"Item\" content=\"empty\"/>");
}

/// A document schema whose root uses attributes of D.xml, as "x-schema:T.xml".
inline std::string documentSchema() {
    return schemaText(
        "<AttributeType name=\"version\" dt:type=\"ui1\" required=\"yes\"/>\n"
        "<AttributeType name=\"mode\" dt:type=\"enumeration\" dt:values=\"on off\" "
        "default=\"off\"/>\n"
        "<ElementType name=\"Root\" content=\"eltOnly\" model=\"closed\">\n"
        "  <attribute type=\"version\"/><attribute type=\"mode\"/><attribute type=\"d:flag\"/>\n"
        "  <element type=\"Head\"/>\n"
        "  <element type=\"d:Item\" minOccurs=\"0\" maxOccurs=\"*\"/>\n"
        "</ElementType>\n"
        "<ElementType name=\"Head\" dt:type=\"int\"/>",
        " xmlns:d=\"x-schema:D.xml\"");
}

/// A valid document of T.xml with D.xml.
inline const char* validDocument() {
    return "<?xml version=\"1.0\"?>\n"
           "<Root xmlns=\"x-schema:T.xml\" xmlns:d=\"x-schema:D.xml\" version=\"3\">\n"
           "  <Head>42</Head>\n"
           "  <d:Item d:tag=\"a\" d:bytes=\"0A0B\"/>\n"
           "</Root>\n";
}

/// A folder with T.xml and D.xml.
inline std::filesystem::path writeSchemaFolder(const std::string& name = "schemas") {
    const auto folder = testsupport::makeTempDir(name);
    testsupport::writeFile(folder / "T.xml", documentSchema());
    testsupport::writeFile(folder / "D.xml", dataTypesSchema());
    return folder;
}

} // namespace xdrtest
