/*
 * Answers the document side of a DTM: the catalogue entry of the library, the channel collection,
 * comparing and verifying data sets, and the printed documentation of a function. The entry points
 * run their work through the life cycle object's state or guard wrappers, trace the result and,
 * where a tester exists, test the XML answers. Component sets, functions and life cycle belong to
 * the business object and are fetched from it at each use. Two things outlive a call: the
 * templates read for the catalogue, and the diagnosis component, which InitCompare makes, Compare
 * uses and ReleaseCompare drops.
 */
#include "Lib/dtm/DtmDocuments.h"

#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/CLockObject.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FDTObjectsConst.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/LibraryInfo.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/clsFDT12SimpleChannel.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/dtm/DataSetVerification.h"
#include "Lib/dtm/DtmFunctions.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/fdtxml/clsDiagnosis.h"
#include "Lib/fdtxml/clsDocumentation.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/WholeFile.h"
#include "platform/fdt/ChannelCollection.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/fdt/IFdtTopology.h"
#include "platform/hart/DDList.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDPrint.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"
#include "platform/win/Files.h"
#include "platform/xml/Document.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

namespace lib {

namespace {
using platform::hart::DDMenu;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

// Asked for first by GetOfflineCompareMenu; a DD without this menu is compared along its
// up/download menu instead.
constexpr char kOfflineCompareMenu[] = "__TSY__OfflineCompareMenu";
// Appended to a menu name to find its print variant, so "abc" is looked up as "abc_print" before
// "abc" itself.
constexpr char kPrintSuffix[] = "_print";
constexpr char kRoleTooLow[] = "User role too low to perform this operation.";
/// The DD library's standard menu number of the up/download menu.

/// Verify modes of the configuration.
enum VerifyMode : std::int32_t { kVerifyAll = 0, kVerifyWritable = 1, kVerifyNothing = 2 };

const char* boolText(bool value) {
    return value ? "True" : "False";
}

using platform::hart::DDList;
using platform::hart::WorkerDBEntry;

// A function call with this prefix is a print request and not a function document: "INTERNALabc"
// starts a job with "abc".
constexpr std::string_view kInternalPrint = "INTERNAL";
// The answer of documentFunction until a writer has delivered something, so a failed print still
// yields well-formed XML.
constexpr char kEmptyDocument[] = "<FDT/>";
constexpr char kConnectionMenu[] = "__TSY__connection_menu";
constexpr char kProgressTitle[] = "__TSY__ProgressTitle";
constexpr char kNoParameters[] = "No parameters defined for function Id : __ID__";
constexpr char kTrendView[] = " [TSYHKV_H__301Ctrl.ctrlStdTrend]";
constexpr char kTrendPrintType[] = "BMP,640,480";
constexpr std::int32_t kPrintingText = 22100;
constexpr std::int32_t kTrendTitleText = 1513;

/// How one standard or DTM function is documented: one standard menu of the DD library, on one of
/// the two sets, under a string-table title (0: the literal title).
struct DocumentedFunction {
    // Compared with the function id of the call; menuFunction returns the first row that matches,
    // so ids must stay unique.
    std::int32_t id;
    // True takes the online set as it stands, which may be nullptr; false requests the offline set
    // first, so that it is built when missing.
    bool online;
    // Number handed to the information object's MenuName, which gives the DD's own name for that
    // menu.
    std::int32_t menu;
    std::int32_t titleText;
    // Used only when titleText is 0. The row for 2049 has 0 and an empty text, so its document
    // gets an empty title.
    std::string_view title;
};

// The titles are those of the documents, some of which differ from the function list's labels.
constexpr std::array<DocumentedFunction, 8> kMenuFunctions = {{
    {2, true, 6, 1504, ""},
    {16, true, 4, 1512, ""},
    {32, true, 11, 1502, ""},
    {64, true, 3, 1502, ""},
    {128, true, 8, 0, "Service"},
    {512, true, 7, 1512, ""},
    {1024, true, 10, 1512, ""},
    {2049, false, 12, 0, ""},
}};

// The pointer refers into the constant table and stays valid for the whole run. nullptr sends
// documentFunction on to the functions registered for the DD class.
const DocumentedFunction* menuFunction(std::int32_t id) {
    for (const auto& function : kMenuFunctions)
        if (function.id == id)
            return &function;
    return nullptr;
}

constexpr char kSource[] = "clsFDT12BusinessObject";
constexpr std::string_view kCatalogueKeyPath =
    "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Framewright Edition 2\\Components";
constexpr std::string_view kBusCategoriesStart = "<fdt:BusCategories>";
constexpr std::string_view kBusCategoriesEnd = "</fdt:BusCategories>";
// Stands for the manufacturer or device id when the version text does not supply one.
constexpr std::string_view kUnknownId = "255";

// One lower-case search word and the classification name written into the catalogue when the word
// occurs anywhere in the description.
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

// For text values that go into a template. Pieces that are already markup must not pass through
// here, or their tags would turn into plain text.
std::string escaped(const std::string& text) {
    return XmlEscape(Variant(text));
}

// Reads one registry value as text. The default is stored first and errors are swallowed, so a
// read that throws leaves the default, and callers never have to handle a failure.
std::string textValue(const std::shared_ptr<const platform::registry::RegistryKey>& key,
                      std::string_view name, const std::string& defaultValue) {
    std::string text = defaultValue;
    ignoreErrors(
        [&] { text = RegUtil::ReadRegValue(key, name, Variant(defaultValue)).toString(); });
    return text;
}

/// The file of this library, whose date is the software date of the information document.
std::filesystem::path libraryFile() {
    // For a library name "abc" this is "libabc.so" in the folder that contains the template
    // folder.
    return TemplateFolder().parent_path() / ("lib" + LibraryInfo::name() + ".so");
}

/// The bus-categories element of a DD library's "DtmSupportedBusCategories.xml"; empty when
/// there is none. The file goes into the document as it stands, so one that is no well-formed
/// element is refused rather than allowed to break the document or add to it.
std::string supportedBusCategoriesXml(platform::hart::KernelInformation* information) {
    if (!information)
        return {};
    // Trimmed first, because the tests below want the element's tags at the very start and end; a
    // trailing line break in the file would otherwise make it look malformed.
    const auto text = std::string(trimWhiteSpace(
        ReadTemplateFile("DtmSupportedBusCategories.xml", GetDDFolder(*information))));
    if (text.empty())
        return {};
    // The prefix is declared only by the document the element goes into.
    platform::xml::Document document;
    // The text is parsed inside a helper root that declares the fdt prefix. Counting the root's
    // children catches what the start and end tests let through: two complete elements in a row
    // also begin and end with the right tags, but give two children and are refused.
    if (!text.starts_with(kBusCategoriesStart) || !text.ends_with(kBusCategoriesEnd) ||
        !document.loadXML("<r xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">" + text + "</r>") ||
        document.documentElement().childNodes().length() != 1)
        return {};
    return text;
}

// One channel to offer; GetChannels passes these fields unchanged to InitChannel and adds the
// channel to the collection under its id.
struct ChannelRow {
    const char* name;
    const char* id;
    std::uint8_t length;
    const char* type;
};

// The ids are those the parameter document names in its channel references.
constexpr ChannelRow kChannels[] = {
    {"PV_PRIMARY_VARIABLE", "PV_PRIMARY_VARIABLE_ID", 4, "float"},
    {"PV_PRIMARY_VARIABLE_UNIT", "PV_PRIMARY_VARIABLE_UNIT_ID", 1, "byte"},
};

} // namespace

DtmDocuments::DtmDocuments(clsFDT12BusinessObject& owner) : m_owner(owner) {}

DtmDocuments::~DtmDocuments() = default;

// This accessor and the two below ask the owner on every call instead of keeping a pointer, so
// they follow whatever the business object holds at that moment.
DtmLifeCycle& DtmDocuments::life() const noexcept {
    return m_owner.lifeCycle();
}

DtmComponentSets& DtmDocuments::sets() const noexcept {
    return m_owner.sets();
}

DtmFunctions& DtmDocuments::functions() const noexcept {
    return m_owner.functions();
}

// Builds the software version of the catalogue from exactly three numbers. A fourth part is
// dropped and a missing one becomes 0, so "1.4" gives "1.4.0".
std::string DtmDocuments::LocalVersion() {
    // "1.04.0189" and "1.4.189" both give "1.4.189": each number loses its leading zeros.
    const std::string version = LibraryInfo::version();
    std::string text;
    std::size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const auto end = version.find('.', start);
        // For "1.04.0189" the pieces are "1", "04" and "0189". Without a further dot the count is
        // npos, which substr clips to the end of the text.
        const auto piece = version.substr(start, end == std::string::npos ? end : end - start);
        // Must start at 0 for each part: from_chars leaves the number untouched when the piece is
        // empty, has no leading digit or is too large, and such a part then reads as 0.
        unsigned number = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), number);
        text += (part ? "." : "") + std::to_string(number);
        // Moving to the end of the text keeps the next substr within range and makes the remaining
        // pieces empty.
        if (end == std::string::npos)
            start = version.size();
        else
            start = end + 1;
    }
    return text;
}

/// The supported-languages element of a DD library: the non-zero ids its DD folder's
/// "DtmSupportedLanguages.xml" lists, or German, English and French when it lists no file or one
/// that cannot be read.
std::string DtmDocuments::GetSupportedLanguagesXml(platform::hart::KernelInformation* information) {
    std::vector<std::int32_t> ids = DtmLifeCycle::kDefaultLanguages;
    if (information)
        if (auto list = DtmLifeCycle::ReadSupportedLanguages(*information);
            list.kind == DtmLifeCycle::LanguageList::Kind::Listed)
            ids = std::move(list.ids);
    std::string languages = "<fdt:SupportedLanguages>";
    for (const auto id : ids)
        languages += "<fdt:LanguageId languageId=\"" + std::to_string(id) + "\"/>";
    return languages + "</fdt:SupportedLanguages>";
}

// Chooses the classification by substring search in table order, ignoring case. "Pressure level
// sensor" gives "level", because that row stands before "pressure"; a text with none of the words
// gives "dtmSpecific".
std::string DtmDocuments::MapDeviceClassification(std::string_view description) {
    std::string lower(description);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& row : kClassifications)
        if (lower.find(row.word) != std::string::npos)
            return std::string(row.name);
    return "dtmSpecific";
}

std::shared_ptr<platform::hart::KernelInformation>
DtmDocuments::CreateKernelInformation(const std::string& subKeyName) {
    // The registry key is named after one class of the DD library, and the part before the first
    // dot is shared: "Abc.DDDataModel" leads to "Abc.KernelInformation". A name without a dot is
    // used as it is.
    const auto dot = subKeyName.find('.');
    const auto progId =
        dot == std::string::npos ? subKeyName : subKeyName.substr(0, dot) + ".KernelInformation";
    // Only classes the class registry knows are made: the registry's key names choose among
    // them, never a file to load.
    return platform::com::CreateObjectAs<platform::hart::KernelInformation>(progId);
}

std::string DtmDocuments::GetInformation() {
    return life().stateChecked(DtmEntry::GetInformation, std::string(), [&] {
        const platform::registry::RegistryAccess registry;
        std::shared_ptr<const platform::registry::RegistryKey> key;
        ignoreErrors([&] { key = registry.KeyFromPath(clsFDT12BusinessObject::DtmKey); });
        // Stays 0 when the key or the value cannot be read, so the library then answers with its
        // own catalogue.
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
        life().TraceFdtCall("IDtmInformation_GetInformation\r\nresult: " + answer);
        if (auto* tester = life().xmlTester())
            tester->Test(answer, "IDtmInformation_GetInformation result");
        return answer;
    });
}

// Builds one device-type entry for each subkey of the DTM key whose information object can be
// made, and puts them into the outer template. Without the key or without a single entry the
// answer is an empty string, not an empty document.
std::string DtmDocuments::GetLibraryInformation() {
    // Both templates are read together and kept for later calls; only the outer one is tested, so
    // an empty outer template is read again next time.
    if (m_InformationTemplate.empty()) {
        m_InformationTemplate = ReadTemplateFile("DtmInformation.XML", "");
        m_DeviceTypeTemplate = ReadTemplateFile("DtmDeviceType.XML", "");
    }
    const platform::registry::RegistryAccess registry;
    std::shared_ptr<const platform::registry::RegistryKey> dtmKey;
    ignoreErrors([&] { dtmKey = registry.KeyFromPath(clsFDT12BusinessObject::DtmKey); });
    std::string answer;
    if (dtmKey) {
        std::string entries;
        for (const auto& subKey : dtmKey->SubKeys()) {
            std::shared_ptr<platform::hart::KernelInformation> information;
            // A subkey whose class cannot be made is passed over. An error from deviceTypeEntry is
            // not caught here and ends the whole catalogue, so an incomplete entry never appears
            // in it.
            ignoreErrors([&] { information = CreateKernelInformation(subKey->Name()); });
            if (information)
                entries += deviceTypeEntry(subKey->Name(), *information);
        }
        if (!entries.empty()) {
            // A library date that cannot be read stays empty: no other file's date may stand in
            // for it.
            const auto date = FileDate(libraryFile()).value_or("");
            // The entries go in unescaped because they are finished XML; the single values are
            // text and have to be escaped.
            answer = FillTemplate(m_InformationTemplate,
                                  {{"$(ComponentName)", escaped(LibraryInfo::name())},
                                   {"$(SoftwareVendor)", escaped(LibraryInfo::vendor())},
                                   {"$(SoftwareVersion)", escaped(LocalVersion())},
                                   {"$(SoftwareDate)", escaped(date)},
                                   {"$(DtmDeviceTypes)", entries}});
        }
    }
    life().TraceFdtCall("GetLibraryInformation\r\nresult: " + answer);
    if (auto* tester = life().xmlTester())
        tester->Test(answer, "GetLibraryInformation result");
    return answer;
}

// Fills the device-type template for one DD library. Registry values take precedence and the
// information object supplies most of the defaults. A missing "Description" value or an unreadable
// date of the DD file raises E_FAIL.
std::string DtmDocuments::deviceTypeEntry(const std::string& subKeyName,
                                          platform::hart::KernelInformation& information) {
    const platform::registry::RegistryAccess registry;
    std::shared_ptr<const platform::registry::RegistryKey> key;
    ignoreErrors([&] {
        key = registry.KeyFromPath(std::string(clsFDT12BusinessObject::DtmKey) + "\\" + subKeyName);
    });

    // The version comes from the DTM key or, when that is empty, from the catalogue's technical
    // description. Only the latter has its colons and semicolons turned into dashes, so
    // "a:17;42:3" becomes "a-17-42-3" and can be split in the same way.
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
        // The ids are the second and third dash-separated parts: "a-17-42-3" gives manufacturer 17
        // and device 42. With "a-17" the second dash is missing, substr runs to the end for the
        // manufacturer, and the device id stays 255. A version without a dash leaves both at 255.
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
    // Needed even when the registry has a "Date" value: it is the default for that value, and
    // failing to read it ends the entry.
    const auto ddDate = FileDate(ddFile);
    if (!ddDate)
        throw ComError(E_FAIL, kSource, "cannot read the date of the DD file " + ddFile.string());

    // Looked up directly rather than through textValue, since the DTM name has no default and an
    // absent value must be noticed.
    const auto* name = key ? key->Values().find("Description") : nullptr;
    if (!name)
        throw ComError(E_FAIL, kSource,
                       std::string(clsFDT12BusinessObject::DtmKey) + "\\" + subKeyName +
                           " has no value 'Description'");
    // Used twice, as part of the device information and as the text the classification is derived
    // from.
    const std::string deviceDescription =
        textValue(key, "DeviceDescription", information.Description());
    const auto dash = version.find('-');
    // Put together from escaped pieces, because the line break between them is a character
    // reference that escaping the whole would destroy. It therefore goes into the template as it
    // is. The version is shown from after its first dash, so "a-17-42-3" appears as
    // "DD-Vers.:17-42-3".
    std::string deviceInfo =
        escaped(textValue(key, "Description", information.Name()) + ":" + deviceDescription) +
        "&#10;" +
        escaped("DD-Vers.:" + (dash == std::string::npos ? version : version.substr(dash + 1)));
    const auto ddFolder = GetDDFolder(information);
    // Free text of the DD folder: escaped like every other value, so that it cannot break the
    // document.
    if (const auto identification =
            std::string(trimWhiteSpace(ReadTemplateFile("identdata.dat", ddFolder)));
        !identification.empty())
        deviceInfo += ";" + escaped(identification);

    const auto icon = escaped(DeviceIconPath(information));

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

    // A list from the DD folder replaces the template's own element; without a usable one the
    // template's element stays.
    if (const auto categories = supportedBusCategoriesXml(&information); !categories.empty()) {
        const auto start = entry.find(kBusCategoriesStart);
        // When the start tag is missing, end takes its npos, so the single test below covers both
        // tags.
        const auto end = start == std::string::npos ? start : entry.find(kBusCategoriesEnd, start);
        if (end == std::string::npos)
            throw ComError(E_FAIL, kSource,
                           "the device-type template has no bus-categories element");
        // The length includes the closing tag, since the replacement brings its own.
        entry.replace(start, end + kBusCategoriesEnd.size() - start, categories);
    }
    return entry;
}

// Makes a fresh collection on each call, with one channel per row of the table, all sharing the
// offline set and the business object.
std::shared_ptr<platform::fdt::IFdtChannelCollection> DtmDocuments::GetChannels() {
    using Answer = std::shared_ptr<platform::fdt::IFdtChannelCollection>;
    return life().stateChecked(DtmEntry::GetChannels, Answer(), [&]() -> Answer {
        const auto collection = std::make_shared<platform::fdt::ChannelCollection>();
        m_ChannelCollection = collection;
        // Requested before the channels are made, because this call builds the sets if they do not
        // exist yet and each channel needs the offline one.
        const auto offline = sets().GetOfflineComponents();
        // One folder rule for every DD-folder file, so that the channels name the folder the
        // language and catalogue files come from.
        const auto folder = GetDDFolder(*sets().GetKernelInformation());
        for (const auto& row : kChannels) {
            const auto channel = std::make_shared<clsFDT12SimpleChannel>();
            channel->SetComponentModel(offline);
            // The channel receives a shared pointer to the business object, which must therefore
            // itself be held by a shared_ptr.
            channel->SetBusinessObject(m_owner.shared_from_this());
            channel->SetDDFolder(folder);
            channel->InitChannel(life().systemTag(), row.name, row.name, row.id, row.length,
                                 row.type);
            collection->Add(channel, row.id);
        }
        life().TraceFdtCall("IDtmChannel_GetChannels: function finished");
        // The member holds the collection only while it is being filled; from here on the caller's
        // pointer keeps it.
        m_ChannelCollection.reset();
        return collection;
    });
}

// ---- menu lookups -------------------------------------------------------------------------------

std::optional<DDMenu> DtmDocuments::GetCompareMenu(platform::hart::IDDComponents& set,
                                                   const std::string& menuName) {
    // The first lookup asks the kernel itself and ignores a failure, because a DD without the
    // special menu is a normal case that the user need not hear about.
    std::optional<DDMenu> menu;
    ignoreErrors(
        [&] { menu = set.DDKernel()->GetMenu(DDObjectRef(menuName, DDObjectKind::Menu)); });
    if (menu)
        return menu;
    // The fallback goes through the guard, which tells the set's bridge when the DD lacks it.
    ignoreErrors([&] {
        // Menu names can carry options behind the name; the lookup needs the bare name.
        const auto upDownload =
            TextBeforeOptions(set.KernelInformation()->MenuName(kUpDownloadMenuNumber));
        menu = set.DDKernelExtension()->GetMenu(DDObjectRef(upDownload, DDObjectKind::Menu));
    });
    return menu;
}

std::optional<DDMenu> DtmDocuments::GetOfflineCompareMenu(platform::hart::IDDComponents& set) {
    return GetCompareMenu(set, kOfflineCompareMenu);
}

// Finds the menu to print, preferring the variant made for printing. An empty name, a menu the
// database does not have and one the guard does not deliver all give nullopt, which callers treat
// as nothing to print.
std::optional<platform::hart::WorkerDBEntry>
DtmDocuments::GetPrintMenu(const std::string& menuName, platform::hart::IDDComponents& set) {
    if (menuName.empty())
        return std::nullopt;
    const auto database = set.DDWorkerDB();
    auto entry = database->ReadObject(DDObjectRef(menuName + kPrintSuffix, DDObjectKind::Menu));
    if (!entry)
        entry = database->ReadObject(DDObjectRef(menuName, DDObjectKind::Menu));
    if (!entry)
        return std::nullopt;
    // Through the guard, so that the menu's attributes are computed for the print.
    const auto menu = set.DDKernelExtension()->GetMenu(entry->ObjectDefinition());
    // The database entry above only decides which of the two names exists; what is returned is
    // built from the menu the guard delivered.
    if (!menu)
        return std::nullopt;
    return platform::hart::WorkerDBEntry(*menu);
}

// ---- IDtmDiagnosis ------------------------------------------------------------------------------

bool DtmDocuments::refusedForRole() {
    if (life().IsUserRoleSufficient())
        return false;
    if (const auto events = life().frameEvents())
        events->OnErrorMessage(life().systemTag(), kRoleTooLow);
    return true;
}

bool DtmDocuments::InitCompare(const std::string& systemTag) {
    return life().guarded(DtmEntry::InitCompare, false, [&] {
        const bool answer = prepareCompare(systemTag);
        life().TraceFdtCall("IDtmDiagnosis_InitCompare\r\nsystemTag: " + systemTag +
                            "\r\nresult: " + boolText(answer));
        return answer;
    });
}

// Takes the other instance from the frame, finds the compare menu in both offline sets and keeps a
// diagnosis component for the later Compare. It answers false when any of these is missing.
bool DtmDocuments::prepareCompare(const std::string& systemTag) {
    // A compare that is still open blocks a new one until ReleaseCompare has dropped its
    // component.
    if (refusedForRole() || m_DiagnosisComponent)
        return false;
    std::shared_ptr<platform::fdt::IFdtTopology> topology;
    ignoreErrors([&] {
        // The cast gives nullptr when the frame has no topology interface; without it no other
        // instance can be fetched.
        topology = std::dynamic_pointer_cast<platform::fdt::IFdtTopology>(life().container());
    });
    if (!topology)
        return false;
    std::shared_ptr<platform::fdt::IDtm> other;
    ignoreErrors([&] { other = topology->GetDtmForSystemTag(systemTag); });
    if (!other)
        return false;
    // From here on the frame has handed out the other instance: every way out that does not
    // keep it for a compare gives it back, so that the frame can let it go.
    const auto giveBack = [&] {
        ignoreErrors([&] { topology->ReleaseDtmForSystemTag(systemTag); });
        return false;
    };
    // The comparison reads the other instance's component set directly, so only a DTM that offers
    // this interface can take part.
    const auto provider = std::dynamic_pointer_cast<IFdtModelProvider>(other);
    if (!provider)
        return giveBack();
    std::shared_ptr<CDDComponents> ownSet;
    std::optional<DDMenu> ownMenu;
    ignoreErrors([&] {
        sets().GetOfflineComponents();
        // The call above makes sure the set is built; the member is then read because the
        // comparison needs the concrete set type, not the interface it returned.
        ownSet = sets().offline();
        ownMenu = GetOfflineCompareMenu(*ownSet);
    });
    if (!ownMenu)
        return giveBack();
    std::shared_ptr<CDDComponents> otherSet;
    std::optional<DDMenu> otherMenu;
    ignoreErrors([&] {
        otherSet = provider->OfflineComponentsObject();
        if (otherSet)
            otherMenu = GetOfflineCompareMenu(*otherSet);
    });
    if (!otherMenu)
        return giveBack();

    auto diagnosis = std::make_shared<clsDiagnosis>();
    // Only with this setting does the diagnosis get the frame's events to report to.
    if (sets().params().PrmCompareShowErrorVariables())
        diagnosis->EventSink(life().frameEvents());
    diagnosis->InitCompare(systemTag, ownSet, otherSet, *ownMenu, *otherMenu);
    m_DiagnosisComponent = std::move(diagnosis);
    return true;
}

// False is also the answer when the role is too low or no compare has been prepared.
bool DtmDocuments::Compare() {
    return life().guarded(DtmEntry::Compare, false, [&] {
        bool answer = false;
        if (!refusedForRole() && m_DiagnosisComponent)
            answer = m_DiagnosisComponent->Compare();
        life().TraceFdtCall(std::string("IDtmDiagnosis_Compare\r\nresult: ") + boolText(answer));
        return answer;
    });
}

bool DtmDocuments::ReleaseCompare() {
    return life().guarded(DtmEntry::ReleaseCompare, false, [&] {
        std::shared_ptr<platform::fdt::IFdtTopology> topology;
        ignoreErrors([&] {
            topology = std::dynamic_pointer_cast<platform::fdt::IFdtTopology>(life().container());
        });
        bool answer = false;
        // The frame has to release the other instance first, under the tag the component
        // remembers. If it declines, the component is kept, the answer is false and the release
        // can be asked for again.
        if (topology && m_DiagnosisComponent &&
            topology->ReleaseDtmForSystemTag(m_DiagnosisComponent->systemTag())) {
            m_DiagnosisComponent->ReleaseCompare();
            m_DiagnosisComponent.reset();
            answer = true;
        }
        life().TraceFdtCall(std::string("IDtmDiagnosis_ReleaseCompare\r\nresult: ") +
                            boolText(answer));
        return answer;
    });
}

bool DtmDocuments::Verify() {
    return life().guarded(DtmEntry::Verify, false, [&] {
        const bool answer = verifyDataSet();
        life().TraceFdtCall(std::string("IDtmDiagnosis_Verify\r\nresult: ") + boolText(answer));
        return answer;
    });
}

// Walks the up/download menu of the offline set and answers whether its variables are valid,
// reporting invalid ones to the frame if the configuration asks for it.
bool DtmDocuments::verifyDataSet() {
    const auto set = sets().GetOfflineComponents();
    // The kernel hands out every menu item read-only until it knows the user's role.
    life().WriteUserInformation();
    const auto upDownload =
        TextBeforeOptions(sets().GetKernelInformation()->MenuName(kUpDownloadMenuNumber));
    const auto menu =
        set->DDKernelExtension()->GetMenu(DDObjectRef(upDownload, DDObjectKind::Menu));
    if (!menu)
        return false; // the guard has told the user that the DD lacks it
    std::shared_ptr<platform::fdt::IDtmEvents> events;
    ignoreErrors([&] { events = life().frameEvents(); });
    // Mode 2 ends here with true, but only after the menu was found, so a DD without the menu
    // answers false in every mode. Mode 1 limits the run to writable variables; other values are
    // run like 0.
    const auto mode = sets().params().PrmRegValVerifyMode();
    if (mode == kVerifyNothing)
        return true;

    // Without reporting, the first invalid variable settles the answer, so report returns false
    // and the walk stops; with it the walk goes on to name the others too.
    const bool reportEach = sets().params().PrmShowInVerifyInvalidVariables();
    // Each variable found invalid is told, after the reason where there is one to tell; false
    // when the walk ends here.
    const auto report = [&](const std::string& name, const std::optional<std::string>& reason) {
        if (!reportEach)
            return false;
        if (events)
            ignoreErrors([&] {
                if (reason)
                    events->OnErrorMessage(life().systemTag(), *reason);
                events->OnErrorMessage(life().systemTag(),
                                       "Variable : " + name + " - HAS INVALID VALUE");
            });
        return true;
    };
    // The online set is taken as it stands; without one the verification gets a null pointer in
    // place of the device copy. The local shared pointer keeps the database alive while the run
    // uses the raw one.
    const auto device = sets().online();
    const auto deviceCopy = device ? device->DDWorkerDB() : nullptr;
    return DataSetVerification(*set, deviceCopy.get()).run(*menu, mode == kVerifyWritable, report);
}

std::string DtmDocuments::GetDocumentation(const std::string& functionCall) {
    return life().guarded(DtmEntry::GetDocumentation, std::string(), [&]() -> std::string {
        if (functionCall.starts_with(kInternalPrint)) {
            // A print request of an open user interface: the job asks the frame to print.
            life().jobEngine().StartJob(functionCall.substr(kInternalPrint.size()),
                                        jkInternalPrint);
            return {};
        }
        // A call without a function id, with an id outside -32768 to 32767 or with a function that
        // is not printable gets an empty string, not the empty document.
        const auto id = functions().functionIdOf(functionCall);
        if (!id || *id < std::numeric_limits<std::int16_t>::min() ||
            *id > std::numeric_limits<std::int16_t>::max() || !functions().IsFunctionPrintable(*id))
            return {};

        const auto answer = documentFunction(*id);
        life().TraceFdtCall("IDtmDocumentation_GetDocumentation\r\nfunctionCall: " + functionCall +
                            "\r\nresult: " + answer);
        if (auto* tester = life().xmlTester())
            tester->Test(answer, "IDtmDocumentation_GetDocumentation result");
        return answer;
    });
}

// Works in two stages: the function id first decides the component set, the title and the menus to
// print, then the document is written from them. Known ids are tried before the registered
// functions, and an id found nowhere leaves the list empty and gets the document that says so.
std::string DtmDocuments::documentFunction(std::int32_t functionId) {
    std::string answer = kEmptyDocument;
    DDList list;
    std::shared_ptr<CDDComponents> set;
    std::string title;
    // Does nothing without a set, as when a function needs the online set and there is none. The
    // list then stays empty and the function ends in the no-parameters document.
    const auto addPrintMenu = [&](const std::string& menuName) {
        if (!set)
            return;
        if (auto entry = GetPrintMenu(menuName, *set))
            ignoreErrors([&] { list.Add(std::move(*entry)); });
    };
    const auto standardMenu = [&](std::int32_t number) {
        return TextBeforeOptions(sets().GetKernelInformation()->MenuName(number));
    };

    if (functionId == kFunctionOfflineParameterize) {
        sets().GetOfflineComponents();
        set = sets().offline();
        title = LoadResourceText(1501);
        // Added before the offline items, so the connection menu comes first in the list.
        if (sets().params().PrmUseConnectionMenu())
            addPrintMenu(kConnectionMenu);
        addOfflineMenuItems(*set, standardMenu(kOfflineMenuNumber), list);
    } else if (functionId == kFunctionTrend) {
        set = sets().online();
        title = LoadResourceText(kTrendTitleText);
    } else if (const auto* function = menuFunction(functionId)) {
        if (function->online) {
            set = sets().online();
        } else {
            sets().GetOfflineComponents();
            set = sets().offline();
        }
        title = function->titleText ? LoadResourceText(function->titleText)
                                    : std::string(function->title);
        addPrintMenu(standardMenu(function->menu));
    } else {
        std::string label;
        std::string startEntry;
        bool onlineUse = false;
        // Functions registered for the DD class supply their own label, start menu and choice of
        // set; for a class "Abc" they are looked up under "Abc.DDDataModel".
        if (FDTObjectsConst::GetRegisteredFunction(functionId, sets().DDClass() + ".DDDataModel",
                                                   label, startEntry, onlineUse)) {
            title = CompatLanguageText(label, Variant(life().languageCode()));
            set = onlineUse ? sets().online() : sets().offline();
            addPrintMenu(TextBeforeOptions(startEntry));
        }
    }

    // While the document is written the views of the device image hold still.
    CLockObject lock;
    if (sets().online())
        lock.SetLock(sets().online()->DDGUI());

    // Makes a fresh writer for each use, at the time of writing, so that it captures the set
    // chosen above.
    const auto writer = [&] {
        auto documentation = std::make_unique<clsDocumentation>();
        documentation->SetSchemaPath(life().schemaPath());
        documentation->SetModelProvider(
            std::static_pointer_cast<IFdtModelProvider>(m_owner.shared_from_this()));
        documentation->SetComponentModel(set);
        return documentation;
    };
    const auto reportPrintError = [&](const std::string& description) {
        ignoreErrors([&] {
            set->DDGUI()->EvaluationError("Error On Printing: " +
                                          CompatFilterCtrlChars(description));
        });
    };

    // The trend is a picture and not a menu, so it never goes through the list; without a picture
    // the answer stays the empty document.
    if (functionId == kFunctionTrend) {
        // A picture that cannot be written (a full disk) is said with its reason, as a failure
        // of the document is.
        std::optional<std::filesystem::path> picture;
        try {
            picture = printTrend();
        } catch (const std::exception&) {
            reportPrintError(currentError().description());
        }
        if (picture) {
            try {
                answer = writer()->GetTrend(title, picture->string());
            } catch (const std::exception&) {
                reportPrintError(currentError().description());
            }
        }
    } else if (list.Count() > 0) {
        const auto database = set->DDWorkerDB();
        const DDObjectRef progressTitle(kProgressTitle, DDObjectKind::Variable);
        std::optional<WorkerDBEntry> savedTitle;
        // The progress title is a variable of the data set itself, so its old entry is saved
        // before the printing text replaces it. If the reading throws, nothing is overwritten and
        // there is nothing to put back.
        ignoreErrors([&] {
            savedTitle = database->ReadObject(progressTitle);
            database->WriteValue(progressTitle, Variant(LoadResourceText(kPrintingText)));
        });
        try {
            answer = writer()->GetDocumentation(&list, title);
        } catch (const std::exception&) {
            reportPrintError(currentError().description());
        }
        // Reached after a failed print as well, since the catch above lets nothing derived from
        // std::exception through. The view is refreshed too, or it would go on showing the
        // printing text.
        if (savedTitle)
            ignoreErrors([&] {
                database->WriteObject(*savedTitle);
                set->DDGUI()->ShowObject(*savedTitle);
            });
    } else {
        ignoreErrors([&] {
            // A null list makes a document that consists of the title, which here carries the
            // message: for function 16 it reads "No parameters defined for function Id : 16".
            answer = writer()->GetDocumentation(
                nullptr, ReplaceAll(kNoParameters, "__ID__", std::to_string(functionId)));
        });
    }
    return answer;
}

// Adds the items of the offline menu, or of its print variant, to the list in menu order. A
// missing menu adds nothing, but an item that the guard cannot deliver raises an error, which ends
// the document request.
void DtmDocuments::addOfflineMenuItems(CDDComponents& set, const std::string& menuName,
                                       platform::hart::DDList& list) {
    const auto printMenu = GetPrintMenu(menuName, set);
    if (!printMenu)
        return;
    const auto guard = set.DDKernelExtension();
    // Each item on its own, so that the document shows them side by side rather than nested
    // below the menu; whatever is no menu or variable (a method) has no values to show.
    for (const auto& item : printMenu->MakeMenu().Items()) {
        const auto& reference = item.Reference();
        // Stays empty for items of other kinds, which are then skipped.
        std::optional<WorkerDBEntry> entry;
        if (reference.Kind() == DDObjectKind::Menu) {
            const auto menu = guard->GetMenu(reference);
            if (!menu)
                throw ComError(platform::com::E_FAIL, "clsFDT12BusinessObject",
                               "Cannot get menu " + reference.Name());
            entry.emplace(*menu);
        } else if (reference.Kind() == DDObjectKind::Variable) {
            const auto variable = guard->GetVariable(reference);
            if (!variable)
                throw ComError(platform::com::E_FAIL, "clsFDT12BusinessObject",
                               "Cannot get variable " + reference.Name());
            entry.emplace(*variable);
        }
        if (entry)
            ignoreErrors([&] { list.Add(std::move(*entry)); });
    }
}

// Has the online set's GUI bridge draw the trend and returns the path of the instance's own copy.
// nullopt means there is no picture to show: no online set, a bridge that cannot print, a refused
// print or no file. Errors while printing or copying reach the caller, which reports them.
std::optional<std::filesystem::path> DtmDocuments::printTrend() {
    if (!sets().online())
        return std::nullopt;
    std::shared_ptr<platform::hart::IDDPrint> printer;
    ignoreErrors([&] {
        printer = std::dynamic_pointer_cast<platform::hart::IDDPrint>(sets().online()->DDGUI());
    });
    if (!printer)
        return std::nullopt;
    auto printId = sets().GetKernelInformation()->MenuName(kTrendMenuNumber);
    std::string view;
    // The options behind the menu name select the view that draws. If there are none, or they
    // cannot be read, the standard trend view is appended: "abc" becomes "abc
    // [TSYHKV_H__301Ctrl.ctrlStdTrend]".
    ignoreErrors([&] { view = OptionsText(printId, ""); });
    if (view.empty())
        printId += kTrendView;
    Variant result;
    if (!printer->DoPrint(printId, kTrendPrintType, result))
        return std::nullopt;
    std::string printed;
    // A result that cannot be turned into text counts as no picture.
    ignoreErrors([&] { printed = result.toString(); });
    if (printed.empty())
        return std::nullopt;
    // The picture belongs to the view that drew it; the document refers to a copy of the
    // instance's own, which lives as long as the instance. The instance never deletes a file it
    // has not made.
    const std::filesystem::path source(platform::win::toNativeSeparators(printed));
    // With the error code the test does not throw; a path that is missing or cannot be examined
    // simply counts as no regular file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        return std::nullopt;
    // The copy keeps the extension of the source, so a ".bmp" stays a ".bmp".
    return life().CreateTempFile(source.extension().string(), platform::com::readWholeFile(source));
}

} // namespace lib
