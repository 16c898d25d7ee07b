// The DTM information document and the process channels of the business object.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IDtmInformation.h"
#include "platform/fdt/IFdtChannel.h"
#include "platform/fdt/IFdtChannelCollection.h"
#include "platform/registry/Registry.h"
#include "platform/xml/Document.h"
#include "platform/xml/Node.h"
#include "platform/xml/NodeList.h"

#include <gmock/gmock.h>

namespace dtmtest {
namespace {

constexpr const char* kSampleEntry = "//fdt:DtmDeviceType[@subDeviceType='SamplePT7.DDDataModel']";

std::string information(const std::shared_ptr<platform::fdt::IDtm>& dtm) {
    return dynamic_cast<platform::fdt::IDtmInformation&>(*dtm).GetInformation();
}

/// `text` added to the DTM's registry key, as one more .reg file would.
platform::registry::ScopedRegistry withKeys(const std::string& text) {
    return platform::registry::ScopedRegistry(platform::registry::Registry::current()->overlaid(
        "Windows Registry Editor Version 5.00\n\n" + text, "information.reg"));
}

std::string attribute(const platform::xml::Document& document, const std::string& path,
                      const char* name) {
    const auto node = document.node().selectSingleNode(path);
    if (!node)
        return "<no " + path + ">";
    const auto value = node.getAttribute(name);
    return value.isNull() ? "<no " + std::string(name) + ">" : value.toString();
}

TEST_F(BusinessObjectTest, InformationListsEveryInstalledDeviceTypeBeforeTheInstanceStarts) {
    // A DD library that is not installed is left out.
    const auto ghost = withKeys("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\"
                                "Ghost.DDDataModel]\n\"Description\"=\"Ghost\"\n");
    const auto dtm = createDtm(); // DtmState 1
    const auto text = information(dtm);
    platform::xml::Document document;
    ASSERT_TRUE(document.loadXML(text)) << text;
    const auto types = document.node().selectNodes("//fdt:DtmDeviceType");
    ASSERT_EQ(types.length(), 2) << text;
    EXPECT_EQ(attribute(document, kSampleEntry, "classificationId"), "pressure");
    EXPECT_EQ(attribute(document, kSampleEntry + std::string("/fdt:VersionInformation"), "name"),
              "TPX-700 Pressure Transmitter (HART 7, Dev.Rev. 3)");
    EXPECT_EQ(attribute(document,
                        "//fdt:DtmDeviceType[@subDeviceType='SamplePT7Alt.DDDataModel']"
                        "/fdt:DeviceIdInformation",
                        "deviceInfo"),
              "TPX-700 Pressure Transmitter, DD with own host items (HART 7, Dev.Rev. 3):Pressure "
              "Transmitter TPX-700, HART 7, alternative DD\nDD-Vers.:60F3-E3A7-03-02;HW rev. 2 / "
              "FW rev. 12 "
              "/ DD rev. 1")
        << "the DD folder's identification text ends it";
    EXPECT_EQ(attribute(document, "//fdt:VersionInformation", "name"), "TSYHKV_H__301Lib");
    EXPECT_NE(text.find("<fdt:SupportedLanguages>"), std::string::npos);
    EXPECT_EQ(text.find("$("), std::string::npos) << "every placeholder is filled";
}

TEST_F(BusinessObjectTest, DeviceTypeIdentityComesFromTheRegistry) {
    const struct {
        const char* values;
        const char* manufacturer;
        const char* device;
        const char* versionLine;
        const char* classification;
    } rows[] = {
        {"\"DDVersion\"=\"X-17-42-3\"\n", "17", "42", "DD-Vers.:17-42-3", "pressure"},
        {"\"DDVersion\"=\"\"\n", "255", "255", "DD-Vers.:", "pressure"},
        {"\"DDVersion\"=\"SINGLE\"\n", "255", "255", "DD-Vers.:SINGLE", "pressure"},
        {"\"DDVersion\"=\"\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Framewright Edition 2\\Components\\"
         "TPX-700]\n\"TechnicalDescription\"=\"X:26;17\"\n",
         "26", "17", "DD-Vers.:26-17", "pressure"},
        {"\"DeviceDescription\"=\"Flow and Level\"\n", "60F3", "E3A7", "DD-Vers.:60F3-E3A7-03-01",
         "flow"},
        {"\"DeviceDescription\"=\"Gateway\"\n", "60F3", "E3A7", "DD-Vers.:60F3-E3A7-03-01",
         "dtmSpecific"},
        {"\"DeviceDescription\"=\"Differential pressure cell\"\n", "60F3", "E3A7",
         "DD-Vers.:60F3-E3A7-03-01", "pressure"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.values);
        const auto keys = withKeys(
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\SamplePT7.DDDataModel]"
            "\n" +
            std::string(row.values));
        const auto text = information(createDtm());
        platform::xml::Document document;
        ASSERT_TRUE(document.loadXML(text)) << text;
        const auto ids = kSampleEntry + std::string("/fdt:DeviceIdInformation");
        EXPECT_EQ(attribute(document, ids, "manufacturerId"), row.manufacturer);
        EXPECT_EQ(attribute(document, ids, "deviceTypeId"), row.device);
        EXPECT_THAT(attribute(document, ids, "deviceInfo"),
                    ::testing::HasSubstr("\n" + std::string(row.versionLine) + ";"));
        EXPECT_EQ(attribute(document, kSampleEntry, "classificationId"), row.classification);
    }
}

TEST_F(BusinessObjectTest, RegistryTextsCannotBreakTheInformationDocument) {
    const auto keys = withKeys(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\SamplePT7.DDDataModel]\n"
        "\"Description\"=\"A&B \\\"<x/>\\\"\"\n\"Vendor\"=\"V' & <W>\"\n");
    const auto text = information(createDtm());
    platform::xml::Document document;
    ASSERT_TRUE(document.loadXML(text)) << text;
    const auto version = kSampleEntry + std::string("/fdt:VersionInformation");
    EXPECT_EQ(attribute(document, version, "name"), "A&B \"<x/>\"");
    EXPECT_EQ(attribute(document, version, "vendor"), "V' & <W>");
}

TEST_F(BusinessObjectTest, ChannelsAreThePrimaryVariableAndItsUnderTheSystemTag) {
    const auto dtm = frame->createInstance("T1");
    auto& channels = dynamic_cast<platform::fdt::IDtmChannel&>(*dtm);
    const auto first = channels.GetChannels();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(first->Item(1)->GetChannelPath(), "T1/PV_PRIMARY_VARIABLE_ID");
    EXPECT_EQ(first->Item(2)->GetChannelPath(), "T1/PV_PRIMARY_VARIABLE_UNIT_ID");
    const auto parameters = first->Item(2)->GetChannelParameters("", "");
    EXPECT_NE(parameters.find("id=\"PV_PRIMARY_VARIABLE_UNIT_ID\""), std::string::npos)
        << parameters;
    EXPECT_NE(parameters.find("dataType=\"byte\" byteLength=\"1\""), std::string::npos);

    const auto second = channels.GetChannels();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_NE(second->Item(1), first->Item(1));
}

} // namespace
} // namespace dtmtest
