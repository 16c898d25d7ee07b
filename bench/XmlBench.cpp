// Parsing a HART DataExchangeResponse, the document the command channel reads for every
// device command: plain, validated against its schemas, and read through the wrapper.

#include "Lib/common/clsXml.h"
#include "platform/xml/Document.h"
#include "platform/xml/SchemaCache.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* kResponse =
    "<?xml version=\"1.0\"?>"
    "<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
    "<DataExchangeResponse communicationReference=\"6F9619FF-8B86-D011-B42D-00C04FC964FF\">"
    "<Status deviceStatus=\"64\"><CommandResponse value=\"0\"/>"
    "<CommunicationStatus value=\"0\"/></Status>"
    "<fdt:CommunicationData byteArray=\"0A40FE261E0507020103050B1C0301400A0000000C\"/>"
    "</DataExchangeResponse></FDT>";

// Schemas written for this benchmark, shaped like the communication documents' schemas.
constexpr const char* kCommunicationSchema =
    "<Schema name=\"Communication\" xmlns=\"urn:schemas-microsoft-com:xml-data\" "
    "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
    "<AttributeType name=\"value\" dt:type=\"ui1\" required=\"yes\"/>"
    "<AttributeType name=\"communicationReference\" dt:type=\"uuid\" required=\"yes\"/>"
    "<AttributeType name=\"commandNumber\" dt:type=\"ui2\" required=\"yes\"/>"
    "<ElementType name=\"CommandResponse\" content=\"empty\" model=\"closed\">"
    "<attribute type=\"value\"/></ElementType>"
    "<ElementType name=\"CommunicationStatus\" content=\"empty\" model=\"closed\">"
    "<attribute type=\"value\"/></ElementType>"
    "<ElementType name=\"Status\" content=\"eltOnly\" model=\"closed\">"
    "<AttributeType name=\"deviceStatus\" dt:type=\"ui1\"/><attribute type=\"deviceStatus\"/>"
    "<element type=\"CommandResponse\" minOccurs=\"0\"/>"
    "<element type=\"CommunicationStatus\" minOccurs=\"0\"/></ElementType>"
    "<ElementType name=\"DataExchangeRequest\" content=\"eltOnly\" model=\"closed\">"
    "<attribute type=\"commandNumber\"/><attribute type=\"communicationReference\"/>"
    "<element type=\"fdt:CommunicationData\" minOccurs=\"0\"/></ElementType>"
    "<ElementType name=\"DataExchangeResponse\" content=\"eltOnly\" model=\"closed\">"
    "<attribute type=\"communicationReference\"/><element type=\"Status\"/>"
    "<element type=\"fdt:CommunicationData\" minOccurs=\"0\"/></ElementType>"
    "<ElementType name=\"FDT\" content=\"eltOnly\" order=\"one\" model=\"closed\">"
    "<element type=\"DataExchangeRequest\"/><element type=\"DataExchangeResponse\"/>"
    "<element type=\"fdt:CommunicationError\"/></ElementType>"
    "</Schema>";

constexpr const char* kDataTypesSchema =
    "<Schema name=\"DataTypes\" xmlns=\"urn:schemas-microsoft-com:xml-data\" "
    "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
    "<AttributeType name=\"tag\" dt:type=\"string\"/>"
    "<AttributeType name=\"byteArray\" dt:type=\"bin.hex\"/>"
    "<ElementType name=\"CommunicationData\" content=\"empty\" model=\"closed\">"
    "<attribute type=\"byteArray\"/></ElementType>"
    "<ElementType name=\"CommunicationError\" content=\"empty\">"
    "<AttributeType name=\"communicationError\" dt:type=\"string\"/>"
    "<attribute type=\"communicationError\"/></ElementType>"
    "</Schema>";

/// A schema folder of its own for this run, removed at the end.
class SchemaFolder {
public:
    SchemaFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("xmlbench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_path);
        std::ofstream(m_path / "FDTHARTCommunicationSchema.xml") << kCommunicationSchema;
        std::ofstream(m_path / "FDTDataTypesSchema.xml") << kDataTypesSchema;
    }
    ~SchemaFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

const SchemaFolder& schemaFolder() {
    static const SchemaFolder folder;
    return folder;
}

void loadSchemas() {
    auto cache = platform::xml::SchemaCache::forThread();
    for (const char* file : {"FDTHARTCommunicationSchema.xml", "FDTDataTypesSchema.xml"})
        cache->add(std::string("x-schema:") + file, schemaFolder().path() + "/" + file);
}

void BM_ParseResponseWithoutSchemas(benchmark::State& state) {
    platform::xml::Document doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.loadXML(kResponse));
}
BENCHMARK(BM_ParseResponseWithoutSchemas);

void BM_ParseAndValidateResponse(benchmark::State& state) {
    loadSchemas();
    platform::xml::Document doc;
    doc.setSchemas(platform::xml::SchemaCache::forThread());
    if (!doc.loadXML(kResponse)) {
        state.SkipWithError(doc.parseError().reason.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.loadXML(kResponse));
}
BENCHMARK(BM_ParseAndValidateResponse);

/// What the command channel does per reply: a new wrapper, the parse, and the four reads.
void BM_ReadResponseThroughWrapper(benchmark::State& state) {
    loadSchemas();
    const platform::xml::Node noRoot;
    for (auto _ : state) {
        lib::clsXml xml;
        xml.SetSchemaPath(schemaFolder().path());
        xml.SetXmlStream(kResponse);
        benchmark::DoNotOptimize(
            xml.GetInformation("FDT/DataExchangeResponse/Status/CommandResponse/value", noRoot));
        benchmark::DoNotOptimize(xml.GetInformation(
            "FDT/DataExchangeResponse/Status/CommunicationStatus/value", noRoot));
        benchmark::DoNotOptimize(
            xml.GetInformation("FDT/DataExchangeResponse/Status/deviceStatus", noRoot));
        benchmark::DoNotOptimize(
            xml.GetInformation("FDT/DataExchangeResponse/fdt:CommunicationData/byteArray", noRoot));
    }
}
BENCHMARK(BM_ReadResponseThroughWrapper);

} // namespace
