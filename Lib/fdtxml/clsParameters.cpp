#include "Lib/fdtxml/clsParameters.h"

#include "Lib/common/RegUtil.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/DeviceClassification.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

namespace lib {

namespace {

using namespace platform::hart;

constexpr const char* kSource = "clsParameters";
constexpr std::string_view kBusCategoryName = "__TSY__BUSCATEGORY";

DDObjectRef variableRef(std::string_view name) {
    return DDObjectRef(std::string(name), DDObjectKind::Variable);
}

/// `text` with every occurrence of `from` replaced by `to`.
std::string replaceAll(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from)
            c = to;
    return text;
}

/// The pieces of `text` between its dashes.
std::vector<std::string> splitAtDashes(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto dash = text.find('-', start);
        pieces.push_back(text.substr(start, dash - start));
        if (dash == std::string::npos)
            return pieces;
        start = dash + 1;
    }
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

/// The local calendar date of a file's last change as "yyyy-mm-dd"; none when it cannot be read.
std::optional<std::string> fileDate(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return std::nullopt;
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text);
}

} // namespace

clsParameters::clsParameters() = default;
clsParameters::~clsParameters() = default;

void clsParameters::SetFDTBusinessObject(const std::shared_ptr<IFdtModelProvider>& provider) {
    m_BusinessObject = provider;
}

void clsParameters::SetDDComponents(const std::shared_ptr<CDDComponents>& components) {
    m_ComponentModel = components;
    m_XmlConverter.SetComponentModel(components);
    m_LanguageID = "en";
    if (components)
        if (const auto gui = components->DDDTMGUI())
            m_LanguageID = gui->LanguageID();
}

void clsParameters::SetDDMenu(std::optional<DDMenu> menu) {
    m_Menu = menu ? std::make_unique<DDMenu>(std::move(*menu)) : nullptr;
}

CDDComponents& clsParameters::components() const {
    if (!m_ComponentModel)
        throw ComError(E_POINTER, kSource, "no component set");
    return *m_ComponentModel;
}

std::string clsParameters::TranslateText(const std::string& text) const {
    return SelectLanguageText(text, Variant(m_LanguageID.empty() ? "en" : m_LanguageID));
}

// ---- the document ----------------------------------------------------------------------------

std::string clsParameters::GetParameters(const std::string& /*parameterPath*/) {
    std::string text = "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMParameterSchema.xml\" "
                       "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" ";
    text += BuildStateAttributes();
    text += ">";
    text += BuildDtmDeviceType();
    text += BuildDtmDevice();
    text += "</FDT>";
    return text.empty() ? std::string("<FDT/>") : text;
}

std::string clsParameters::BuildStateAttributes() const {
    const auto set = m_ComponentModel;
    const std::int32_t storage = modFDTDataModel::GetStorageState(set);
    const std::int32_t dataSet = modFDTDataModel::GetDataSetState(set);
    const char* stateName = "";
    switch (dataSet) {
    case modFDTDataModel::dsDefault:
        stateName = "default";
        break;
    case modFDTDataModel::dsValidModified:
        stateName = "validModified";
        break;
    case modFDTDataModel::dsAllDataLoaded:
        stateName = "allDataLoaded";
        break;
    default:
        break;
    }
    // Peers compare the root's text: one blank after "transient", two after "persistent".
    std::string text = storage == modFDTDataModel::ssTransient
                           ? "fdt:storageState=\"transient\" "
                           : "fdt:storageState=\"persistent\"  ";
    return text + "fdt:dataSetState=\"" + stateName + "\"";
}

std::string clsParameters::DeviceIconElement() const {
    const auto icon = TemplateFolder() / "DevIcon.ico";
    return "<fdt:DeviceIcon path=\"" + XmlEscape(Variant(icon.string())) + "\"/>";
}

std::string clsParameters::GetDDFolder(KernelInformation& information) const {
    // Only an extension of up to four characters is cut: a dot further left is part of the name.
    std::string file = information.DDFileName();
    if (file.size() >= 5)
        if (const auto dot = file.find('.', file.size() - 5); dot != std::string::npos)
            file.resize(dot);
    return information.DDFolder() + "\\" + file;
}

std::string clsParameters::DDFileDate(KernelInformation& information) const {
    const std::filesystem::path file =
        std::filesystem::path(information.DDFolder()) / information.DDFileName();
    if (auto date = fileDate(file))
        return *date;
    return platform::com::formatIsoDate(
        std::floor(platform::async::Dispatcher::current().clock().localNow()));
}

std::string clsParameters::BuildDtmDeviceType() const {
    const std::string text = ReadTemplateFile(kTemplateFile, "");
    const auto information = components().KernelInformation();
    if (!information)
        return text;

    const platform::registry::RegistryAccess registry;
    const auto catalogue = registry.KeyFromPath(kCatalogueKeyPath);
    std::string keyPath(RegUtil::kDtmKeyPath);
    keyPath += '\\';
    keyPath += components().DataModelClass();
    const auto key = registry.KeyFromPath(keyPath);
    const auto value = [&](std::string_view name, const std::string& defaultValue) {
        return RegUtil::ReadRegValue(key, name, Variant(defaultValue)).toString();
    };
    const auto escaped = [](const std::string& text) { return XmlEscape(Variant(text)); };

    std::string version = value("DDVersion", "");
    if (version.empty()) {
        ignoreErrors([&] {
            const auto entry = catalogue ? catalogue->subKey(information->Name()) : nullptr;
            version = RegUtil::ReadRegValue(entry, "TechnicalDescription", Variant("")).toString();
        });
        version = replaceAll(replaceAll(version, ':', '-'), ';', '-');
    }
    std::string manufacturerId = "255";
    std::string deviceId = "255";
    if (!version.empty()) {
        const auto pieces = splitAtDashes(version);
        if (pieces.size() > 1)
            manufacturerId = pieces[1];
        if (pieces.size() > 2)
            deviceId = pieces[2];
    }

    const std::string deviceDescription = value("DeviceDescription", information->Description());
    const auto dash = version.find('-');
    std::string deviceInfo =
        escaped(value("Description", information->Name()) + ":" + deviceDescription) + "&#10;" +
        escaped("DD-Vers.:" + (dash == std::string::npos ? version : version.substr(dash + 1)));
    // The DD folder's identification text is free text: escaped like every other value, so that
    // it cannot break the document.
    if (const auto identification =
            trimmed(ReadTemplateFile("identdata.dat", GetDDFolder(*information)));
        !identification.empty())
        deviceInfo += ";" + escaped(identification);

    // A DD library registered without a name is reported, not shown under an invented one.
    const auto* name = key ? key->Values().find("Description") : nullptr;
    if (!key)
        throw ComError(E_FAIL, kSource, "the DD library has no key " + keyPath);
    if (!name)
        throw ComError(E_FAIL, kSource, keyPath + " has no value 'Description'");

    // One pass: no registry value or DD text is searched for placeholders again.
    return FillTemplate(text,
                        {{"$(ManufacturerId)", escaped(manufacturerId)},
                         {"$(DeviceId)", escaped(deviceId)},
                         {"$(DeviceInfo)", deviceInfo},
                         {"$(Classification)", escaped(DeviceClassification(deviceDescription))},
                         {"$(DtmName)", escaped(name->Value().toString())},
                         {"$(VendorName)", escaped(value("Vendor", information->Vendor()))},
                         {"$(DtmVersion)", escaped(value("Version", information->Version()))},
                         {"$(DtmDate)", escaped(value("Date", DDFileDate(*information)))},
                         {"$(SubDeviceType)", escaped(components().DataModelClass())},
                         {"$(DeviceIconElement)", DeviceIconElement()}});
}

std::string clsParameters::BuildDtmDevice() {
    std::int32_t pollingAddress = 0;
    std::string tag;
    std::string longAddress;
    const auto channel = components().HARTComm();
    if (!channel)
        throw ComError(E_POINTER, kSource, "the component set has no command channel");
    channel->GetAddressInformation(pollingAddress, tag, longAddress);
    return "<DtmDevice" + m_XmlConverter.xmlConvertAttribute("fdt:tag", Variant(tag)) + ">" +
           "<fdt:ChannelReferences><fdt:ChannelReference idref=\"PV_PRIMARY_VARIABLE_ID\"/>"
           "<fdt:ChannelReference idref=\"PV_PRIMARY_VARIABLE_UNIT_ID\"/></fdt:ChannelReferences>"
           "<BusInformation><SlaveAddress slaveAddress=\"" +
           std::to_string(pollingAddress) + "\"/></BusInformation>" + BuildExportedVariables() +
           "</DtmDevice>";
}

std::string clsParameters::BuildExportedVariables() {
    std::string name;
    if (const auto information = components().KernelInformation())
        name = TranslateText(information->Name());
    std::string text = "<ExportedVariables><fdt:DtmVariables" +
                       m_XmlConverter.xmlConvertAttribute("name", Variant(name)) + ">";
    if (m_Menu)
        text += BuildMenuVariables();
    text += BuildBusCategoryVariables();
    return text + "</fdt:DtmVariables></ExportedVariables>";
}

std::string clsParameters::BuildMenuVariables() {
    auto& set = components();
    const auto database = set.DDWorkerDB();
    if (!database)
        throw ComError(E_POINTER, kSource, "the component set has no worker database");
    std::int32_t pollingAddress = 0;
    std::string tag;
    std::string longAddress;
    if (const auto channel = set.HARTComm())
        channel->GetAddressInformation(pollingAddress, tag, longAddress);

    std::string text =
        "<fdt:DtmVariables" +
        m_XmlConverter.xmlConvertAttribute("name", Variant(TranslateText(set.DataModelClass()))) +
        ">";
    for (const DDMenuItem& item : m_Menu->Items()) {
        const auto& reference = item.Reference();
        if (reference.Kind() != DDObjectKind::Variable)
            continue;
        const auto entry = database->ReadObject(reference);
        if (!entry)
            throw ComError(E_FAIL, kSource,
                           "the data set holds no variable '" + reference.Name() + "'");
        DDVariable variable = entry->MakeVariable();
        const auto& name = reference.Name();
        // The address the command channel uses is the one the frame must see.
        if (name == "tag" || name == "longTag") {
            variable.SetValue(Variant(tag));
        } else if (name == "polling_address") {
            variable.SetValue(Variant(pollingAddress));
        } else {
            if (variable.TypeInfo().TypeCode() == ddvTNotComputed) {
                const auto guard = set.DDKernelExtension();
                auto computed = guard ? guard->ReadVariable(reference) : std::nullopt;
                if (!computed)
                    throw ComError(E_FAIL, kSource, "the variable '" + name + "' cannot be read");
                variable = std::move(*computed);
            }
            if (variable.Value().isNull() || variable.Value().isEmpty()) {
                m_ErrorsDetected = m_ErrorsDetected || variable.ErrorCode() != 0;
                continue;
            }
        }
        text += m_XmlConverter.xmlConvertDtmVariable(variable, item.IsReadOnly());
        m_ErrorsDetected = m_ErrorsDetected || variable.ErrorCode() != 0;
    }
    return text + "</fdt:DtmVariables>";
}

std::string clsParameters::BuildBusCategoryVariables() const {
    auto& set = components();
    std::optional<DDVariable> variable;
    ignoreErrors([&] {
        if (const auto database = set.DDWorkerDB())
            if (const auto entry = database->ReadObject(variableRef(kBusCategoryName)))
                variable = entry->MakeVariable();
    });
    if (!variable)
        return {};
    if (variable->TypeInfo().TypeCode() == ddvTNotComputed)
        if (const auto kernel = set.DDKernel())
            if (auto computed = kernel->ReadVariable(variableRef(kBusCategoryName)))
                variable = std::move(computed);
    if (variable->Value().isNull() || variable->Value().isEmpty())
        variable->SetValue(Variant(static_cast<std::int16_t>(0)));
    return "<fdt:DtmVariables name=\"Bus Category\">" +
           m_XmlConverter.xmlConvertDtmVariable(*variable, false) + "</fdt:DtmVariables>";
}

} // namespace lib
