#include "Lib/fdtxml/clsParameters.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "frame/FdtFrame.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/xml/Node.h"
#include "platform/xml/NodeList.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/UserLocale.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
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
    std::shared_ptr<lib::CDDComponents> set = testsupport::makeSampleOfflineSet();
    testsupport::FdtTestSchemas schemas;
};

/// The import of documents into the sample's offline set, as the business object calls it:
/// the frame's schema folder, the business object a double the frame stand-in owns as
/// "PT-101", whose notices land in the frame's log.
class clsParametersImport : public clsParametersOnSampleDD {
protected:
    bool import(const std::string& text, bool useLongTag = false) {
        clsParameters parameters;
        parameters.SetFDTBusinessObject(business);
        parameters.SetUseLongTag(useLongTag);
        parameters.SetDDComponents(set);
        parameters.SetSchemaPath(testsupport::fdtTestSchemaFolder());
        return parameters.SetParameters("", text);
    }

    /// Every variable value of the data set by name, the states included.
    std::map<std::string, std::string> values() const {
        std::map<std::string, std::string> result;
        set->DDWorkerDB()->NewEnum([&](WorkerDBEntry& entry) {
            if (entry.ObjectDefinition().Kind() == DDObjectKind::Variable)
                result[entry.ObjectDefinition().Name()] = entry.MakeVariable().Value().toString();
        });
        return result;
    }

    /// The names whose values differ between two snapshots.
    static std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
        std::vector<std::string> names;
        for (const auto& [name, value] : after)
            if (before.at(name) != value)
                names.push_back(name);
        return names;
    }

    /// Replaces in `text` what stands between the first `from` after the element of the variable
    /// `name` and the next quote by `to`.
    static void within(std::string& text, const std::string& name, const std::string& from,
                       const std::string& to) {
        const auto element = text.find("<fdt:DtmVariable name=\"" + name + "\"");
        ASSERT_NE(element, std::string::npos) << name;
        const auto start = text.find(from, element) + from.size();
        text.replace(start, text.find('"', start) - start, to);
    }

    static void replace(std::string& text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }

    std::string value(const std::string& name) const {
        return set->DDWorkerDB()
            ->ReadObject(DDObjectRef(name, DDObjectKind::Variable))
            ->MakeVariable()
            .Value()
            .toString();
    }

    std::vector<std::string> errorMessages() const {
        std::vector<std::string> messages;
        for (const auto& call : frameSide->log().callsOf("OnErrorMessage"))
            messages.push_back(call.arguments.at(0) + ": " + call.arguments.at(1));
        return messages;
    }

    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<testsupport::BusinessObjectDouble> business =
        testsupport::addBusinessObjectDouble(*frameSide, "PT-101");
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
                          "classificationId=\"pressure\"><fdt:VersionInformation name=\"TPX-700 "
                          "Pressure Transmitter (HART 7, Dev.Rev. 3)\" vendor=\"Tarvik "
                          "Instruments\" version=\"1.0.3\" date=\""));
    EXPECT_THAT(text, HasSubstr("<fdt:DeviceIdInformation manufacturerId=\"60F3\" "
                                "deviceTypeId=\"E3A7\" deviceInfo=\"TPX-700 Pressure Transmitter "
                                "(HART 7, Dev.Rev. 3):Pressure Transmitter TPX-700, HART 7&#10;"
                                "DD-Vers.:60F3-E3A7-03-01;HW rev. 2 &#47; FW rev. 12 &#47; DD "
                                "rev. 1\"/><fdt:DeviceIcon path=\""));
    // The icon is the DD folder's own.
    EXPECT_THAT(text, HasSubstr("Device.Ico\"/><fdt:BusCategories><fdt:BusCategory "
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
                                "</fdt:DtmVariable><fdt:DtmVariable name=\"longTag\""));
    EXPECT_THAT(text, HasSubstr("</fdt:DtmVariables><fdt:DtmVariables name=\"Bus Category\">"
                                "<fdt:DtmVariable name=\"__TSY__BUSCATEGORY\""));
    EXPECT_THAT(text,
                ::testing::EndsWith("</fdt:DtmVariables></fdt:DtmVariables></ExportedVariables>"
                                    "</DtmDevice></FDT>"));
    // Variables without a value in a new data set are left out; the DD's default file gives
    // those with a default in the DD theirs.
    EXPECT_THAT(variableNames(root),
                ::testing::ElementsAre(
                    "tag", "longTag", "descriptor", "message", "date", "final_assembly_number",
                    "polling_address", "loop_current_mode", "pressure_unit", "temperature_unit",
                    "upper_range_value", "lower_range_value", "pv_damping", "transfer_function",
                    "alarm_selection", "write_protect", "analog_channel_flags",
                    "upper_sensor_limit", "lower_sensor_limit", "minimum_span", "manufacturer_id",
                    "device_type", "transmitter_revision", "universal_revision",
                    "software_revision", "hardware_revision", "physical_signaling_code",
                    "device_flags", "device_id", "request_preambles", "response_preambles",
                    "max_num_device_variables", "private_label_distributor", "device_profile",
                    "scaling_mode", "scaled_unit", "scaled_upper", "scaled_lower", "display_mode",
                    "display_decimals", "display_contrast", "display_update_interval",
                    "display_line1_var", "display_line2_var", "burst_mode_control_code",
                    "burst_mode_select", "burst_mode", "country_code", "si_units_only",
                    "__TSY__HostLocale", "TSYsingleStorage_expert_view", "__TSY__BUSCATEGORY"));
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

TEST_F(clsParametersOnSampleDD, OnlyTheTagTheChannelUsesCarriesItsTag) {
    set->DDWorkerDB()->WriteValue(DDObjectRef("longTag", DDObjectKind::Variable),
                                  Variant("FEED LINE 7"));
    set->HARTComm()->SetAddressInformation(0, "PT-7", "");
    const auto root = schemas.document(document());
    ASSERT_TRUE(root);
    const auto text = [&](const char* name) {
        return root
            .selectSingleNode(std::string("//fdt:DtmVariable[@name='") + name +
                              "']//fdt:StringData")
            .getAttribute("string")
            .toString();
    };
    EXPECT_EQ(text("tag"), "PT-7");
    EXPECT_EQ(text("longTag"), "FEED LINE 7");
}

TEST_F(clsParametersOnSampleDD, WithoutExportMenuOnlyTheBusCategoryIsExported) {
    clsParameters parameters;
    parameters.SetDDComponents(set);
    const auto root = schemas.document(parameters.GetParameters(""));
    ASSERT_TRUE(root);
    EXPECT_THAT(variableNames(root), ::testing::ElementsAre("__TSY__BUSCATEGORY"));
}

TEST_F(clsParametersOnSampleDD, EachDocumentIsWrittenWholeWhateverCameBefore) {
    const auto withoutMenu = [&] {
        clsParameters parameters;
        parameters.SetDDComponents(set);
        return parameters.GetParameters("");
    };
    const std::string full = document();
    const std::string small = withoutMenu();
    ASSERT_LT(small.size(), full.size());
    EXPECT_EQ(document(), full);
    EXPECT_EQ(withoutMenu(), small);
    EXPECT_EQ(document(), full);
}

TEST_F(clsParametersImport, ModifiedCopyWritesExactlyTheChangedValues) {
    std::string text = document();
    const auto before = values();
    replace(text, "<fdt:NumberData number=\"0.4\"/>", "<fdt:NumberData number=\"2.5\"/>");
    // pressure_unit: kPa (12) becomes bar (7).
    replace(text,
            "<fdt:Variant dataType=\"enumerator\"><fdt:EnumeratorVariable><fdt:Variable>"
            "<fdt:EnumeratorEntry index=\"12\"",
            "<fdt:Variant dataType=\"enumerator\"><fdt:EnumeratorVariable><fdt:Variable>"
            "<fdt:EnumeratorEntry index=\"7\"");
    ASSERT_TRUE(import(text));
    EXPECT_EQ(errorMessages(), std::vector<std::string>{});
    EXPECT_EQ(value("pv_damping"), "2.5");
    EXPECT_EQ(value("pressure_unit"), "7");
    // The two values and the data set's states, nothing else.
    EXPECT_THAT(
        changed(before, values()),
        ::testing::UnorderedElementsAre("pv_damping", "pressure_unit", "__TSY__DATASETSTATE"));
    EXPECT_EQ(lib::modFDTDataModel::GetDataSetState(set), lib::modFDTDataModel::dsValidModified);
    EXPECT_EQ(lib::modFDTDataModel::GetStorageState(set), lib::modFDTDataModel::ssTransient);
}

TEST_F(clsParametersImport, UnchangedDocumentWritesNothing) {
    lib::modFDTDataModel::SetStorageState(set, 1);
    const std::string text = document();
    const auto before = values();
    ASSERT_TRUE(import(text));
    EXPECT_EQ(values(), before);
}

TEST_F(clsParametersImport, TagAndPollingAddressAreAppliedAfterTheVariables) {
    std::string text = document();
    replace(text, "<DtmDevice fdt:tag=\"PT-101\">", "<DtmDevice fdt:tag=\"pt-202ab\">");
    replace(text, "<SlaveAddress slaveAddress=\"0\"/>", "<SlaveAddress slaveAddress=\"7\"/>");
    ASSERT_TRUE(import(text));
    std::int32_t pollingAddress = -1;
    std::string tag;
    std::string longAddress;
    set->HARTComm()->GetAddressInformation(pollingAddress, tag, longAddress);
    // The packed tag holds capitals only.
    EXPECT_EQ(tag, "PT-202AB");
    EXPECT_EQ(pollingAddress, 7);
    EXPECT_EQ(lib::modFDTDataModel::GetDataSetState(set), lib::modFDTDataModel::dsValidModified);
}

TEST_F(clsParametersImport, AnAddressOrTagStillToBeWrittenKeepsItsMark) {
    const auto marked = [&](const char* name) {
        return set->DDWorkerDB()
            ->ReadObject(DDObjectRef(name, DDObjectKind::Variable))
            ->MakeVariable()
            .ToBeWritten();
    };
    // A frame changes the variable and the slave address or tag that name it alike.
    std::string text = document();
    const auto polling = text.find("name=\"polling_address\"");
    ASSERT_NE(polling, std::string::npos);
    const auto number = text.find("number=\"0\"", polling);
    ASSERT_NE(number, std::string::npos);
    text.replace(number, 10, "number=\"5\"");
    replace(text, "<SlaveAddress slaveAddress=\"0\"/>", "<SlaveAddress slaveAddress=\"5\"/>");
    replace(text, "<DtmDevice fdt:tag=\"PT-101\">", "<DtmDevice fdt:tag=\"PT-202\">");
    ASSERT_TRUE(import(text));
    EXPECT_EQ(value("polling_address"), "5");
    EXPECT_TRUE(marked("polling_address"));
    EXPECT_TRUE(marked("tag"));
    // A later document that leaves them as they are keeps them to be written.
    ASSERT_TRUE(import(document()));
    EXPECT_TRUE(marked("polling_address"));
    EXPECT_TRUE(marked("tag"));
}

TEST_F(clsParametersImport, BadDocumentChangesNothing) {
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        std::vector<std::string> messages;
    };
    const auto undefined = [](const std::string& name) {
        return "<fdt:DtmVariable name=\"" + name +
               "\" statusFlag=\"ok\"><fdt:Value readAccess=\"1\" writeAccess=\"1\"><fdt:Variant "
               "dataType=\"float\"><fdt:NumberData number=\"1\"/></fdt:Variant></fdt:Value>"
               "</fdt:DtmVariable>";
    };
    const std::string unitEntry = "<fdt:Variable><fdt:EnumeratorEntry index=\"12\" name=\"kPa\"/>"
                                  "</fdt:Variable><fdt:EnumeratorEntries>";
    for (const Case& c : {
             Case{"an undefined name",
                  "</fdt:DtmVariables><fdt:DtmVariables name=\"Bus",
                  undefined("no_such_variable") + "</fdt:DtmVariables><fdt:DtmVariables name=\"Bus",
                  {"PT-101: VARIABLE no_such_variable UNDEFINED!"}},
             Case{"an undefined name one letter short of the skipped ones",
                  "</fdt:DtmVariables><fdt:DtmVariables name=\"Bus",
                  undefined("__TSYX") + "</fdt:DtmVariables><fdt:DtmVariables name=\"Bus",
                  {"PT-101: VARIABLE __TSYX UNDEFINED!"}},
             // The frame hears why each document was not taken.
             Case{"an enumerator without entry",
                  unitEntry,
                  "<fdt:Variable></fdt:Variable><fdt:EnumeratorEntries>",
                  {"PT-101: the fdt:Variable of an enumerator holds no entry"}},
             Case{"a value without data type",
                  "<fdt:Variant dataType=\"float\">",
                  "<fdt:Variant>",
                  {"PT-101: XML Parser Error: Required attribute 'dataType' is missing on "
                   "element 'fdt:Variant'. (line 1)"}},
             Case{"a variable without name",
                  "<fdt:DtmVariable name=\"pv_damping\"",
                  "<fdt:DtmVariable",
                  {"PT-101: XML Parser Error: Required attribute 'name' is missing on element "
                   "'fdt:DtmVariable'. (line 1)"}},
             Case{"no slave address",
                  "<SlaveAddress slaveAddress=\"0\"/>",
                  "",
                  {"PT-101: XML Parser Error: The content of element 'BusInformation' is "
                   "incomplete. (line 1)"}},
             Case{"no tag",
                  "<DtmDevice fdt:tag=\"PT-101\">",
                  "<DtmDevice>",
                  {"PT-101: XML Parser Error: Required attribute 'tag' is missing on element "
                   "'DtmDevice'. (line 1)"}},
             Case{"a malformed document",
                  "</FDT>",
                  "</FDX>",
                  {"PT-101: XML Parser Error: Start-end tags mismatch (line 1)"}},
         }) {
        frameSide->log().clear();
        std::string text = document();
        const auto before = values();
        replace(text, c.from, c.to);
        // Every case also changes a value that comes before the fault, and the address.
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"number=\"0.4\"", "number=\"2.5\""},
              {"fdt:tag=\"PT-101\"", "fdt:tag=\"OTHER\""}})
            if (const auto at = text.find(from); at != std::string::npos)
                text.replace(at, from.size(), to);
        EXPECT_FALSE(import(text)) << c.what;
        EXPECT_EQ(values(), before) << c.what;
        EXPECT_EQ(errorMessages(), c.messages) << c.what;
    }
}

TEST_F(clsParametersImport, AVariableElementInsideAnotherRefusesTheDocument) {
    // Without its schemas a document is read as it stands: a variable element holding another,
    // which the schema does not allow, refuses it (deeply nested, reading them took hours).
    std::string text = document();
    replace(text, "x-schema:DTMParameterSchema.xml", "urn:parameters");
    replace(text, "x-schema:FDTDataTypesSchema.xml", "urn:types");
    replace(text, "number=\"0.4\"", "number=\"2.5\"");
    ASSERT_TRUE(import(text));
    EXPECT_EQ(value("pv_damping"), "2.5");

    replace(text, "number=\"2.5\"", "number=\"3.5\"");
    const std::string end = "</fdt:DtmVariable>";
    const auto damping = text.find("<fdt:DtmVariable name=\"pv_damping\"");
    ASSERT_NE(damping, std::string::npos);
    const auto element = text.substr(damping, text.find(end, damping) + end.size() - damping);
    text.erase(damping, element.size());
    text.insert(text.find(end), element);
    frameSide->log().clear();
    EXPECT_FALSE(import(text));
    EXPECT_EQ(value("pv_damping"), "2.5");
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"PT-101: the variable element "
                                                        "'pv_damping' stands inside another "
                                                        "variable element"});
}

TEST_F(clsParametersImport, UndefinedNamesOfTheHostAreSkippedWithoutAMessage) {
    // "__TSY_" is enough, with one underscore: the names of items another host may have had.
    const std::string original = document();
    const struct {
        const char* name;
        const char* upper;
    } cases[] = {{"__TSY__not_here", "1500"}, {"__TSY_X", "1600"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frameSide->log().clear();
        std::string text = original;
        const auto before = values();
        replace(text, "</fdt:DtmVariables><fdt:DtmVariables name=\"Bus",
                "<fdt:DtmVariable name=\"" + std::string(c.name) +
                    "\" statusFlag=\"ok\"><fdt:Value readAccess=\"1\" writeAccess=\"1\">"
                    "<fdt:Variant dataType=\"float\"><fdt:NumberData number=\"1\"/>"
                    "</fdt:Variant></fdt:Value></fdt:DtmVariable>"
                    "</fdt:DtmVariables><fdt:DtmVariables name=\"Bus");
        replace(text, "<fdt:NumberData number=\"1000\"/>",
                "<fdt:NumberData number=\"" + std::string(c.upper) + "\"/>");
        EXPECT_TRUE(import(text));
        EXPECT_EQ(errorMessages(), std::vector<std::string>{});
        // The values around the skipped one are taken, and it adds none.
        EXPECT_EQ(value("upper_range_value"), c.upper);
        EXPECT_THAT(changed(before, values()),
                    ::testing::IsSubsetOf({"upper_range_value", "__TSY__DATASETSTATE"}));
    }
}

/// The fdt:Variant element of the variable `name` in a parameter document.
std::string variantOf(const std::string& text, const std::string& name) {
    const auto element = text.find("<fdt:DtmVariable name=\"" + name + "\"");
    const auto from = text.find("<fdt:Variant ", element);
    const auto to = text.find("</fdt:Variant>", from);
    EXPECT_NE(element, std::string::npos) << name;
    return text.substr(from, to + 14 - from);
}

std::string numberVariant(const std::string& type, const std::string& number) {
    return "<fdt:Variant dataType=\"" + type + "\"><fdt:NumberData number=\"" + number +
           "\"/></fdt:Variant>";
}

std::string packedVariant(const std::string& text) {
    return "<fdt:Variant dataType=\"packedAscii\"><fdt:StringData string=\"" + text +
           "\"/></fdt:Variant>";
}

TEST_F(clsParametersImport, AValueTheDataSetCannotTakeAsItStandsRefusesTheDocument) {
    const std::string original = document();
    struct Case {
        std::string from;
        std::string to;
        std::string message;
    };
    // The variable's element up to the end of its value, so that the change is made there and
    // nowhere else.
    const auto variable = [&](const std::string& name, const std::string& variant,
                              const std::string& rule) {
        const std::string value = variantOf(original, name);
        const auto element = original.find("<fdt:DtmVariable name=\"" + name + "\"");
        const auto end = original.find(value, element) + value.size();
        const std::string from = original.substr(element, end - element);
        return Case{from, from.substr(0, from.size() - value.size()) + variant,
                    "PT-101: VARIABLE " + name + ": " + rule};
    };
    for (const Case& c : {
             // The damping's range ends at 32 s.
             variable("pv_damping", numberVariant("float", "99"),
                      "the value '99' is outside the range 0 to 32 s"),
             variable("pv_damping", numberVariant("float", "1e400"),
                      "the value '1e400' is no number"),
             variable("polling_address", numberVariant("unsigned", "1.5"),
                      "the value '1.5' is no whole number"),
             variable("descriptor", numberVariant("float", "2.5"), "the value '2.5' is no text"),
             variable("descriptor", packedVariant("\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC"),
                      "the value '\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC' holds "
                      "'\xC3\xA4', which HART packed ASCII cannot carry"),
             variable("descriptor", packedVariant("SEVENTEEN LETTERS"),
                      "the value 'SEVENTEEN LETTERS' is longer than its 16 characters"),
             Case{"<fdt:EnumeratorEntry index=\"12\"", "<fdt:EnumeratorEntry index=\"999\"",
                  "PT-101: VARIABLE pressure_unit: the value '999' is no entry of its "
                  "enumeration"},
             Case{"slaveAddress=\"0\"", "slaveAddress=\"99\"",
                  "PT-101: the slave address '99' is outside the range 0 to 63"},
             Case{"slaveAddress=\"0\"", "slaveAddress=\"-1\"",
                  "PT-101: the slave address '-1' is outside the range 0 to 63"},
             Case{"fdt:tag=\"PT-101\"", "fdt:tag=\"A-TAG-OF-25-CHARACTERS-XY\"",
                  "PT-101: the tag 'A-TAG-OF-25-CHARACTERS-XY' is longer than its 8 characters"},
         }) {
        SCOPED_TRACE(c.to);
        frameSide->log().clear();
        std::string text = original;
        replace(text, c.from, c.to);
        // A valid change before the refused value, which must not be made either.
        replace(text, "<fdt:NumberData number=\"1000\"/>", "<fdt:NumberData number=\"900\"/>");
        const auto before = values();
        EXPECT_FALSE(import(text));
        EXPECT_EQ(values(), before);
        EXPECT_EQ(errorMessages(), std::vector<std::string>{c.message});
    }
}

TEST_F(clsParametersImport, EachNumberIsTakenInTheUnitTheDocumentGivesIt) {
    // The data set converts the values a new unit relates to, as the business object's does.
    const auto db = std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB());
    ASSERT_TRUE(db);
    db->SetDataSetRole(lib::kOfflineDataSet);
    db->InitUnitTable();
    const auto switchUnit = [&](const std::string& code) {
        std::string text = document();
        within(text, "pressure_unit", "<fdt:EnumeratorEntry index=\"", code);
        ASSERT_TRUE(import(text));
    };
    const auto number = [&](const std::string& name) { return std::stod(value(name)); };
    const struct {
        const char* name;
        const char* documentUnit;
        const char* documentUpper;
        const char* instanceUnit;
        // The document names the instance's unit as the pressure unit, but gives its values in
        // its own.
        bool keepsInstanceUnit;
        const char* unitAfter;
        double upperAfter;
    } cases[] = {
        {"kPa into psi", "12", "700", "6", false, "12", 700.0},
        {"bar into kPa", "7", "7", "12", false, "7", 7.0},
        {"kPa values into psi, psi kept", "12", "700", "6", true, "6", 700 * 0.14503774},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        switchUnit(c.documentUnit);
        std::string text = document();
        within(text, "upper_range_value", "number=\"", c.documentUpper);
        if (c.keepsInstanceUnit)
            within(text, "pressure_unit", "<fdt:EnumeratorEntry index=\"", c.instanceUnit);
        switchUnit(c.instanceUnit);
        ASSERT_EQ(value("pressure_unit"), c.instanceUnit);
        frameSide->log().clear();
        EXPECT_TRUE(import(text));
        EXPECT_EQ(errorMessages(), std::vector<std::string>{});
        EXPECT_EQ(value("pressure_unit"), c.unitAfter);
        EXPECT_NEAR(number("upper_range_value"), c.upperAfter, 1e-5 * c.upperAfter);
        EXPECT_NEAR(number("lower_range_value"), 0.0, 1e-9);
        EXPECT_TRUE(set->DDWorkerDB()
                        ->ReadObject(DDObjectRef("upper_range_value", DDObjectKind::Variable))
                        ->MakeVariable()
                        .ToBeWritten());
    }
    // A value out of range is refused as the document gives it, in its unit, against the range
    // in the data set's.
    switchUnit("12");
    std::string text = document();
    within(text, "upper_range_value", "number=\"", "2500");
    switchUnit("6");
    frameSide->log().clear();
    EXPECT_FALSE(import(text));
    EXPECT_THAT(errorMessages(),
                ::testing::ElementsAre(HasSubstr(
                    "VARIABLE upper_range_value: the value '2500' kPa is outside the range ")));
    EXPECT_EQ(value("pressure_unit"), "6");
}

TEST_F(clsParametersImport, ALimitGivenAsItIsShownForAValueAtTheLimitIsNoChange) {
    const auto db = std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB());
    ASSERT_TRUE(db);
    db->SetDataSetRole(lib::kOfflineDataSet);
    db->InitUnitTable();
    // The upper sensor limit, 2000 kPa, in psi: 290.07548, shown with a float's digits.
    std::string text = document();
    within(text, "upper_range_value", "number=\"", "2000");
    ASSERT_TRUE(import(text));
    text = document();
    within(text, "pressure_unit", "<fdt:EnumeratorEntry index=\"", "6");
    ASSERT_TRUE(import(text));
    ASSERT_EQ(value("upper_range_value"), value("upper_sensor_limit"));
    lib::modFDTDataModel::SetStorageState(set, 1);
    const auto before = values();
    text = document();
    within(text, "upper_range_value", "number=\"", "290.0755");
    ASSERT_TRUE(import(text));
    EXPECT_EQ(errorMessages(), std::vector<std::string>{});
    EXPECT_EQ(changed(before, values()), std::vector<std::string>{});
}

/// A time value comes as the seconds, minutes or hours it makes, or as its time of day; the data
/// set holds the count of 1/32 ms it stands for, and a time no count holds refuses the document.
TEST_F(clsParametersImport, ATimeValueIsTakenAsTheCountItStandsFor) {
    // The sample's time values are read-only and not exported: two of them are made writable
    // and given in the document in the form the damping's element has.
    for (const char* name : {"acquisition_period", "sv_acquisition_period"}) {
        auto entry = set->DDWorkerDB()->ReadObject(DDObjectRef(name, DDObjectKind::Variable));
        ASSERT_TRUE(entry) << name;
        entry->MakeVariable().SetHandling(true, true);
        set->DDWorkerDB()->WriteObject(*entry);
    }
    const std::string original = document();
    const auto at = original.find("<fdt:DtmVariable name=\"pv_damping\"");
    ASSERT_NE(at, std::string::npos);
    const auto end = original.find("</fdt:DtmVariable>", at) + 18;
    const std::string damping = original.substr(at, end - at);
    const std::string dampingValue = variantOf(original, "pv_damping");
    const auto withTimes = [&](const std::string& seconds, const std::string& timeOfDay) {
        std::string element = damping;
        replace(element, "name=\"pv_damping\"", "name=\"acquisition_period\"");
        replace(element, dampingValue, seconds);
        std::string second = damping;
        replace(second, "name=\"pv_damping\"", "name=\"sv_acquisition_period\"");
        replace(second, dampingValue, timeOfDay);
        std::string text = original;
        text.insert(end, element + second);
        return text;
    };
    const std::string timeOfDay = "<fdt:Variant dataType=\"ascii\"><fdt:StringData "
                                  "string=\"02.500 s\"/></fdt:Variant>";

    ASSERT_TRUE(import(withTimes(numberVariant("float", "1.5"), timeOfDay)))
        << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(value("acquisition_period"), "48000");
    EXPECT_EQ(value("sv_acquisition_period"), "80000");

    const auto before = values();
    EXPECT_FALSE(import(withTimes(numberVariant("float", "200000"), timeOfDay)));
    EXPECT_EQ(values(), before);
    EXPECT_EQ(errorMessages().back(), "PT-101: VARIABLE acquisition_period: the value '200000' is "
                                      "no time this variable holds");
}

} // namespace
