// The DTM information document of clsFDT12BusinessObject: the DTM's identity and one device-type
// entry per DD library installed under the DTM's registry key.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/FileUtil.h"
#include "Lib/common/LibraryInfo.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/xmlTools.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"
#include "platform/win/Files.h"
#include "platform/xml/Document.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace lib {

namespace {

constexpr char kSource[] = "clsFDT12BusinessObject";
constexpr std::string_view kCatalogueKeyPath =
    "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Framewright Edition 2\\Components";
constexpr std::string_view kBusCategoriesStart = "<fdt:BusCategories>";
constexpr std::string_view kBusCategoriesEnd = "</fdt:BusCategories>";
constexpr std::string_view kUnknownId = "255";

struct Classification {
    std::string_view word;
    std::string_view name;
};

// The first word found wins, so the order decides a text that names two kinds.
constexpr Classification kClassifications[] = {
    {"flow", "flow"},
    {"level", "level"},
    {"pressure", "pressure"},
    {"temperature", "temperature"},
    {"valve", "valve"},
    {"positioner", "positioner"},
    {"actuator", "actuator"},
    {"nc/rc", "nc_rc"},
    {"encoder", "encoder"},
    {"speed drive", "speedDrive"},
    {"hmi", "hmi"},
    {"analog input", "analogInput"},
    {"analog output", "analogOutput"},
    {"digital input", "digitalInput"},
    {"digital output", "digitalOutput"},
    {"electrochemical analyser", "electrochemicalAnalyser"},
    {"dtm specific", "dtmSpecific"},
};

std::string escaped(const std::string& text) {
    return XmlEscape(Variant(text));
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string textValue(const std::shared_ptr<const platform::registry::RegistryKey>& key,
                      std::string_view name, const std::string& defaultValue) {
    std::string text = defaultValue;
    ignoreErrors(
        [&] { text = RegUtil::ReadRegValue(key, name, Variant(defaultValue)).toString(); });
    return text;
}

/// The file of this library, whose date is the software date of the information document.
std::filesystem::path libraryFile() {
    return TemplateFolder().parent_path() / ("lib" + LibraryInfo::name() + ".so");
}

/// The bus-categories element of a DD library's "DtmSupportedBusCategories.xml"; empty when
/// there is none. The file goes into the document as it stands, so one that is no well-formed
/// element is refused rather than allowed to break the document or add to it.
std::string supportedBusCategoriesXml(platform::hart::KernelInformation* information) {
    if (!information)
        return {};
    const auto text =
        trimmed(ReadTemplateFile("DtmSupportedBusCategories.xml", GetDDFolder(*information)));
    if (text.empty())
        return {};
    // The prefix is declared only by the document the element goes into.
    platform::xml::Document document;
    if (!text.starts_with(kBusCategoriesStart) || !text.ends_with(kBusCategoriesEnd) ||
        !document.loadXML("<r xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">" + text + "</r>") ||
        document.documentElement().childNodes().length() != 1)
        return {};
    return text;
}

} // namespace

/// The supported-languages element of a DD library: the non-zero ids its DD folder's
/// "DtmSupportedLanguages.xml" lists, or German, English and French when it lists no file or one
/// that cannot be read.
std::string
clsFDT12BusinessObject::GetSupportedLanguagesXml(platform::hart::KernelInformation* information) {
    std::vector<std::int32_t> ids = kDefaultLanguages;
    if (information)
        if (auto list = ReadSupportedLanguages(*information);
            list.kind == LanguageList::Kind::Listed)
            ids = std::move(list.ids);
    std::string languages = "<fdt:SupportedLanguages>";
    for (const auto id : ids)
        languages += "<fdt:LanguageId languageId=\"" + std::to_string(id) + "\"/>";
    return languages + "</fdt:SupportedLanguages>";
}

std::string clsFDT12BusinessObject::MapDeviceClassification(std::string_view description) {
    std::string lower(description);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& row : kClassifications)
        if (lower.find(row.word) != std::string::npos)
            return std::string(row.name);
    return "dtmSpecific";
}

std::shared_ptr<platform::hart::KernelInformation>
clsFDT12BusinessObject::CreateKernelInformation(const std::string& subKeyName) {
    const auto dot = subKeyName.find('.');
    const auto progId =
        dot == std::string::npos ? subKeyName : subKeyName.substr(0, dot) + ".KernelInformation";
    // Only classes the class registry knows are made: the registry's key names choose among
    // them, never a file to load.
    return platform::com::CreateObjectAs<platform::hart::KernelInformation>(progId);
}

std::string clsFDT12BusinessObject::GetInformation() {
    return stateChecked(DtmEntry::GetInformation, std::string(), [&] {
        const platform::registry::RegistryAccess registry;
        std::shared_ptr<const platform::registry::RegistryKey> key;
        ignoreErrors([&] { key = registry.KeyFromPath(DtmKey); });
        std::int16_t outside = 0;
        ignoreErrors([&] {
            outside = RegUtil::ReadRegValue(key, "UpdateCatalogInProcess", Variant()).toInt16();
        });
        if (outside != 0) {
            // The outside extractor is driven by late-bound calls, which this platform does not
            // offer: a catalogue that asks for it gets a clear error, not an invented answer.
            platform::com::CreateObject("Ostrell.Extractor");
            throw ComError(E_NOTIMPL, kSource,
                           "the outside catalogue extractor Ostrell.Extractor is not supported");
        }
        const auto answer = GetLibraryInformation();
        TraceFdtCall("IDtmInformation_GetInformation\r\nresult: " + answer);
        if (m_XmlTester)
            m_XmlTester->Test(answer, "IDtmInformation_GetInformation result");
        return answer;
    });
}

std::string clsFDT12BusinessObject::GetLibraryInformation() {
    if (m_InformationTemplate.empty()) {
        m_InformationTemplate = ReadTemplateFile("DtmInformation.XML", "");
        m_DeviceTypeTemplate = ReadTemplateFile("DtmDeviceType.XML", "");
    }
    const platform::registry::RegistryAccess registry;
    std::shared_ptr<const platform::registry::RegistryKey> dtmKey;
    ignoreErrors([&] { dtmKey = registry.KeyFromPath(DtmKey); });
    std::string answer;
    if (dtmKey) {
        std::string entries;
        for (const auto& subKey : dtmKey->SubKeys()) {
            std::shared_ptr<platform::hart::KernelInformation> information;
            ignoreErrors([&] { information = CreateKernelInformation(subKey->Name()); });
            if (information)
                entries += deviceTypeEntry(subKey->Name(), *information);
        }
        if (!entries.empty()) {
            // A library date that cannot be read stays empty: no other file's date may stand in
            // for it.
            const auto date = FileDate(libraryFile()).value_or("");
            answer = FillTemplate(m_InformationTemplate,
                                  {{"$(ComponentName)", escaped(LibraryInfo::name())},
                                   {"$(SoftwareVendor)", escaped(LibraryInfo::vendor())},
                                   {"$(SoftwareVersion)", escaped(LocalVersion())},
                                   {"$(SoftwareDate)", escaped(date)},
                                   {"$(DtmDeviceTypes)", entries}});
        }
    }
    TraceFdtCall("GetLibraryInformation\r\nresult: " + answer);
    if (m_XmlTester)
        m_XmlTester->Test(answer, "GetLibraryInformation result");
    return answer;
}

std::string
clsFDT12BusinessObject::deviceTypeEntry(const std::string& subKeyName,
                                        platform::hart::KernelInformation& information) {
    const platform::registry::RegistryAccess registry;
    std::shared_ptr<const platform::registry::RegistryKey> key;
    ignoreErrors([&] { key = registry.KeyFromPath(std::string(DtmKey) + "\\" + subKeyName); });

    std::string version = textValue(key, "DDVersion", "");
    if (version.empty()) {
        ignoreErrors([&] {
            const auto catalogue = registry.KeyFromPath(kCatalogueKeyPath);
            const auto entry = catalogue ? catalogue->subKey(information.Name()) : nullptr;
            version = textValue(entry, "TechnicalDescription", "");
        });
        std::replace(version.begin(), version.end(), ':', '-');
        std::replace(version.begin(), version.end(), ';', '-');
    }
    std::string manufacturerId(kUnknownId);
    std::string deviceId(kUnknownId);
    if (!version.empty()) {
        const auto first = version.find('-');
        if (first != std::string::npos) {
            const auto second = version.find('-', first + 1);
            manufacturerId = version.substr(first + 1, second - (first + 1));
            if (second != std::string::npos)
                deviceId = version.substr(second + 1, version.find('-', second + 1) - (second + 1));
        }
    }

    const auto ddFile =
        std::filesystem::path(platform::win::toNativeSeparators(information.DDFolder())) /
        information.DDFileName();
    const auto ddDate = FileDate(ddFile);
    if (!ddDate)
        throw ComError(E_FAIL, kSource, "cannot read the date of the DD file " + ddFile.string());

    const auto* name = key ? key->Values().find("Description") : nullptr;
    if (!name)
        throw ComError(E_FAIL, kSource,
                       std::string(DtmKey) + "\\" + subKeyName + " has no value 'Description'");
    const std::string deviceDescription =
        textValue(key, "DeviceDescription", information.Description());
    const auto dash = version.find('-');
    std::string deviceInfo =
        escaped(textValue(key, "Description", information.Name()) + ":" + deviceDescription) +
        "&#10;" +
        escaped("DD-Vers.:" + (dash == std::string::npos ? version : version.substr(dash + 1)));
    const auto ddFolder = GetDDFolder(information);
    // Free text of the DD folder: escaped like every other value, so that it cannot break the
    // document.
    if (const auto identification = trimmed(ReadTemplateFile("identdata.dat", ddFolder));
        !identification.empty())
        deviceInfo += ";" + escaped(identification);

    // The DD folder's own icon when it has one; the folder, not the file name, decides where
    // that is, whatever dots the folder's name holds.
    const auto ownIcon = platform::win::toNativeSeparators(ddFolder + "\\Device.Ico");
    const auto icon = FileExists(ownIcon) ? escaped(ownIcon)
                                          : escaped((TemplateFolder().parent_path()).string()) +
                                                "/" + LibraryInfo::name() + "/DevIcon.ico";

    auto entry =
        FillTemplate(m_DeviceTypeTemplate,
                     {{"$(ManufacturerId)", escaped(manufacturerId)},
                      {"$(DeviceId)", escaped(deviceId)},
                      {"$(DeviceInfo)", deviceInfo},
                      {"$(Classification)", escaped(MapDeviceClassification(deviceDescription))},
                      {"$(DtmName)", escaped(name->Value().toString())},
                      {"$(VendorName)", escaped(textValue(key, "Vendor", information.Vendor()))},
                      {"$(DtmVersion)", escaped(textValue(key, "Version", information.Version()))},
                      {"$(DtmDate)", escaped(textValue(key, "Date", *ddDate))},
                      {"$(SubDeviceType)", escaped(subKeyName)},
                      {"$(DeviceIconElement)", "<fdt:DeviceIcon path=\"" + icon + "\"/>"},
                      {"$(SUPPORTED_LANGUAGES)", GetSupportedLanguagesXml(&information)}});

    if (const auto categories = supportedBusCategoriesXml(&information); !categories.empty()) {
        const auto start = entry.find(kBusCategoriesStart);
        const auto end = start == std::string::npos ? start : entry.find(kBusCategoriesEnd, start);
        if (end == std::string::npos)
            throw ComError(E_FAIL, kSource,
                           "the device-type template has no bus-categories element");
        entry.replace(start, end + kBusCategoriesEnd.size() - start, categories);
    }
    return entry;
}

} // namespace lib
