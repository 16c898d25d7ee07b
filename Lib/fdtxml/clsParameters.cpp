#include "Lib/fdtxml/clsParameters.h"

#include "Lib/common/FDT12Utils.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/TransferSupport.h"
#include "Lib/fdtxml/DeviceClassification.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/modFDTDataModel.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/Locale.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/ByteBuffer.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/HostItems.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"
#include "platform/xml/NamedNodeMap.h"
#include "platform/xml/Node.h"
#include "platform/xml/NodeList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace lib {

namespace {

using namespace platform::hart;

constexpr const char* kSource = "clsParameters";
constexpr std::string_view kBusCategoryName = "__TSY__BUSCATEGORY";
/// A parameter document may name items of the host that this data set does not hold (one a
/// later or other version of the DTM wrote): an undefined name that begins with this is passed
/// over without a message. It is the import's own rule, one underscore short of the host prefix
/// (kHostPrefix), and it never drops a variable the DD defines: only undefined names are skipped.
constexpr std::string_view kImportSkipsUndefined = "__TSY_";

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

/// A whole number that does not fit 16 bits arrives as text: it is taken as the number it
/// writes, so that a 32-bit variable receives it as a number and not as a text.
Variant wholeNumber(const Variant& value) {
    if (!value.isText())
        return value;
    const std::string text(trimWhiteSpace(value.toString()));
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return value;
    if (number >= INT32_MIN && number <= INT32_MAX)
        return Variant(static_cast<std::int32_t>(number));
    return Variant(static_cast<double>(number));
}

/// The values differ: unlike kinds count as a difference, a Null new value as none.
bool differs(const Variant& newValue, const Variant& oldValue) {
    if (newValue.isNull())
        return false;
    // A single-precision value is compared at its own precision: the document's "0.4" is the
    // stored 0.4f.
    if (oldValue.vt() == platform::com::VT_R4 && newValue.isNumberType())
        return static_cast<float>(newValue.toDouble()) != static_cast<float>(oldValue.toDouble());
    bool equal = false;
    if (!trapErrors([&] { equal = platform::com::variantsEqual(newValue, oldValue); },
                    [](const ComError&) {}))
        return true;
    return !equal;
}

/// What is wrong with the number attribute of a numeric value element, before the reader turns
/// it into a value: the reader takes the leading number of a text and rounds whole numbers, so
/// "12abc" or "1.5" would arrive as 12 or 2. Nullopt for other data types and sound numbers.
std::optional<std::string> numberTextRule(const platform::xml::Node& variant,
                                          const std::string& dataType) {
    const bool whole = dataType == "int" || dataType == "unsigned" || dataType == "index";
    if (!whole && dataType != "float" && dataType != "double")
        return std::nullopt;
    const auto data = variant.firstChild().asElement();
    if (!data)
        return std::nullopt;
    const Variant raw = data.getAttribute("number");
    if (raw.isNull())
        return std::nullopt;
    const std::string text(trimWhiteSpace(raw.toString()));
    const auto number = platform::com::parseNumber(text, platform::com::Locale::invariant());
    if (!number)
        return "the value " + quotedValue(raw) + " is no number";
    if (!std::isfinite(*number))
        return "the value " + quotedValue(raw) + " is no finite number";
    if (whole && *number != std::floor(*number))
        return "the value " + quotedValue(raw) + " is no whole number";
    return std::nullopt;
}

/// The unit of the unit table that the document gives the number `value` of the variable
/// element `element` in: the entry of the element's own unit, not one of its ranges'. Nullptr
/// when the variable does not follow a unit variable, or the document or the table gives no
/// unit for it or for the variable's own.
const CHartUnit* givenUnit(const platform::xml::Node& element, CDDWorkerDB* database,
                           const DDVariable& variable, const Variant& value) {
    if (!database || !database->Units() || !variable.UnitVariable() || !value.isNumberType() ||
        !database->UnitOf(variable))
        return nullptr;
    for (const platform::xml::Node child : element.childNodes()) {
        if (child.nodeType() != platform::xml::NodeType::Element || child.nodeName() != "fdt:Unit")
            continue;
        const auto entries = child.getElementsByTagName("fdt:Variable");
        const auto entry =
            entries.length() > 0 ? entries.item(0).firstChild().asElement() : platform::xml::Node();
        std::optional<std::int32_t> code;
        if (entry)
            trapErrors([&] { code = entry.getAttribute("index").toInt32(); },
                       [](const ComError&) {});
        return code ? database->Units()->findByCode(*code) : nullptr;
    }
    return nullptr;
}

/// The first variable element of `root` that stands inside another one; Nothing when none does.
/// The parameter schema has none; a document that had them would make the reading of each
/// variable's value, unit and display read those of the variables inside it again, which a deep
/// nest of them would turn into hours.
platform::xml::Node nestedVariable(const platform::xml::Node& root) {
    constexpr std::string_view kVariable = "fdt:DtmVariable";
    const auto isVariable = [&](const platform::xml::Node& node) {
        return node.nodeType() == platform::xml::NodeType::Element && node.nodeName() == kVariable;
    };
    int inside = 0; // variable elements around the node visited
    auto node = root;
    for (;;) {
        const bool variable = isVariable(node);
        if (variable && inside > 0)
            return node;
        if (node.hasChildNodes()) {
            inside += variable;
            node = node.firstChild();
            continue;
        }
        for (;;) {
            if (node == root)
                return {};
            if (auto next = node.nextSibling()) {
                node = next;
                break;
            }
            node = node.parentNode();
            inside -= isVariable(node);
        }
    }
}

/// `value`, given in `unit`, in the unit `variable` holds its value in now (unchanged when the
/// unit table does not know that one).
double inUnitOf(CDDWorkerDB& database, const DDVariable& variable, const Variant& value,
                const CHartUnit& unit) {
    return UnitTable::convert(value, &unit, database.UnitOf(variable));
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
    // The document of a large DD runs to megabytes. It is written into one text that starts at
    // the size of the last one, so that no piece is copied into the next and the text does not
    // grow through ever larger blocks: those would have the allocator hand memory back to the
    // system after each call and take it again, page by page, on the next.
    static thread_local std::size_t lastSize = 0;
    std::string text;
    text.reserve(lastSize);
    text += "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMParameterSchema.xml\" "
            "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" ";
    text += BuildStateAttributes();
    text += ">";
    text += BuildDtmDeviceType();
    BuildDtmDevice(text);
    text += "</FDT>";
    lastSize = text.size();
    if (text.empty())
        return "<FDT/>";
    return text;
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

std::string clsParameters::DeviceIconElement(KernelInformation& information) const {
    // The same file the information document names: one that exists where the DD has one.
    return "<fdt:DeviceIcon path=\"" + XmlEscape(Variant(DeviceIconPath(information))) + "\"/>";
}

std::string clsParameters::DDFileDate(KernelInformation& information) const {
    const std::filesystem::path file =
        std::filesystem::path(information.DDFolder()) / information.DDFileName();
    if (auto date = FileDate(file))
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
    if (const auto identification = std::string(
            trimWhiteSpace(ReadTemplateFile("identdata.dat", GetDDFolder(*information))));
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
                         {"$(DeviceIconElement)", DeviceIconElement(*information)}});
}

void clsParameters::BuildDtmDevice(std::string& text) {
    std::int32_t pollingAddress = 0;
    std::string tag;
    std::string longAddress;
    const auto channel = components().HARTComm();
    if (!channel)
        throw ComError(E_POINTER, kSource, "the component set has no command channel");
    channel->GetAddressInformation(pollingAddress, tag, longAddress);
    // The tag without the blanks that fill it to its size, as its variable is written.
    text += "<DtmDevice";
    text += m_XmlConverter.xmlConvertAttribute("fdt:tag", Variant(UnfilledText(tag)));
    text += "><fdt:ChannelReferences><fdt:ChannelReference idref=\"PV_PRIMARY_VARIABLE_ID\"/>"
            "<fdt:ChannelReference idref=\"PV_PRIMARY_VARIABLE_UNIT_ID\"/></fdt:ChannelReferences>"
            "<BusInformation><SlaveAddress slaveAddress=\"";
    text += std::to_string(pollingAddress);
    text += "\"/></BusInformation>";
    BuildExportedVariables(text);
    text += "</DtmDevice>";
}

void clsParameters::BuildExportedVariables(std::string& text) {
    std::string name;
    if (const auto information = components().KernelInformation())
        name = TranslateText(information->Name());
    text += "<ExportedVariables><fdt:DtmVariables";
    text += m_XmlConverter.xmlConvertAttribute("name", Variant(name));
    text += ">";
    if (m_Menu)
        BuildMenuVariables(text);
    text += BuildBusCategoryVariables();
    text += "</fdt:DtmVariables></ExportedVariables>";
}

void clsParameters::BuildMenuVariables(std::string& text) {
    auto& set = components();
    const auto database = set.DDWorkerDB();
    if (!database)
        throw ComError(E_POINTER, kSource, "the component set has no worker database");
    std::int32_t pollingAddress = 0;
    std::string tag;
    std::string longAddress;
    if (const auto channel = set.HARTComm())
        channel->GetAddressInformation(pollingAddress, tag, longAddress);

    text += "<fdt:DtmVariables";
    text +=
        m_XmlConverter.xmlConvertAttribute("name", Variant(TranslateText(set.DataModelClass())));
    text += ">";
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
        // The address the command channel uses is the one the frame must see. Only the tag
        // variable the channel uses carries its tag: the other one is a value of its own, which
        // would otherwise show (and, edited, write) the channel's tag.
        if (name == (m_UseLongTag ? "longTag" : "tag")) {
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
            } else if (!entry->AttributesAvailable()) {
                // Its ranges and unit follow other values, which changed since they were last
                // computed (a new unit, a loaded data set): the document shows them as they are.
                if (const auto guard = set.DDKernelExtension())
                    if (auto computed = guard->GetVariable(reference))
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
    text += "</fdt:DtmVariables>";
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

// ---- the import ------------------------------------------------------------------------------

/// What a document asks of the data set, read and checked in full before anything is changed.
struct clsParameters::Import {
    /// One variable whose value the document changes.
    struct Change {
        DDObjectRef reference;
        Variant value;
        /// The code of the unit the document gives a number in, when the unit table converts it:
        /// `value` is then the number in the unit the variable had when the document was read,
        /// and `given` the number as the document gives it, converted again when it is written,
        /// into the unit the values written before it left the variable in.
        std::optional<std::int32_t> unitCode;
        Variant given;
    };

    std::int32_t pollingAddress = 0;
    std::string tag;
    std::string longAddress;
    std::string tagVariable;
    Variant tagBefore;
    std::vector<Change> changes;
    /// The document gives every value of the data set the device may take: it hands the
    /// instance's values back, and one equal to what the data set holds is none given.
    bool wholeDataSet = false;
    /// The first name the data set does not know; the import stops there.
    std::optional<std::string> undefined;
    /// Why the document is refused: a value the data set cannot take as it stands. The import
    /// stops there, before anything is changed.
    std::optional<std::string> refused;
};

namespace {

/// Whether the variable elements `elements` give a value (not a display text only) for every
/// variable of the up/download menu of `set` that a parameter document carries and a download
/// may write.
bool namesEveryWritable(CDDComponents& set, const platform::xml::NodeList& elements) {
    std::vector<std::string> given;
    for (const platform::xml::Node element : elements)
        if (element.getElementsByTagName("fdt:Display").length() == 0)
            if (const Variant name = element.getAttribute("name"); !name.isNull())
                given.push_back(name.toString());
    std::optional<platform::hart::DDMenu> menu;
    ignoreErrors([&] { menu = set.DDKernelExtension()->GetMenu(UpDownloadMenu(set)); });
    if (!menu)
        return false;
    bool any = false;
    for (const auto& item : menu->Items()) {
        // The upload menu shows its items read-only: what a download may write is the
        // variable's to say.
        if (item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        const auto stored = set.DDWorkerDB()->ReadObject(item.Reference());
        if (!stored || stored->ObjectDefinition().Kind() != DDObjectKind::Variable)
            continue;
        const auto& variable = stored->MakeVariable();
        // What a parameter document leaves out: a value the device never gives, one not known
        // yet, and the DTM's own.
        if (variable.IsClass(platform::hart::DDVariableClass::Local) ||
            !variable.HasHandling(DDHandling::Write) || !variable.HasHandling(DDHandling::Read) ||
            !variable.Available() || !holdsValue(variable) ||
            item.Reference().Name().starts_with(platform::hart::kHostPrefix))
            continue;
        any = true;
        if (std::find(given.begin(), given.end(), item.Reference().Name()) == given.end())
            return false;
    }
    return any;
}

} // namespace

bool clsParameters::SetParameters(const std::string& /*parameterPath*/,
                                  const std::string& FdtXmlDocument) {
    Import import;
    try {
        ReadDocument(FdtXmlDocument, import);
        if (import.undefined) {
            ReportUndefined(*import.undefined);
            return false;
        }
        if (import.refused) {
            ReportRefused(*import.refused);
            return false;
        }
        ApplyImport(import);
        return true;
    } catch (const std::exception&) {
        // The frame hears why the document was not taken, when the failure says.
        if (const auto reason = platform::com::currentError().description(); !reason.empty())
            ignoreErrors([&] { ReportRefused(reason); });
        return false;
    }
}

void clsParameters::ReadDocument(const std::string& text, Import& import) const {
    auto& set = components();
    const auto database = set.DDWorkerDB();
    const auto kernel = set.DDKernel();
    const auto channel = set.HARTComm();
    if (!database || !kernel || !channel)
        throw ComError(E_POINTER, kSource, "the component set is not complete");
    const auto workerDB = std::dynamic_pointer_cast<CDDWorkerDB>(database);

    clsXml document;
    document.SetSchemaPath(m_SchemaPath);
    document.SetXmlStream(text);
    const auto devices = document.FindElements("DtmDevice");
    if (devices.length() == 0)
        throw ComError(E_FAIL, kSource, "the document has no DtmDevice");
    const platform::xml::Node device = devices.item(0);

    channel->GetAddressInformation(import.pollingAddress, import.tag, import.longAddress);
    const auto addresses = device.getElementsByTagName("SlaveAddress");
    if (addresses.length() == 0 || addresses.item(0).attributes().length() == 0)
        throw ComError(E_FAIL, kSource, "the device has no slave address");
    const Variant address = addresses.item(0).attributes().item(0).nodeTypedValue();
    // The address reaches the command channel directly: one the device cannot have would leave
    // the instance unable to connect.
    if (const auto polling = kernel->GetVariable(variableRef("polling_address")))
        if (const auto broken = brokenValueRule(*polling, address)) {
            import.refused = "the slave address " + quotedValue(address) + " " + *broken;
            return;
        }
    import.pollingAddress = address.toInt32();
    const Variant tag = device.getAttribute("fdt:tag");
    if (tag.isNull())
        throw ComError(E_FAIL, kSource, "the device has no tag");
    // The document gives the tag without the blanks that fill it to its size: the same tag so
    // given is the channel's tag as it stands, filling and all.
    const bool newTag = UnfilledText(tag.toString()) != UnfilledText(import.tag);
    if (newTag)
        import.tag = tag.toString();

    import.tagVariable = m_UseLongTag ? "longTag" : "tag";
    const auto tagVariable = kernel->GetVariable(variableRef(import.tagVariable));
    if (!tagVariable)
        throw ComError(E_FAIL, kSource, "the DD has no variable '" + import.tagVariable + "'");
    if (const auto broken = brokenValueRule(*tagVariable, tag)) {
        import.refused = "the tag " + quotedValue(tag) + " " + *broken;
        return;
    }
    import.tagBefore = tagVariable->Value();
    if (!m_UseLongTag) {
        // A new tag is kept filled to its size, as the device will hold it.
        if (newTag)
            import.tag = FilledToField(tagVariable->TypeInfo(), Variant(import.tag)).toString();
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(
            static_cast<std::size_t>(std::max(0, tagVariable->TypeInfo().Size())),
            import.tag.size()));
        platform::hart::ByteBuffer buffer;
        buffer.setLength((count * 6 + 7) / 8);
        buffer.putPackedAscii(0, count, import.tag);
        import.tag = buffer.getPackedAscii(0, count);
    }

    if (const auto nested = nestedVariable(document.DomObj().node())) {
        const auto name = nested.getAttribute("name");
        throw ComError(E_FAIL, kSource,
                       "the variable element '" + (name.isNull() ? "" : name.toString()) +
                           "' stands inside another variable element");
    }
    // A document that gives every value of the data set the device may take hands the
    // instance's values back (a frame's copy of its parameters, or another instance's): a value
    // in it equal to the one held is no value given. A document that names some of them gives
    // each one it names.
    const auto elements = document.FindElements("fdt:DtmVariable");
    import.wholeDataSet = namesEveryWritable(set, elements);
    const bool wholeDataSet = import.wholeDataSet;
    for (const platform::xml::Node element : elements) {
        const Variant nameValue = element.getAttribute("name");
        if (nameValue.isNull())
            throw ComError(E_FAIL, kSource, "a variable element has no name");
        const std::string name = nameValue.toString();
        const auto entry = database->ReadObject(variableRef(name));
        if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable) {
            if (name.starts_with(kImportSkipsUndefined))
                continue;
            import.undefined = name;
            return;
        }
        if (element.getElementsByTagName("fdt:Display").length() > 0)
            continue;
        // Checked against its attributes as they are now: its ranges may follow other values
        // that changed since they were last computed.
        std::optional<DDVariable> current;
        if (!entry->AttributesAvailable() &&
            entry->MakeVariable().TypeInfo().TypeCode() != ddvTNotComputed)
            ignoreErrors([&] { current = kernel->GetVariable(variableRef(name)); });
        const DDVariable& variable = current ? *current : entry->MakeVariable();
        if (!variable.HasHandling(DDHandling::Write))
            continue;
        const auto variants = element.getElementsByTagName("fdt:Variant");
        if (variants.length() == 0)
            throw ComError(E_FAIL, kSource, "the variable element '" + name + "' has no value");
        Variant value = m_XmlConverter.xmlGetVariableValue(element);
        // A data type this import does not know carries no value for the variable.
        if (value.isEmpty())
            continue;
        const std::string dataType = variants.item(0).getAttribute("dataType").toString();
        if (const auto broken = numberTextRule(variants.item(0), dataType)) {
            import.refused = "VARIABLE " + name + ": " + *broken;
            return;
        }
        if (dataType == "date" && value.isText()) {
            if (const auto number = PackedDateOfText(value.toString()))
                value = Variant(*number);
        } else if (dataType == "int" || dataType == "unsigned" || dataType == "index" ||
                   dataType == "enumerator") {
            value = wholeNumber(value);
        } else if (variable.TypeInfo().TypeCode() == platform::hart::ddvTPackedAscii &&
                   value.isText()) {
            // The device keeps capitals only: the data set keeps what it will write.
            value = Variant(platform::hart::packedAsciiCapitals(value.toString()));
        }
        // A number comes in the scale of its unit; the data set holds the device's count. A
        // count type's number written under its own type name is the count itself, as documents
        // of earlier versions give it.
        const auto code = variable.TypeInfo().TypeCode();
        if (code == platform::hart::ddvTTimeValue) {
            // A time value comes as the time of day or the seconds, minutes or hours it makes,
            // or under a count type's name as the count itself; the data set holds its count.
            const bool countGiven = dataType == "int" || dataType == "unsigned";
            const auto count = countGiven ? TimeValueOfCount(value.toDouble())
                                          : TimeValueOfGiven(variable.TypeInfo(), value);
            if (!count) {
                import.refused = "VARIABLE " + name + ": the value " + quotedValue(value) +
                                 " is no time this variable holds";
                return;
            }
            value = *count;
        } else if ((code != ddvTInteger && code != ddvTUnsigned) || dataType == "double" ||
                   dataType == "float") {
            value = UnscaleValue(variable.TypeInfo(), value);
        }
        // A number is taken in the unit the document gives it in, as an edit after a new unit
        // is taken in that unit: checked here in the unit the variable has now.
        const Variant given = value;
        const auto documentUnit = givenUnit(element, workerDB.get(), variable, value);
        if (documentUnit)
            value = Variant(inUnitOf(*workerDB, variable, value, *documentUnit));
        // A value given equal to the one held is no change only where the device is known to
        // hold it: the DD's default of a new instance, a change not yet written, or a value the
        // device no longer holds (changed since, or edited by hand), is given again, and goes to
        // the device as given.
        const bool heldByDevice = heldAsGiven(variable, wholeDataSet);
        // A text comes without the blanks that fill the device's field: the same text so given
        // is no change, and a new one is kept filled, as the device will hold it.
        const bool sameText =
            heldByDevice && SameFieldText(variable.TypeInfo(), value, variable.Value());
        value = FilledToField(variable.TypeInfo(), value);
        // A number given in another unit is decided on when it is written, in the unit the
        // variable has then: the document may change the unit first.
        const bool otherUnit = documentUnit && workerDB->UnitOf(variable) != documentUnit;
        // A limit as it is shown is the limit: given for a value at the limit, it is no change.
        value = atShownLimit(variable, value);
        const bool unchanged =
            sameText || (!otherUnit && heldByDevice && !differs(value, variable.Value()));
        // A value equal to the one held is judged all the same, as the verification judges
        // it: the file may hold it edited by hand, and a value its variable cannot take, given
        // again, is no change that mends it. What a document that hands every value back
        // leaves as it was is none given, and the device's own value of a variable the DD does
        // not use now (the scaled unit "not used" while scaling is off) is what it takes back.
        if (unchanged && (wholeDataSet ||
                          (!variable.Valid() && asTheDeviceGaveIt(variable, m_DeviceCopy.get()))))
            continue;
        // Checked here rather than after the write: a value the variable would refuse, or one
        // it would keep changed, refuses the whole document before the data set is touched.
        if (const auto broken = brokenValueRule(variable, value)) {
            import.refused =
                valueRefusal(variable, given, *broken,
                             documentUnit ? TranslateText(documentUnit->Name()) : std::string());
            return;
        }
        if (unchanged)
            continue;
        import.changes.push_back({variable.Definition(), std::move(value),
                                  documentUnit ? std::optional(documentUnit->code()) : std::nullopt,
                                  given});
    }
}

bool clsParameters::heldAsGiven(const DDVariable& variable, bool wholeDataSet) const {
    // A local value (the DTM's own) never goes to the device: given again, it stays as it was.
    return wholeDataSet || variable.IsClass(platform::hart::DDVariableClass::Local) ||
           deviceHolds(variable, m_DeviceCopy.get());
}

void clsParameters::ApplyImport(const Import& import) {
    auto& set = components();
    const auto components = m_ComponentModel;
    const auto database = set.DDWorkerDB();
    const auto kernel = set.DDKernel();
    const auto editKernel = std::dynamic_pointer_cast<CHARTKernel>(kernel);
    // Runs the variable's pre- or post-edit actions; why they cancelled the edit, when they did.
    const auto runActions = [&](const DDObjectRef& reference,
                                bool pre) -> std::optional<MethodAbort> {
        const auto entry = database->ReadObject(reference);
        if (!entry)
            return std::nullopt;
        const DDVariable& variable = entry->MakeVariable();
        const auto& actions = pre ? variable.PreEditActions() : variable.PostEditActions();
        if (editKernel)
            return editKernel->ExecuteEditActions(actions, *entry);
        kernel->ExecuteActions(actions, *entry);
        return std::nullopt;
    };
    // An action that ends aborted (its user cancelled its prompt, or the DD refused) cancels
    // the edit: the value is not taken, and the import stops there.
    const auto cancelEdit = [&](const DDObjectRef& reference, const MethodAbort& refusal) {
        throw ComError(
            platform::com::E_ABORT, kSource,
            "VARIABLE " + reference.Name() +
                (refusal.cancelledByUser
                     ? ": the edit was cancelled at the prompt '" + refusal.reason() + "'"
                     : ": the edit was refused: " + refusal.reason()));
    };
    const auto markModified = [&] {
        modFDTDataModel::SetDataSetState(components, modFDTDataModel::dsValidModified);
        modFDTDataModel::SetStorageState(components, modFDTDataModel::ssTransient);
    };

    const auto pollingBefore = kernel->GetVariable(variableRef("polling_address"));
    bool busCategoryChanged = false;
    const auto workerDB = std::dynamic_pointer_cast<CDDWorkerDB>(database);
    for (const Import::Change& change : import.changes) {
        const auto before = database->ReadObject(change.reference);
        if (!before)
            continue;
        const Variant oldValue = before->MakeVariable().Value();
        const bool deviceHeld = heldAsGiven(before->MakeVariable(), import.wholeDataSet);
        Variant value = change.value;
        if (const auto* unit = change.unitCode && workerDB && workerDB->Units()
                                   ? workerDB->Units()->findByCode(*change.unitCode)
                                   : nullptr) {
            // In the unit the values written before it left the variable in.
            value = atShownLimit(
                before->MakeVariable(),
                Variant(inUnitOf(*workerDB, before->MakeVariable(), change.given, *unit)));
            if (deviceHeld && !differs(value, oldValue))
                continue;
        }
        if (change.reference.Name() == kBusCategoryName)
            busCategoryChanged = differs(change.value, oldValue);
        if (const auto refusal = runActions(change.reference, true))
            cancelEdit(change.reference, *refusal);
        database->WriteValue(change.reference, value);
        if (const auto after = database->ReadObject(change.reference)) {
            const DDVariable& written = after->MakeVariable();
            if (!written.CheckValue(written.Value(), true))
                database->WriteValue(change.reference, oldValue);
            // The DD's reaction to an edit runs for every written value, kept or put back.
            if (const auto refusal = runActions(change.reference, false)) {
                database->WriteObject(*before);
                cancelEdit(change.reference, *refusal);
            }
            // An action that sets the value again (a rounding) leaves it unmarked, as a value
            // the device gave; an imported one that stays changed is the frame's, for the device.
            if (auto kept = database->ReadObject(change.reference);
                kept && (differs(kept->MakeVariable().Value(), oldValue) || !deviceHeld)) {
                // Given equal to what the data set held, it is the user's all the same.
                if (kept->MakeVariable().Giver() != platform::hart::ValueGiver::User) {
                    kept->MakeVariable().SetGiver(platform::hart::ValueGiver::User);
                    database->WriteObject(*kept);
                }
                database->SetVariableToBeWritten(change.reference, true);
                // The values that follow it as the DD relates them follow now, as after an
                // edit in a view: a new unit converts the values given in it.
                kernel->ExecuteRelations(change.reference);
            }
            markModified();
        }
    }

    const auto tagVariable = kernel->GetVariable(variableRef(import.tagVariable));
    const auto pollingVariable = kernel->GetVariable(variableRef("polling_address"));
    const std::int32_t currentPollingAddress =
        pollingVariable ? pollingVariable->Value().toInt32() : import.pollingAddress;
    // The channel takes the address and tag it is handed as the device's own and clears their
    // marks: a change still to be written, by this document or an earlier one, is marked again
    // below.
    const auto pendingMark = [&](const std::string& name) {
        const auto entry = database->ReadObject(variableRef(name));
        return entry && entry->ObjectDefinition().Kind() == DDObjectKind::Variable &&
               entry->MakeVariable().ToBeWritten();
    };
    const bool tagPending = pendingMark(import.tagVariable);
    const bool addressPending = pollingVariable && pendingMark("polling_address");
    runActions(variableRef(import.tagVariable), true);
    runActions(variableRef("polling_address"), true);
    set.HARTComm()->SetAddressInformation(import.pollingAddress, import.tag, import.longAddress);
    runActions(variableRef(import.tagVariable), false);
    runActions(variableRef("polling_address"), false);

    if (busCategoryChanged)
        if (const auto workerDB = std::dynamic_pointer_cast<CDDWorkerDB>(database))
            if (const auto information = set.KernelInformation())
                workerDB->LoadDefaultSection(*information, GetBusCategory(set));

    // A packed tag is stored filled with blanks; the filling is no change.
    const bool tagChanged = differs(Variant(UnfilledText(import.tag)),
                                    Variant(UnfilledText(import.tagBefore.toString())));
    const bool addressChanged = import.pollingAddress != currentPollingAddress;
    if (tagChanged || addressChanged)
        markModified();
    // A new tag or address is the frame's, for the device, like any other value the document
    // changed. The address counts as new against the value before the document's variables were
    // written, since the document's own "polling_address" has already changed it by now.
    const bool addressNew =
        pollingBefore && import.pollingAddress != pollingBefore->Value().toInt32();
    if (tagChanged || tagPending)
        database->SetVariableToBeWritten(variableRef(import.tagVariable), true);
    if (pollingVariable && (addressChanged || addressNew || addressPending))
        database->SetVariableToBeWritten(variableRef("polling_address"), true);
}

void clsParameters::ReportUndefined(const std::string& name) const {
    ReportRefused("VARIABLE " + name + " UNDEFINED!");
}

void clsParameters::ReportRefused(const std::string& message) const {
    const auto provider = m_BusinessObject.lock();
    if (!provider)
        return;
    const auto events =
        std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(provider->ParentContainer());
    if (events)
        events->OnErrorMessage(provider->systemTag(), message);
}

} // namespace lib
