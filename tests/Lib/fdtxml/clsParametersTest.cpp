#include "Lib/fdtxml/clsParameters.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/xml/Node.h"
#include "platform/xml/NodeList.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/SampleDD.h"
#include "tests/support/UserLocale.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lib::clsParameters;
using platform::com::Variant;
using namespace platform::hart;
using ::testing::HasSubstr;

/// The sample DD's offline component set of the library's own parts, as the business object
/// builds it.
class clsParametersOnSampleDD : public testsupport::VirtualTimeTest {
protected:
    clsParametersOnSampleDD() {
        set->SetDataModelClass("SamplePT7.DDDataModel");
        set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        set->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
        set->Initialize(true);
    }
    ~clsParametersOnSampleDD() override { set->PrepareTermination(); }

    DDMenu exportMenu() const {
        return set->DDWorkerDB()
            ->ReadObject(DDObjectRef("__TSY__ExportedVariables", DDObjectKind::Menu))
            ->MakeMenu();
    }

    std::string document() {
        clsParameters parameters;
        parameters.SetDDComponents(set);
        parameters.SetDDMenu(exportMenu());
        return parameters.GetParameters("");
    }

    testsupport::ScopedUserLocale locale{testsupport::pointUserLocale()};
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CDDComponents> set = std::make_shared<lib::CDDComponents>();
    testsupport::FdtTestSchemas schemas;
};

/// The names of the exported variables, in document order.
std::vector<std::string> variableNames(const platform::xml::Node& root) {
    std::vector<std::string> names;
    for (const auto variable : root.getElementsByTagName("fdt:DtmVariable"))
        names.push_back(variable.getAttribute("name").toString());
    return names;
}

TEST_F(clsParametersOnSampleDD, OfflineSetGivesTheParameterDocument) {
    clsParameters parameters;
    parameters.SetDDComponents(set);
    parameters.SetDDMenu(exportMenu());
    const std::string text = parameters.GetParameters("any path");
    const auto root = schemas.document(text);
    ASSERT_TRUE(root);
    EXPECT_FALSE(parameters.ErrorsDetected());

    // The root with the states of a new data set, the device type filled from the DD library's
    // registry key and DD folder, its bus categories and language placeholder left for the
    // business object.
    EXPECT_THAT(text, ::testing::StartsWith(
                          "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMParameterSchema.xml\" "
                          "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
                          "fdt:storageState=\"transient\" fdt:dataSetState=\"default\">"
                          "<fdt:DtmDeviceType subDeviceType=\"SamplePT7.DDDataModel\" "
                          "classification=\"pressure\"><fdt:VersionInformation name=\"TPX-700 "
                          "Pressure Transmitter (HART 7, Dev.Rev. 3)\" vendor=\"Tarvik "
                          "Instruments\" version=\"1.0.3\" date=\""));
    EXPECT_THAT(text, HasSubstr("<fdt:DeviceIdInformation manufacturerId=\"60F3\" "
                                "deviceTypeId=\"E3A7\" deviceInfo=\"TPX-700 Pressure Transmitter "
                                "(HART 7, Dev.Rev. 3):Pressure Transmitter TPX-700, HART 7&#10;"
                                "DD-Vers.:60F3-E3A7-03-01;HW rev. 2 &#47; FW rev. 12 &#47; DD "
                                "rev. 1\"/><fdt:DeviceIcon path=\""));
    EXPECT_THAT(text, HasSubstr("DevIcon.ico\"/><fdt:BusCategories><fdt:BusCategory "
                                "busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\"/>"
                                "</fdt:BusCategories>$(SUPPORTED_LANGUAGES)</fdt:DtmDeviceType>"));
    // The device with its address, the exported menu by the DD library's names, then the bus
    // category.
    EXPECT_THAT(text, HasSubstr("<DtmDevice fdt:tag=\"PT-101\"><fdt:ChannelReferences>"
                                "<fdt:ChannelReference idref=\"PV_PRIMARY_VARIABLE_ID\"/>"
                                "<fdt:ChannelReference idref=\"PV_PRIMARY_VARIABLE_UNIT_ID\"/>"
                                "</fdt:ChannelReferences><BusInformation><SlaveAddress "
                                "slaveAddress=\"0\"/></BusInformation><ExportedVariables>"
                                "<fdt:DtmVariables name=\"TPX-700\"><fdt:DtmVariables "
                                "name=\"SamplePT7.DDDataModel\"><fdt:DtmVariable name=\"tag\" "
                                "descriptor=\"\" statusFlag=\"ok\"><fdt:Value readAccess=\"1\" "
                                "writeAccess=\"1\"><fdt:Variant dataType=\"packedAscii\">"
                                "<fdt:StringData string=\"PT-101\"/></fdt:Variant></fdt:Value>"
                                "</fdt:DtmVariable><fdt:DtmVariable name=\"polling_address\""));
    EXPECT_THAT(text, HasSubstr("</fdt:DtmVariables><fdt:DtmVariables name=\"Bus Category\">"
                                "<fdt:DtmVariable name=\"__TSY__BUSCATEGORY\""));
    EXPECT_THAT(text,
                ::testing::EndsWith("</fdt:DtmVariables></fdt:DtmVariables></ExportedVariables>"
                                    "</DtmDevice></FDT>"));
    // Variables without a value in a new data set are left out.
    EXPECT_THAT(variableNames(root),
                ::testing::ElementsAre("tag", "polling_address", "pressure_unit",
                                       "upper_range_value", "lower_range_value", "pv_damping",
                                       "__TSY__BUSCATEGORY"));
}

TEST_F(clsParametersOnSampleDD, RootCarriesTheDataSetStates) {
    struct Case {
        std::int32_t storage;
        std::int32_t dataSet;
        std::string attributes;
    };
    for (const Case& c :
         {Case{1, 3, "fdt:storageState=\"persistent\"  fdt:dataSetState=\"allDataLoaded\">"},
          Case{0, 1, "fdt:storageState=\"transient\" fdt:dataSetState=\"validModified\">"},
          Case{1, 0, "fdt:storageState=\"persistent\"  fdt:dataSetState=\"default\">"},
          Case{0, 2, "fdt:storageState=\"transient\" fdt:dataSetState=\"\">"}}) {
        lib::modFDTDataModel::SetStorageState(set, c.storage);
        lib::modFDTDataModel::SetDataSetState(set, c.dataSet);
        EXPECT_THAT(document(),
                    HasSubstr("xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" " + c.attributes))
            << c.storage << "/" << c.dataSet;
    }
}

TEST_F(clsParametersOnSampleDD, DeviceAddressComesFromTheCommandChannelAndIsEscaped) {
    set->HARTComm()->SetAddressInformation(5, "A<&\"B", "");
    const std::string text = document();
    EXPECT_THAT(text, HasSubstr("<DtmDevice fdt:tag=\"A&lt;&amp;&quot;B\">"));
    EXPECT_THAT(text, HasSubstr("<SlaveAddress slaveAddress=\"5\"/>"));
    const auto root = schemas.document(text);
    ASSERT_TRUE(root);
    const auto tag = root.selectSingleNode("//fdt:DtmVariable[@name='tag']//fdt:StringData");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag.getAttribute("string").toString(), "A<&\"B");
}

TEST_F(clsParametersOnSampleDD, WithoutExportMenuOnlyTheBusCategoryIsExported) {
    clsParameters parameters;
    parameters.SetDDComponents(set);
    const auto root = schemas.document(parameters.GetParameters(""));
    ASSERT_TRUE(root);
    EXPECT_THAT(variableNames(root), ::testing::ElementsAre("__TSY__BUSCATEGORY"));
}

} // namespace
