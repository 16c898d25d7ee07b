// The function list of clsFDT12BusinessObject: which functions the frame may offer now, where the
// device-specific ones come from, and the rules that enable and mark them printable.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/dtm/FunctionSources.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/xmlTools.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "platform/hart/KernelInformation.h"
#include "platform/xml/AttributeText.h"

#include <string_view>

namespace lib {

namespace {

// The slots index both kTemplateFiles and the cached texts in m_FunctionTemplates, so their order
// must match the file names below.
enum TemplateSlot : std::size_t { kDocumentTemplate, kStandardTemplate, kFunctionTemplate };
constexpr std::array<std::string_view, 3> kTemplateFiles = {"DtmFunctions.XML",
                                                            "StandardFunction.XML", "Function.XML"};

/// The two attribute texts of Function.XML that mark separators and entries without a user
/// interface. The second form, with its blank, is what the group entry changes.
constexpr std::string_view kNoSeparator = "separator=\"0\"";
constexpr std::string_view kSeparator = "separator=\"1\"";
constexpr std::string_view kHasGui = "hasGUI=\"1\"";
constexpr std::string_view kNoGui = "hasGUI=\"0\"";
// With its trailing blank this form matches only where another character separated by a blank
// follows the attribute; it would miss one that stands directly before the closing bracket.
constexpr std::string_view kHasGuiBlank = "hasGUI=\"1\" ";
constexpr std::string_view kNoGuiBlank = "hasGUI=\"0\" ";

/// The device's online states that offer reconnecting, and the one that offers a refresh.
constexpr std::int32_t kConnected = 100;
// The three states share one entry, so a device in state 2 gets "Reconnect" while state 100 gets
// "Refresh" instead.
bool offersReconnect(std::int32_t onlineState) {
    return onlineState == 1 || onlineState == 2 || onlineState == 3;
}

/// Standard menu numbers of the DD library that the list asks for.
enum MenuNumber : std::int32_t {
    kOfflineMenu = 2,
    kOnlineMenu = 3,
    kTrendMenu = 5,
    kSelfTestMenu = 7,
    kHotKeyMenu = 8,
    kAdjustMenu = 10,
    kSimulationMenu = 11,
    kConfigurationMenu = 12,
};

// The text is a literal, so a template value may refer to it without owning it.
const char* flag(bool value) {
    return value ? "1" : "0";
}

/// What an observer's user level does to an entry.
enum class ObserverRule { Disables, NoEffect, DiagnosisRule };

/// One built-in entry of the list.
struct BuiltInFunction {
    std::int32_t id;
    bool standard;         ///< StandardFunction.XML, else Function.XML
    // The number is looked up with MenuName, and an empty name counts as a missing menu. Entries
    // with 0 skip the lookup.
    std::int32_t menu;     ///< listed only when this standard menu exists; 0: always
    std::string_view name; ///< the fixed name of a DTM entry; empty for standard entries
    std::int32_t textId;
    std::string_view applicationId;
    ObserverRule observer;
};

/// The standard and DTM entries before the registered and SDK functions, in list order. Function
/// 1 is also listed, without an offline menu, when the DD uses a connection menu.
constexpr std::array<BuiltInFunction, 9> kLeadingFunctions = {{
    {1, true, kOfflineMenu, "", 1501, "fdtOfflineParameterize", ObserverRule::Disables},
    {2049, true, kConfigurationMenu, "", 1515, "fdtConfiguration", ObserverRule::Disables},
    {2, true, 0, "", 1509, "fdtDiagnosis", ObserverRule::DiagnosisRule},
    {16, true, 0, "", 1503, "fdtObserve", ObserverRule::NoEffect},
    {64, true, kOnlineMenu, "", 1502, "fdtOnlineParameterize", ObserverRule::NoEffect},
    {32, true, kSimulationMenu, "", 1505, "fdtForce", ObserverRule::Disables},
    {128, false, kHotKeyMenu, "Hotkeys", 1507, "", ObserverRule::Disables},
    {512, false, kSelfTestMenu, "Selftest", 1510, "", ObserverRule::Disables},
    {1024, true, kAdjustMenu, "", 1514, "fdtAdjustSetValue", ObserverRule::Disables},
}};

constexpr std::int32_t kTrend = 256;
constexpr std::int32_t kAbout = 4096;
// The two commands have negative ids. These lie within the 16-bit range that GetDocumentation
// accepts, so it is IsFunctionPrintable that turns them away.
constexpr std::int32_t kReconnect = -1;
constexpr std::int32_t kRefresh = -2;

} // namespace

// ---- the function list --------------------------------------------------------------------------

std::string clsFDT12BusinessObject::GetFunctions(const std::string& operationState) {
    // Builds the list as text: each entry is a filled template appended to one string, which is
    // finally put into the document template. The order of the appends is therefore the order the
    // frame sees. The online state is read once for the built-in, registered and SDK entries, so
    // that they agree with each other.
    return guarded(DtmEntry::GetFunctions, std::string(), [&]() -> std::string {
        // Loaded before any entry is made, because IsFunctionBlocked looks up the modal SDK
        // functions here. An empty collection counts as loaded, so a device without SDK functions
        // is not asked again.
        if (!m_SDKFunctions)
            LoadSDKFunctions();
        // Only the presence of a phase matters: any text that is not empty gives the same list,
        // while a missing or unreadable phase gives an empty answer.
        std::string phase;
        try {
            clsXml document;
            document.SetSchemaPath(m_SchemaPath);
            document.SetXmlStream(operationState);
            phase = document.GetInformation("FDT/operationPhase", platform::xml::Node(),
                                            Variant(std::string()));
        } catch (const std::exception&) {
            // The wrapper has told the user what is wrong with the document: no phase.
        }
        if (phase.empty())
            return {};

        const bool online = functionsOnline();
        // Forced to 0 when offline, so that neither the refresh nor the reconnect entry appears at
        // the end of the list.
        const std::int32_t onlineState = online ? DeviceOnlineState() : 0;
        // Must come before the lambdas and GetRegistryFunctions, which use the parameters without
        // testing them.
        if (!m_Params)
            makeParams();
        // False in just one case: the device is online and the parameters keep the offline
        // interfaces for offline use. Offline, or without that setting, the offline functions
        // start enabled.
        const bool offlineDefault = !(online && m_Params->PrmOfflineUIsWhenOfflineOnly());
        WriteUserInformation();
        const std::string& documentTemplate = functionTemplate(kDocumentTemplate);
        const std::string& standardTemplate = functionTemplate(kStandardTemplate);
        const std::string& entryTemplate = functionTemplate(kFunctionTemplate);

        // The rules can only take the start value away, never grant it. An observer with the
        // diagnosis view switched off gets function 2 disabled even when online, while function 16
        // keeps its value.
        const auto enabledValue = [&](std::int32_t id, bool start, ObserverRule observer) {
            bool enabled = start;
            if (!m_Params->PrmEnableMultipleGUIInstance() && IsFunctionBlocked(id))
                enabled = false;
            if (IsObserver() && (observer == ObserverRule::Disables ||
                                 (observer == ObserverRule::DiagnosisRule &&
                                  !m_Params->PrmRegObserverDiagnosisView_Enabled())))
                enabled = false;
            return enabled;
        };
        // Label and help are escaped here because they come from language texts; the name is
        // inserted as it stands, so callers pass fixed literals.
        const auto dtmEntry = [&](std::int32_t id, const std::string& label, std::string_view name,
                                  const std::string& help, std::string_view printable, bool enabled,
                                  std::string_view resizable) {
            const auto idText = std::to_string(id);
            return FillTemplate(entryTemplate,
                                {{"$(FUNCTION_ID)", idText},
                                 {"$(LABEL)", platform::xml::attributeValueText(label)},
                                 {"$(NAME)", name},
                                 {"$(HELP)", platform::xml::attributeValueText(help)},
                                 {"$(PRINTABLE)", printable},
                                 {"$(ENABLED)", flag(enabled)},
                                 {"$(HIDDEN)", "0"},
                                 {"$(RESIZABLE)", resizable}});
        };

        std::string entries;
        std::shared_ptr<platform::hart::KernelInformation> information;
        try {
            information = GetKernelInformation();
        } catch (const std::exception&) {
            // Without the DD library's information there is nothing to list.
        }
        // Without the information the entries stay empty, yet the document template is still
        // filled, so the frame receives a document with an empty list.
        if (information) {
            const auto hasMenu = [&](std::int32_t number) {
                return !information->MenuName(number).empty();
            };
            for (const auto& function : kLeadingFunctions) {
                // Function 1 has two reasons to appear: the offline menu exists, or the parameters
                // ask for the connection menu. The second matches documentFunction, which prints
                // the connection menu for that id.
                const bool listed = function.menu == 0 || hasMenu(function.menu) ||
                                    (function.id == 1 && m_Params->PrmUseConnectionMenu());
                if (!listed)
                    continue;
                // The offline functions follow the offline default, the others need the device.
                const bool offlineFunction = function.id == 1 || function.id == 2049;
                const bool enabled = enabledValue(
                    function.id, offlineFunction ? offlineDefault : online, function.observer);
                // Follows the online state and not the enabled value, so the two may differ: for
                // an online observer function 512 is disabled but can still be marked printable.
                const auto printable = GetPrintableFlag(function.id, online);
                const auto text = languageText(function.textId);
                // The two templates take the language text in different places: the standard one
                // as the name, the other as the label beside a fixed name.
                if (function.standard) {
                    const auto idText = std::to_string(function.id);
                    entries += FillTemplate(standardTemplate,
                                            {{"$(FUNCTION_ID)", idText},
                                             {"$(NAME)", platform::xml::attributeValueText(text)},
                                             {"$(APPLICATIONID)", function.applicationId},
                                             {"$(HELP)", ""},
                                             {"$(PRINTABLE)", printable},
                                             {"$(ENABLED)", flag(enabled)},
                                             {"$(HIDDEN)", "0"},
                                             {"$(RESIZABLE)", "1"}});
                } else {
                    entries +=
                        dtmEntry(function.id, text, function.name, "", printable, enabled, "1");
                }
            }
            entries += GetRegistryFunctions(entryTemplate, online);
            entries += GetSDKFunctions(entryTemplate, online);

            // A separator is an ordinary entry with id 0 whose attributes are changed afterwards.
            // The replacement compares text, so Function.XML must spell the attributes exactly
            // like the constants; any other spacing or quoting leaves the entry unchanged.
            entries += ReplaceAll(
                ReplaceAll(dtmEntry(0, "", "", "", "0", true, "1"), kNoSeparator, kSeparator),
                kHasGui, kNoGui);
            // Listed with the printable mark "0", although IsFunctionPrintable accepts 256. The
            // mark concerns the list alone, and a documentation request for the trend is still
            // answered.
            if (hasMenu(kTrendMenu))
                entries += dtmEntry(kTrend, languageText(1513), "Trend", "", "0",
                                    enabledValue(kTrend, online, ObserverRule::NoEffect), "1");
            // Starts enabled whether or not the device is online; only a block can disable it, and
            // then only if the instance does not allow several user interfaces.
            entries += dtmEntry(kAbout, languageText(21300), "About", "", "0",
                                enabledValue(kAbout, true, ObserverRule::NoEffect), "0");

            // The first entry is a disabled heading that also acts as separator, followed by one
            // command. State 100 gives the refresh and states 1 to 3 the reconnect; in other
            // states the group is left out.
            if (onlineState == kConnected || offersReconnect(onlineState)) {
                entries +=
                    ReplaceAll(ReplaceAll(dtmEntry(0, "", "Online Functions", "", "0", false, "1"),
                                          kHasGuiBlank, kNoGuiBlank),
                               kNoSeparator, kSeparator);
                // The commands look at the modal function alone and bypass enabledValue, so
                // neither the observer level nor other open interfaces disable them.
                const bool enabled = m_ActiveModalFunctionId == 0;
                const auto entry = onlineState == kConnected
                                       ? dtmEntry(kRefresh, languageText(21380), "Refresh",
                                                  languageText(21381), "0", enabled, "1")
                                       : dtmEntry(kReconnect, languageText(21370), "Reconnect", "",
                                                  "0", enabled, "1");
                entries += ReplaceAll(entry, kHasGui, kNoGui);
            }
        }

        // If the document template could not be read, the answer is empty, whatever entries were
        // collected.
        const auto document = documentTemplate.empty()
                                  ? std::string()
                                  : FillTemplate(documentTemplate, {{"$(DTMFUNCTIONS)", entries}});
        TraceFdtCall("IDtm_GetFunctions\r\nOperationState: " + operationState +
                     "\r\nresult: " + document);
        if (m_XmlTester)
            m_XmlTester->Test(document, "IDtm_GetFunctions result");
        return document;
    });
}

// Needs the components, the parent communication and a device state other than 0. The cheap tests
// come first, so the state is not queried without a channel.
bool clsFDT12BusinessObject::functionsOnline() {
    return m_OnlineComponents && m_ParentComm && DeviceOnlineState() != 0;
}

// Reads a template at its first use and keeps it. An empty text is not remembered as a result, so
// a failed read is tried again at the next call. A slot out of range throws.
const std::string& clsFDT12BusinessObject::functionTemplate(std::size_t slot) {
    auto& text = m_FunctionTemplates.at(slot);
    if (text.empty())
        text = ReadTemplateFile(kTemplateFiles.at(slot), "");
    return text;
}

std::string clsFDT12BusinessObject::languageText(std::int32_t textId) const {
    return CompatLanguageText(LoadResourceText(textId), Variant(m_LanguageCode));
}

// ---- registered and device SDK functions --------------------------------------------------------

std::string clsFDT12BusinessObject::GetRegistryFunctions(const std::string& functionTemplate,
                                                         bool online) {
    // The caller must have created m_Params, which is used here without a test.
    std::string entries;
    for (const auto& function : FunctionSources::registeredFunctions(m_DDClass)) {
        // A row that lacks its id, label or name is passed over and the following rows are still
        // listed.
        if (!function.id || !function.label || !function.name)
            continue;
        // The guard is set per row: an error while one entry is built leaves that entry out and
        // keeps the rest. The text is appended only once the template is completely filled.
        ignoreErrors([&] {
            bool enabled = onlineUseAllows(function.onlineUse, online);
            if (!m_Params->PrmEnableMultipleGUIInstance() && IsFunctionBlocked(*function.id))
                enabled = false;
            if (IsObserver())
                enabled = false;
            const auto idText = std::to_string(*function.id);
            const auto text = [&](const std::string& multiLanguage) {
                return platform::xml::attributeValueText(
                    CompatLanguageText(multiLanguage, Variant(m_LanguageCode)));
            };
            // Unlike the SDK entries, a registered function is marked printable only while it is
            // enabled, so an observer sees both marks as "0".
            entries += FillTemplate(functionTemplate,
                                    {{"$(FUNCTION_ID)", idText},
                                     {"$(LABEL)", text(*function.label)},
                                     {"$(NAME)", text(*function.name)},
                                     {"$(HELP)", text(function.help)},
                                     {"$(PRINTABLE)", flag(enabled && function.printable)},
                                     {"$(ENABLED)", flag(enabled)},
                                     {"$(HIDDEN)", "0"},
                                     {"$(RESIZABLE)", "1"}});
        });
    }
    return entries;
}

// The collection is created before anything is read. If reading fails, it stays as far as it was
// filled, and GetFunctions does not load it a second time.
void clsFDT12BusinessObject::LoadSDKFunctions() {
    m_SDKFunctions.emplace();
    ignoreErrors([&] {
        for (const auto& element :
             FunctionSources::sdkGuiElements(*GetKernelInformation(), m_SchemaPath)) {
            clsDTMFunction function;
            function.FunctionID = element.functionId;
            function.ID = element.id;
            function.Resizable = true;
            for (const auto& child : element.children) {
                // An element without a value is treated as an empty text, and children with other
                // names are ignored.
                const auto value = child.value.value_or("");
                if (child.name == "Label")
                    function.FuncLabel = value;
                else if (child.name == "IsPrintable")
                    function.Printable = FunctionSources::sdkFlag(value);
                else if (child.name == "RequiresOnline")
                    function.RequiresOnline = FunctionSources::sdkFlag(value);
                else if (child.name == "Modal")
                    function.Modal = FunctionSources::sdkFlag(value);
            }
            // The first definition of an id is the one that counts.
            const auto key = GetSDKFunctionKey(function.FunctionID);
            if (!m_SDKFunctions->contains(key))
                m_SDKFunctions->add(std::move(function), key);
        }
    });
}

// Storing and searching must both use this form: id 300 is kept as "FUNCID300".
std::string clsFDT12BusinessObject::GetSDKFunctionKey(std::int32_t functionId) {
    return "FUNCID" + std::to_string(functionId);
}

std::string clsFDT12BusinessObject::GetSDKFunctions(const std::string& functionTemplate,
                                                    bool online) {
    std::string entries;
    std::vector<FunctionSources::SdkGuiElement> elements;
    // Reads the definitions again rather than using m_SDKFunctions. If that fails, the list stays
    // empty and the SDK functions are simply missing from the answer.
    ignoreErrors(
        [&] { elements = FunctionSources::sdkGuiElements(*GetKernelInformation(), m_SchemaPath); });
    for (const auto& element : elements) {
        std::string label;
        bool printable = false;
        bool requiresOnline = false;
        // The flags start as false and are only ever set, so with repeated children one true value
        // is enough; of several labels the last one counts.
        for (const auto& child : element.children) {
            const auto value = child.value.value_or("");
            if (child.name == "Label")
                label = CompatLanguageText(value, Variant(m_LanguageCode));
            else if (child.name == "IsPrintable" && FunctionSources::sdkFlag(value))
                printable = true;
            else if (child.name == "RequiresOnline" && FunctionSources::sdkFlag(value))
                requiresOnline = true;
        }
        // The test follows the choice of language, so a definition whose text is empty in the
        // current language is not listed either.
        if (label.empty())
            continue;
        // A function that does not require the device is available online and offline; the
        // offline-only parameter plays no part here.
        bool enabled = requiresOnline ? online : true;
        // An SDK function is blocked whatever the instance allows of several user interfaces.
        if (IsFunctionBlocked(element.functionId) || IsObserver())
            enabled = false;
        const auto idText = std::to_string(element.functionId);
        const auto shown = platform::xml::attributeValueText(label);
        entries += FillTemplate(functionTemplate, {{"$(FUNCTION_ID)", idText},
                                                   {"$(NAME)", shown},
                                                   {"$(LABEL)", shown},
                                                   {"$(HELP)", ""},
                                                   {"$(HIDDEN)", "0"},
                                                   {"$(PRINTABLE)", flag(printable)},
                                                   {"$(ENABLED)", flag(enabled)},
                                                   {"$(RESIZABLE)", "1"}});
    }
    return entries;
}

// Until LoadSDKFunctions has run, only the fixed functions are known; an SDK id gives false before
// that.
bool clsFDT12BusinessObject::IsKnownFunction(std::int32_t functionId) const {
    if (FunctionSources::isFixedFunction(functionId))
        return true;
    if (!m_SDKFunctions)
        return false;
    for (const auto& function : *m_SDKFunctions)
        if (function.FunctionID == functionId)
            return true;
    return false;
}

// ---- availability rules -------------------------------------------------------------------------

bool clsFDT12BusinessObject::IsFunctionBlocked(std::int32_t functionId) const {
    // An open modal function blocks every id, its own included, regardless of the parameters.
    if (m_ActiveModalFunctionId != 0)
        return true;
    bool blocked = false;
    // Counts by id under keys such as "Func64"; an entry that has gone back to 0 no longer blocks.
    // The rule applies only if several interfaces are not allowed.
    if (m_Params && !m_Params->PrmEnableMultipleGUIInstance())
        if (const auto* open = m_OpenFunctionIds.find("Func" + std::to_string(functionId)))
            blocked = *open != 0;
    // While an online action runs, only SDK functions defined as modal are held back. This adds to
    // the result above and never clears it.
    if (m_OnlineActionRunning && m_SDKFunctions)
        if (const auto* function = m_SDKFunctions->find(GetSDKFunctionKey(functionId)))
            blocked = blocked || function->Modal;
    return blocked;
}

// Online, a function for online use is always allowed, and an offline one only if the parameters
// do not reserve it for offline. Offline, just the offline functions remain. The parameters are
// read only in the online case and must exist by then.
bool clsFDT12BusinessObject::onlineUseAllows(bool onlineUse, bool online) const {
    if (online)
        return onlineUse || !m_Params->PrmOfflineUIsWhenOfflineOnly();
    return !onlineUse;
}

// The set is searched with 16-bit values, so the id is narrowed first; the built-in ids passed
// here, up to 2049, fit without change.
bool clsFDT12BusinessObject::IsStdFunctionPrintable(std::int32_t functionId) const {
    return !m_NonPrintableStdFuncs.contains(static_cast<std::int16_t>(functionId));
}

// Gives the mark for the built-in entries of the list. Missing kernel information, whether
// reported as null or as an exception, means "0".
std::string clsFDT12BusinessObject::GetPrintableFlag(std::int32_t functionId, bool online) {
    try {
        if (!GetKernelInformation())
            return "0";
    } catch (const std::exception&) {
        return "0";
    }
    // These two work on offline data, so the device state does not matter to them; the others also
    // need the device online.
    if (functionId == 1 || functionId == 2049)
        return flag(IsStdFunctionPrintable(functionId));
    return flag(online && IsStdFunctionPrintable(functionId));
}

// Decides for GetDocumentation whether a function may be documented now. Built-in ids are settled
// in the switch; other ids are looked up first among the registered functions and then among those
// of the SDK.
bool clsFDT12BusinessObject::IsFunctionPrintable(std::int32_t functionId) {
    if (m_ActiveModalFunctionId != 0)
        return false;
    // Documentation asks about the device's state alone, whether or not the frame's channel is
    // still set.
    const bool online = DeviceOnlineState() != 0;
    try {
        if (!GetKernelInformation())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    switch (functionId) {
    case 0:
    case kAbout:
    case kReconnect:
    case kRefresh:
        return false;
    case 1:
    case 2049:
    case kTrend:
        return true;
    case 2:
    case 16:
    case 32:
    case 64:
    case 128:
    case 512:
    case 1024:
        return online;
    default:
        break;
    }
    // An empty result means that the table does not know the id. A found function that is not
    // printable returns false and ends the search, so an SDK function with the same id is not
    // consulted.
    if (const auto printable = GetRegistryFunctionPrintable(functionId, online))
        return *printable;
    return GetSDKFunctionPrintable(functionId).value_or(false);
}

// Applies the same enabling rules as GetRegistryFunctions, so that a function greyed out in the
// list is refused here as well. The first row with the id decides.
std::optional<bool> clsFDT12BusinessObject::GetRegistryFunctionPrintable(std::int32_t functionId,
                                                                         bool online) {
    for (const auto& function : FunctionSources::registeredFunctions(m_DDClass)) {
        if (!function.id)
            return std::nullopt; // a damaged table answers nothing beyond this point
        if (*function.id != functionId)
            continue;
        // Documentation may be requested before any function list was, so the parameters are
        // created here if needed; onlineUseAllows relies on them.
        if (!m_Params)
            makeParams();
        bool enabled = onlineUseAllows(function.onlineUse, online);
        if (!m_Params->PrmEnableMultipleGUIInstance() && IsFunctionBlocked(functionId))
            enabled = false;
        if (IsObserver())
            enabled = false;
        return function.printable && enabled;
    }
    return std::nullopt;
}

// Looks at the definition alone, without the online state or the user level. A failed read leaves
// no elements and so gives an empty result, which the caller takes as not printable.
std::optional<bool> clsFDT12BusinessObject::GetSDKFunctionPrintable(std::int32_t functionId) {
    std::vector<FunctionSources::SdkGuiElement> elements;
    ignoreErrors(
        [&] { elements = FunctionSources::sdkGuiElements(*GetKernelInformation(), m_SchemaPath); });
    for (const auto& element : elements) {
        if (element.functionId != functionId)
            continue;
        // An IsPrintable element without a value counts as true here. If the definition has no
        // such child, the search goes on to a later definition with the same id.
        for (const auto& child : element.children)
            if (child.name == "IsPrintable")
                return child.value ? FunctionSources::sdkFlag(*child.value) : true;
    }
    return std::nullopt;
}

} // namespace lib
