/*
 * Builds the XML list of functions a device offers, decides which may start, and starts them as
 * jobs or through the frame. GetFunctions merges the built-in table, the registered functions and
 * the device SDK functions into text templates, with flags taken from the online state, the
 * parameters, the observer role and what is open. AXInitialize and AXRelease keep the shared
 * record of open user interfaces and of the one active modal function, which IsFunctionBlocked
 * reads back. LoadSDKFunctions must have run before SDK functions can be known or modal.
 * GetFunctions triggers that loading on its first accepted call.
 */
#include "Lib/dtm/DtmFunctions.h"

#include "Lib/dtm/FunctionSources.h"
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/fdt/IDtmDialog.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtActiveX.h"
#include "platform/fdt/IFdtBulkData.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/xml/AttributeText.h"
#include "platform/xml/DataType.h"

#include <string_view>

namespace lib {

namespace {
// The slot is the index into both kTemplateFiles and m_FunctionTemplates, so the order of these
// names must follow the order of the file names.
enum TemplateSlot : std::size_t { kDocumentTemplate, kStandardTemplate, kFunctionTemplate };
constexpr std::array<std::string_view, 3> kTemplateFiles = {"DtmFunctions.XML",
                                                            "StandardFunction.XML", "Function.XML"};

/// The two attribute texts of Function.XML that mark separators and entries without a user
/// interface. The second form, with its blank, is what the group entry changes.
constexpr std::string_view kNoSeparator = "separator=\"0\"";
// These texts are exchanged by plain text replacement in a filled entry, so they must match the
// spelling in Function.XML character by character, including quotes and blanks.
constexpr std::string_view kSeparator = "separator=\"1\"";
constexpr std::string_view kHasGui = "hasGUI=\"1\"";
constexpr std::string_view kNoGui = "hasGUI=\"0\"";
constexpr std::string_view kHasGuiBlank = "hasGUI=\"1\" ";
constexpr std::string_view kNoGuiBlank = "hasGUI=\"0\" ";

// The templates take their yes/no attributes as digits, so every bool placed in an entry goes
// through here. The trace uses resultText instead.
const char* flag(bool value) {
    return value ? "1" : "0";
}

/// What an observer's user level does to an entry.
enum class ObserverRule { Disables, NoEffect, DiagnosisRule };

/// One built-in entry of the list.
struct BuiltInFunction {
    // The id goes to the frame in the list and comes back in function calls. It also selects the
    // offline functions 1 and 2049, which are treated apart from the others.
    std::int32_t id;
    bool standard;         ///< StandardFunction.XML, else Function.XML
    std::int32_t menu;     ///< listed only when this standard menu exists; 0: always
    std::string_view name; ///< the fixed name of a DTM entry; empty for standard entries
    // Number of the resource text shown to the user. It fills the name of a standard entry but the
    // label of a DTM entry, whose name stays fixed in every language.
    std::int32_t textId;
    // Used with StandardFunction.XML alone. The rows with standard false leave it empty because
    // their template is filled without it.
    std::string_view applicationId;
    ObserverRule observer;
};

/// The standard and DTM entries before the registered and SDK functions, in list order. Function
/// 1 is also listed, without an offline menu, when the DD uses a connection menu.
constexpr std::array<BuiltInFunction, 9> kLeadingFunctions = {{
    {1, true, kOfflineMenuNumber, "", 1501, "fdtOfflineParameterize", ObserverRule::Disables},
    {2049, true, kConfigurationMenuNumber, "", 1515, "fdtConfiguration", ObserverRule::Disables},
    {2, true, 0, "", 1509, "fdtDiagnosis", ObserverRule::DiagnosisRule},
    {16, true, 0, "", 1503, "fdtObserve", ObserverRule::NoEffect},
    {64, true, kOnlineMenuNumber, "", 1502, "fdtOnlineParameterize", ObserverRule::NoEffect},
    {32, true, kSimulationMenuNumber, "", 1505, "fdtForce", ObserverRule::Disables},
    {128, false, kHotKeyMenuNumber, "Hotkeys", 1507, "", ObserverRule::Disables},
    {512, false, kSelfTestMenuNumber, "Selftest", 1510, "", ObserverRule::Disables},
    {1024, true, kAdjustMenuNumber, "", 1514, "fdtAdjustSetValue", ObserverRule::Disables},
}};

// This text carries a %TITLE mark that ActiveXControlInit replaces with the label of the modal
// function.
constexpr std::int32_t kModalWarningText = 22101;

// Key of m_OpenFunctionIds, for example "Func64" for function 64. IsFunctionBlocked builds the
// same text itself, so a change of the form has to be made in both places, or open functions would
// no longer be found.
std::string openKey(std::int32_t functionId) {
    return "Func" + std::to_string(functionId);
}

constexpr char kSource[] = "clsFDT12BusinessObject";
// GetActiveXGuid looks up the class id under these names in HKEY_CLASSES_ROOT, so they must equal
// the names under which the controls are registered.
constexpr std::string_view kContainerProgId = "TSYHKV_H__301Ctrl.ctrlGUIContainer";
constexpr std::string_view kAboutProgId = "TSYHKV_H__301Ctrl.ctrlAbout";
/// Known, but no control of the control library shows it.
constexpr std::int32_t kCompare = 2048;
// One text for several languages: the default first, then pairs of language code and text, all
// split by "|". CompatLanguageText picks the part for the current language, so the separators must
// stay in step when a language is added.
constexpr char kNotAvailable[] =
    "The function is not available.|de|Die Funktion ist nicht verfügbar.|fr|La fonction n'est "
    "pas disponible.|it|La funzione non e' disponibile|es|La función no es disponible";

/// `interface` of the container, or a type-mismatch error: the SDK bridge passes a missing frame
/// interface on to its caller as the failed cast it is.
template <class I>
std::shared_ptr<I> requireFrame(const std::shared_ptr<platform::fdt::IFdtContainer>& container,
                                std::string_view what) {
    // A null container also ends in the error below, so callers that want a quiet answer without a
    // frame test the container first.
    auto frame = std::dynamic_pointer_cast<I>(container);
    if (!frame)
        throw ComError(kTypeMismatch, kSource,
                       "the frame's container does not offer " + std::string(what));
    return frame;
}

const char* resultText(bool value) {
    return value ? "True" : "False";
}

} // namespace

// Only a reference to the owner is kept, so the owner has to outlive this object. The accessors
// below ask it on each use instead of storing the parts.
DtmFunctions::DtmFunctions(clsFDT12BusinessObject& owner) : m_owner(owner) {}

DtmFunctions::~DtmFunctions() = default;

// The accessor is const but hands out a changeable object, as do the two after it. Const methods
// of this class can therefore still change the state of the owner's parts.
DtmLifeCycle& DtmFunctions::life() const noexcept {
    return m_owner.lifeCycle();
}

DtmComponentSets& DtmFunctions::sets() const noexcept {
    return m_owner.sets();
}

DtmCommunication& DtmFunctions::communication() const noexcept {
    return m_owner.communication();
}

// ---- the function list --------------------------------------------------------------------------

std::string DtmFunctions::GetFunctions(const std::string& operationState) {
    // The second argument is the answer when the DTM state does not accept this call; the body
    // then does not run.
    return life().guarded(DtmEntry::GetFunctions, std::string(), [&]() -> std::string {
        // Loaded once, on the first accepted call. IsFunctionBlocked, IsKnownFunction and
        // ActiveXControlInit depend on this collection and treat it as empty of functions until
        // then.
        if (!m_SDKFunctions)
            LoadSDKFunctions();
        std::string phase;
        try {
            clsXml document;
            document.SetSchemaPath(life().schemaPath());
            document.SetXmlStream(operationState);
            phase = document.GetInformation("FDT/operationPhase", platform::xml::Node(),
                                            Variant(std::string()));
        } catch (const std::exception&) {
            // The wrapper has told the user what is wrong with the document: no phase.
        }
        // The phase must be present, but its value has no influence on the list. Without it the
        // call ends here, before the user information and the trace line are written.
        if (phase.empty())
            return {};

        // Taken once so that all entries of one list rest on the same answer, even if the
        // connection changes while the list is built.
        const bool online = functionsOnline();
        const std::int32_t onlineState = online ? communication().DeviceOnlineState() : 0;
        // Start value for functions 1 and 2049. Offline it is true. Online it depends on the
        // parameter: with PrmOfflineUIsWhenOfflineOnly set, !(true && true) gives false and both
        // entries are disabled; with it cleared they stay enabled.
        const bool offlineDefault = !(online && sets().params().PrmOfflineUIsWhenOfflineOnly());
        life().WriteUserInformation();
        const std::string& documentTemplate = functionTemplate(kDocumentTemplate);
        const std::string& standardTemplate = functionTemplate(kStandardTemplate);
        const std::string& entryTemplate = functionTemplate(kFunctionTemplate);

        // The start value can only be turned off here, never on. When several user interfaces are
        // allowed, IsFunctionBlocked is not asked, so neither an open function nor a modal one
        // disables these entries. Example: for an observer, function 2 stays enabled only if it
        // started enabled and PrmRegObserverDiagnosisView_Enabled is true.
        const auto enabledValue = [&](std::int32_t id, bool start, ObserverRule observer) {
            bool enabled = start;
            if (!sets().params().PrmEnableMultipleGUIInstance() && IsFunctionBlocked(id))
                enabled = false;
            if (life().IsObserver() && (observer == ObserverRule::Disables ||
                                        (observer == ObserverRule::DiagnosisRule &&
                                         !sets().params().PrmRegObserverDiagnosisView_Enabled())))
                enabled = false;
            return enabled;
        };
        // Label and help are language texts and may hold characters that XML reserves, so they are
        // prepared as attribute values. The name goes in unchanged, which works because the
        // callers pass fixed literals; a name from outside would need the same treatment.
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
            // If this throws, the pointer stays null and the list stays empty, but the document is
            // still filled, traced and returned.
            information = sets().GetKernelInformation();
        } catch (const std::exception&) {
            // Without the DD library's information there is nothing to list.
            life().traceFailure("IDtm::GetFunctions", currentError());
        }
        if (information) {
            // A menu counts as present when the DD library gives it a name; an empty name means
            // that the device description has none.
            const auto hasMenu = [&](std::int32_t number) {
                return !information->MenuName(number).empty();
            };
            for (const auto& function : kLeadingFunctions) {
                const bool listed = function.menu == 0 || hasMenu(function.menu) ||
                                    (function.id == 1 && sets().params().PrmUseConnectionMenu());
                if (!listed)
                    continue;
                // The offline functions follow the offline default, the others need the device.
                const bool offlineFunction = function.id == 1 || function.id == 2049;
                const bool enabled = enabledValue(
                    function.id, offlineFunction ? offlineDefault : online, function.observer);
                // Printable does not follow enabled: an entry that is disabled because it is open
                // or because the user is an observer can still carry "1" here.
                const auto printable = GetPrintableFlag(function.id, online);
                const auto text = languageText(function.textId);
                // The two templates name their parts differently. The standard one shows the
                // language text as the name and adds the application id; the other shows the text
                // as the label and keeps the fixed name.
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
            // The order of appending is the order in the list: built-in rows first, then
            // registered, then SDK functions, then a separator with the closing entries.
            entries += GetRegistryFunctions(entryTemplate, online);
            entries += GetSDKFunctions(entryTemplate, online);

            // A separator is an ordinary entry with id 0 whose attributes are changed after
            // filling. Both replacements are needed: one makes it a separator, the other says that
            // there is no user interface behind it.
            entries += ReplaceAll(
                ReplaceAll(dtmEntry(0, "", "", "", "0", true, "1"), kNoSeparator, kSeparator),
                kHasGui, kNoGui);
            if (hasMenu(kTrendMenuNumber))
                entries +=
                    dtmEntry(kFunctionTrend, languageText(1513), "Trend", "", "0",
                             enabledValue(kFunctionTrend, online, ObserverRule::NoEffect), "1");
            // Listed whatever menus the device has and started as enabled, since it needs no
            // device. An open modal function can still disable it through enabledValue, and its
            // window cannot be resized.
            entries += dtmEntry(kFunctionAbout, languageText(21300), "About", "", "0",
                                enabledValue(kFunctionAbout, true, ObserverRule::NoEffect), "0");

            // The group appears only when there is something to offer: Refresh on a connected
            // device, Reconnect in the states that OffersReconnect accepts. Offline the state was
            // not asked and 0 is tested.
            if (onlineState == DTMOnlineStateConnected || OffersReconnect(onlineState)) {
                entries +=
                    ReplaceAll(ReplaceAll(dtmEntry(0, "", "Online Functions", "", "0", false, "1"),
                                          kHasGuiBlank, kNoGuiBlank),
                               kNoSeparator, kSeparator);
                // These two depend on the modal function alone. Neither the observer role nor the
                // setting for several user interfaces is considered, so enabledValue is not used.
                const bool enabled = m_ActiveModalFunctionId == 0;
                const auto entry = onlineState == DTMOnlineStateConnected
                                       ? dtmEntry(kFunctionRefresh, languageText(21380), "Refresh",
                                                  languageText(21381), "0", enabled, "1")
                                       : dtmEntry(kFunctionReconnect, languageText(21370),
                                                  "Reconnect", "", "0", enabled, "1");
                // Both run as jobs, see InvokeFunctionRequest, so the frame must not try to open a
                // control for them.
                entries += ReplaceAll(entry, kHasGui, kNoGui);
            }
        }

        // An empty template has no place for the entries, so the answer is empty too, instead of a
        // document without its frame.
        const auto document = documentTemplate.empty()
                                  ? std::string()
                                  : FillTemplate(documentTemplate, {{"$(DTMFUNCTIONS)", entries}});
        life().TraceFdtCall("IDtm_GetFunctions\r\nOperationState: " + operationState +
                            "\r\nresult: " + document);
        if (auto* tester = life().xmlTester())
            tester->Test(document, "IDtm_GetFunctions result");
        return document;
    });
}

// The order matters: the device state is asked only when an online component set and a channel
// exist. All three must hold, so a channel the frame has taken away counts as offline even if the
// device state has not changed yet.
bool DtmFunctions::functionsOnline() {
    return sets().online() && communication().channel() &&
           communication().DeviceOnlineState() != DTMOnlineStateNoConnection;
}

// Each template is read at its first use and then kept. An empty text counts as not read, so a
// file that gave nothing is tried again at the next call.
const std::string& DtmFunctions::functionTemplate(std::size_t slot) {
    auto& text = m_FunctionTemplates.at(slot);
    if (text.empty())
        text = ReadTemplateFile(kTemplateFiles.at(slot), "");
    return text;
}

// The language code is read at every call, so texts follow SetLanguage without any cache to clear.
std::string DtmFunctions::languageText(std::int32_t textId) const {
    return CompatLanguageText(LoadResourceText(textId), Variant(life().languageCode()));
}

// ---- registered and device SDK functions --------------------------------------------------------

std::string DtmFunctions::GetRegistryFunctions(const std::string& functionTemplate, bool online) {
    std::string entries;
    // A row without id, label or name cannot be listed and is passed over; the rows after it still
    // count. GetRegistryFunctionPrintable is stricter and stops at a missing id.
    for (const auto& function : FunctionSources::registeredFunctions(sets().DDClass())) {
        if (!function.id || !function.label || !function.name)
            continue;
        // The errors are caught per row, so one failing row costs only its own entry. The text is
        // appended after the template has been filled completely, which keeps half an entry out of
        // the list.
        ignoreErrors([&] {
            bool enabled = onlineUseAllows(function.onlineUse, online);
            if (!sets().params().PrmEnableMultipleGUIInstance() && IsFunctionBlocked(*function.id))
                enabled = false;
            // An observer sees the registered functions but can start none of them, whatever their
            // online use says.
            if (life().IsObserver())
                enabled = false;
            const auto idText = std::to_string(*function.id);
            // First the language is picked, then the result is prepared for the attribute. The
            // table holds all languages in one text, so the other order would work on the
            // separators as well.
            const auto text = [&](const std::string& multiLanguage) {
                return platform::xml::attributeValueText(
                    CompatLanguageText(multiLanguage, Variant(life().languageCode())));
            };
            // Unlike the built-in entries, a disabled registered function is never printable:
            // enabled false and printable true give "0".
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

void DtmFunctions::LoadSDKFunctions() {
    // The collection is created before anything is read. If reading fails it stays empty but
    // counts as loaded, so GetFunctions does not repeat the attempt each time.
    m_SDKFunctions.emplace();
    ignoreErrors([&] {
        for (const auto& element :
             FunctionSources::sdkGuiElements(*sets().GetKernelInformation(), life().schemaPath())) {
            clsDTMFunction function;
            function.FunctionID = element.functionId;
            function.ID = element.id;
            function.Resizable = true;
            for (const auto& child : element.children) {
                // A child without a value is read as empty text, and a child that is absent leaves
                // the default of the field.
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

// A form of its own, "FUNCID7" for function 7, for m_SDKFunctions. It is not interchangeable with
// openKey, which gives "Func7" for m_OpenFunctionIds.
std::string DtmFunctions::GetSDKFunctionKey(std::int32_t functionId) {
    return "FUNCID" + std::to_string(functionId);
}

// The entries come from a fresh read of the SDK elements, not from m_SDKFunctions, because a list
// entry needs the printable and label values as the device gives them now. The stored collection
// serves the lookups by id.
std::string DtmFunctions::GetSDKFunctions(const std::string& functionTemplate, bool online) {
    std::string entries;
    std::vector<FunctionSources::SdkGuiElement> elements;
    ignoreErrors([&] {
        // When reading fails the vector stays empty, and the function list simply has no SDK
        // entries.
        elements =
            FunctionSources::sdkGuiElements(*sets().GetKernelInformation(), life().schemaPath());
    });
    for (const auto& element : elements) {
        std::string label;
        bool printable = false;
        bool requiresOnline = false;
        for (const auto& child : element.children) {
            const auto value = child.value.value_or("");
            if (child.name == "Label")
                label = CompatLanguageText(value, Variant(life().languageCode()));
            else if (child.name == "IsPrintable" && FunctionSources::sdkFlag(value))
                printable = true;
            else if (child.name == "RequiresOnline" && FunctionSources::sdkFlag(value))
                requiresOnline = true;
        }
        // An element without a label in the current language is not listed. It may still be in
        // m_SDKFunctions, so IsKnownFunction can answer true for it.
        if (label.empty())
            continue;
        // A function that does not require the device starts enabled online and offline. Example:
        // RequiresOnline set and no connection gives false; without RequiresOnline the result is
        // true in both cases.
        bool enabled = requiresOnline ? online : true;
        // An SDK function is blocked whatever the instance allows of several user interfaces.
        if (IsFunctionBlocked(element.functionId) || life().IsObserver())
            enabled = false;
        const auto idText = std::to_string(element.functionId);
        const auto shown = platform::xml::attributeValueText(label);
        // Label and name get the same text, since an SDK element offers no separate name here.
        // Printable is passed on as declared, even when the entry is disabled.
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

// Fixed functions are known at any time, SDK functions only after LoadSDKFunctions. Before that, a
// function call with an SDK id gets no control from ProgIdForFunctionCall.
bool DtmFunctions::IsKnownFunction(std::int32_t functionId) const {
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

bool DtmFunctions::IsFunctionBlocked(std::int32_t functionId) const {
    // An open modal function blocks every id, its own included, before any other rule is looked
    // at.
    if (m_ActiveModalFunctionId != 0)
        return true;
    // Uses the parameters only if they have been read already, so this query does not cause them
    // to be read. Without them the test for an open function is left out and blocked stays false.
    bool blocked = false;
    if (const auto* params = sets().paramsIfRead();
        params && !params->PrmEnableMultipleGUIInstance())
        if (const auto* open = m_OpenFunctionIds.find("Func" + std::to_string(functionId)))
            blocked = *open != 0;
    // While an online action runs, modal SDK functions are blocked too. Other functions keep the
    // result from above. The check needs the loaded collection, because only there is the modal
    // mark known.
    if (communication().onlineActionRunning() && m_SDKFunctions)
        if (const auto* function = m_SDKFunctions->find(GetSDKFunctionKey(functionId)))
            blocked = blocked || function->Modal;
    return blocked;
}

// Offline, just the functions without online use are allowed. Online, those with online use are
// always allowed, the others only while PrmOfflineUIsWhenOfflineOnly is off. Example: onlineUse
// false, online true and the parameter set gives false.
bool DtmFunctions::onlineUseAllows(bool onlineUse, bool online) const {
    if (online)
        return onlineUse || !sets().params().PrmOfflineUIsWhenOfflineOnly();
    return !onlineUse;
}

// The set lists the exceptions, so an id that is not in it is printable. It stores 16-bit ids,
// hence the cast; the built-in ids up to 2049 fit unchanged.
bool DtmFunctions::IsStdFunctionPrintable(std::int32_t functionId) const {
    return !m_NonPrintableStdFuncs.contains(static_cast<std::int16_t>(functionId));
}

// Answers for the built-in rows of the list. Without kernel information, or when asking for it
// fails, nothing is printable; a failure is also traced but does not stop the list.
std::string DtmFunctions::GetPrintableFlag(std::int32_t functionId, bool online) {
    try {
        if (!sets().GetKernelInformation())
            return "0";
    } catch (const std::exception&) {
        life().traceFailure("GetPrintableFlag", currentError());
        return "0";
    }
    // The offline functions can be printed without a device. The others need the connection as
    // well: function 64 gives "0" offline, even when the set of exceptions does not name it.
    if (functionId == 1 || functionId == 2049)
        return flag(IsStdFunctionPrintable(functionId));
    return flag(online && IsStdFunctionPrintable(functionId));
}

// Asked per function, while GetPrintableFlag serves the list. It covers registered and SDK
// functions too and answers false for everything while a modal function is open.
bool DtmFunctions::IsFunctionPrintable(std::int32_t functionId) {
    if (m_ActiveModalFunctionId != 0)
        return false;
    // Documentation asks about the device's state alone, whether or not the frame's channel is
    // still set.
    const bool online = communication().DeviceOnlineState() != DTMOnlineStateNoConnection;
    try {
        if (!sets().GetKernelInformation())
            return false;
    } catch (const std::exception&) {
        life().traceFailure("IsFunctionPrintable", currentError());
        return false;
    }
    // The built-in ids are answered here and never reach the tables below, so a registered or SDK
    // function with the same id has no say.
    switch (functionId) {
    case 0:
    case kFunctionAbout:
    case kFunctionReconnect:
    case kFunctionRefresh:
        return false;
    case 1:
    case 2049:
    case kFunctionTrend:
        return true;
    // These show data of the device and therefore follow its online state.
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
    // The registered table goes first. An answer of false is final; only "not found" leads on to
    // the SDK elements, and an id found in neither is not printable.
    if (const auto printable = GetRegistryFunctionPrintable(functionId, online))
        return *printable;
    return GetSDKFunctionPrintable(functionId).value_or(false);
}

// An empty result means that the table does not decide; false means that the function is there but
// cannot be printed now. The caller relies on this difference to choose whether to ask the SDK
// elements.
std::optional<bool> DtmFunctions::GetRegistryFunctionPrintable(std::int32_t functionId,
                                                               bool online) {
    for (const auto& function : FunctionSources::registeredFunctions(sets().DDClass())) {
        if (!function.id)
            return std::nullopt; // a damaged table answers nothing beyond this point
        if (*function.id != functionId)
            continue;
        bool enabled = onlineUseAllows(function.onlineUse, online);
        if (!sets().params().PrmEnableMultipleGUIInstance() && IsFunctionBlocked(functionId))
            enabled = false;
        if (life().IsObserver())
            enabled = false;
        // The same rule as in GetRegistryFunctions, so list and documentation agree: a function
        // that is blocked, shown to an observer or not allowed in this online state is not
        // printable.
        return function.printable && enabled;
    }
    return std::nullopt;
}

std::optional<bool> DtmFunctions::GetSDKFunctionPrintable(std::int32_t functionId) {
    std::vector<FunctionSources::SdkGuiElement> elements;
    // A failed read leaves no elements, and the result is then empty rather than an error.
    ignoreErrors([&] {
        elements =
            FunctionSources::sdkGuiElements(*sets().GetKernelInformation(), life().schemaPath());
    });
    for (const auto& element : elements) {
        if (element.functionId != functionId)
            continue;
        // The first IsPrintable child decides, and one without a value counts as true. If an
        // element has no such child, the loop goes on to a later element with the same id.
        for (const auto& child : element.children)
            if (child.name == "IsPrintable")
                return child.value ? FunctionSources::sdkFlag(*child.value) : true;
    }
    return std::nullopt;
}

// Returns false in one case only: a single user interface per function is allowed and this one is
// already open. A refused lock still gives true. Callers record the invoke id after a true answer.
bool DtmFunctions::ActiveXControlInit(std::int32_t FunctionID) {
    std::shared_ptr<platform::fdt::IDtmEvents> events;
    // Telling the frame is optional. If its event interface cannot be fetched, the pointer stays
    // null and the user interface opens without the notice.
    ignoreErrors([&] { events = life().frameEvents(); });
    const auto key = openKey(FunctionID);
    const bool single = !sets().params().PrmEnableMultipleGUIInstance();
    // This test comes before the lock is requested, so a refused second opening leaves the lock
    // and the variables untouched.
    if (single)
        if (const auto* open = m_OpenFunctionIds.find(key); open && *open != 0)
            return false;

    // Points into m_SDKFunctions and is used again for the title below, so the collection must not
    // change in between. Null for built-in and registered functions, which are therefore never
    // modal here.
    const clsDTMFunction* sdkFunction = nullptr;
    if (m_SDKFunctions)
        sdkFunction = m_SDKFunctions->find(GetSDKFunctionKey(FunctionID));
    const bool modal = sdkFunction && sdkFunction->Modal;

    // A user interface opens even when the frame refuses the lock: the data set is then marked as
    // locked by another user and its menus turn read-only.
    if (communication().lockDataSet()) {
        // The open ids are kept only when a function may be open once. They are recorded under a
        // granted lock alone, so a read-only user interface leaves no entry.
        if (single) {
            if (!m_OpenFunctionIds.contains(key))
                m_OpenFunctionIds.add(FunctionID, key);
            // Called after the id is added, since the variable is rebuilt from m_OpenFunctionIds.
            UpdateDisabledFunctionIds();
        }
        // From here on IsFunctionBlocked answers true for every function. The lock state, the id
        // and the title are also written to the DD variables, and ActiveXControlRelease resets
        // these same three.
        if (modal) {
            m_ActiveModalFunctionId = FunctionID;
            WriteVariableInBothSets("__TSY__DATASETLOCKSTATE",
                                    Variant(std::int16_t{kDataSetLockedModal}));
            WriteVariableInBothSets("__TSY__ACTIVEMODALFUNCTIONID",
                                    Variant(static_cast<std::int16_t>(m_ActiveModalFunctionId)));
            const Variant language(life().languageCode());
            // The language is picked in both texts before the mark is replaced. Example: a warning
            // "Close %TITLE first" and the label "Calibration" give "Close Calibration first".
            const auto title =
                ReplaceAll(SelectLanguageText(LoadResourceText(kModalWarningText), language),
                           "%TITLE", SelectLanguageText(sdkFunction->FuncLabel, language));
            WriteVariableInBothSets("__TSY__ProgressTitle", Variant(title));
        }
        // The frame learns that the list has changed, because enabled flags depend on what is
        // open. An error in its handler does not undo the opening.
        if (events)
            ignoreErrors([&] { events->OnFunctionChanged(life().systemTag()); });
    } else if (modal) {
        // Without the lock the function opens read-only and does not act as modal. The id is set
        // to 0 so that it does not block the other functions.
        m_ActiveModalFunctionId = 0;
        WriteVariableInBothSets("__TSY__ACTIVEMODALFUNCTIONID", Variant(std::int16_t{0}));
        if (events)
            ignoreErrors([&] { events->OnFunctionChanged(life().systemTag()); });
    }
    return true;
}

bool DtmFunctions::ActiveXControlRelease(std::int32_t FunctionID) {
    // While a modal function is open, no other function's user interface may go.
    if (m_ActiveModalFunctionId != 0 && m_ActiveModalFunctionId != FunctionID)
        return false;
    // Mirrors the recording in ActiveXControlInit, under the same condition on the parameter.
    if (!sets().params().PrmEnableMultipleGUIInstance()) {
        // The key can be missing, for example when the user interface was opened without a granted
        // lock, so it is tested before removal.
        if (const auto key = openKey(FunctionID); m_OpenFunctionIds.contains(key))
            m_OpenFunctionIds.remove(key);
        UpdateDisabledFunctionIds();
    }
    // Reached for a modal function only by its own release, since the test at the top has turned
    // away the others. Clearing the id ends the blocking of all functions.
    if (m_ActiveModalFunctionId == FunctionID) {
        m_ActiveModalFunctionId = 0;
        WriteVariableInBothSets("__TSY__DATASETLOCKSTATE", Variant(std::int16_t{kDataSetUnlocked}));
        WriteVariableInBothSets("__TSY__ACTIVEMODALFUNCTIONID", Variant(std::int16_t{0}));
        WriteVariableInBothSets("__TSY__ProgressTitle", Variant(std::string()));
    }
    // Sent after the state is reset, so a frame that asks for the function list in its handler
    // already gets the new flags.
    if (const auto events = life().frameEvents())
        ignoreErrors([&] { events->OnFunctionChanged(life().systemTag()); });
    return true;
}

// m_OpenFunctions maps the frame's invoke id to the function id. A refused opening leaves no
// record, so OpenFunctionIds names just the accepted ones.
bool DtmFunctions::AXInitialize(std::int32_t FunctionID, const std::string& InvokeID) {
    if (!ActiveXControlInit(FunctionID))
        return false;
    if (!m_OpenFunctions.contains(InvokeID)) // a repeated invoke id keeps its first record
        m_OpenFunctions.add(FunctionID, InvokeID);
    return true;
}

bool DtmFunctions::AXRelease(std::int32_t FunctionID, const std::string& InvokeID) {
    // When another function is modal the release is refused, and both the record and the lock stay
    // as they are.
    if (!ActiveXControlRelease(FunctionID))
        return false;
    if (m_OpenFunctions.contains(InvokeID))
        m_OpenFunctions.remove(InvokeID);
    // Gives the lock back only when the frame granted it and nothing needs it any more.
    communication().unlockDataSet();
    return true;
}

// The offline set always receives the value, the online set only while it exists. Code that reads
// these variables can then use either set and find the same state.
void DtmFunctions::WriteVariableInBothSets(const std::string& name, const Variant& value) {
    const platform::hart::DDObjectRef variable(name, platform::hart::DDObjectKind::Variable);
    sets().GetOfflineComponents()->DDWorkerDB()->WriteValue(variable, value);
    if (sets().online())
        sets().online()->DDWorkerDB()->WriteValue(variable, value);
}

void DtmFunctions::UpdateDisabledFunctionIds() {
    // The list names the open device SDK functions, under the codes their configuration uses.
    std::string list;
    if (m_SDKFunctions) {
        // Each open id is translated to the code of the SDK configuration, and the lookup uses
        // that code. Built-in and registered functions that have no match add nothing.
        for (const auto id : m_OpenFunctionIds) {
            const auto code = FunctionSources::MapToSdkFunctionCode(std::to_string(id));
            // A code that is no number fails in the conversion; this drops that one function and
            // keeps the rest of the list.
            ignoreErrors([&] {
                const auto* function =
                    m_SDKFunctions->find(GetSDKFunctionKey(Variant(code).toInt32()));
                // Each part starts with a blank, so code "12" with ID "Calib" adds " 12(Calib)"
                // and two functions need no further separator.
                if (function)
                    list += " " + code + "(" + function->ID + ")";
            });
        }
    }
    // Written even when the list is empty; otherwise the variable would go on naming functions
    // that have been closed.
    WriteVariableInBothSets("__TSY__DISABLEDFUNCTIONIDS", Variant(list));
}

// ---- which control shows a function -------------------------------------------------------------

std::optional<std::int32_t> DtmFunctions::functionIdOf(const std::string& functionCall) const {
    try {
        clsXml document;
        document.SetSchemaPath(life().schemaPath());
        document.SetXmlStream(functionCall);
        // A missing element gives the empty text and so no id, which callers can tell apart from a
        // document that names function 0.
        const auto text = document.GetInformation("FDT/FDTFunctionCall/func:functionId",
                                                  platform::xml::Node(), Variant(std::string()));
        // White space around the number is allowed in the document, so " 64 " still gives 64, and
        // a text of blanks alone counts as empty.
        const auto digits = std::string(platform::xml::trimXmlSpace(text));
        if (digits.empty())
            return std::nullopt;
        return Variant(digits).toInt32();
    } catch (const std::exception&) {
        // A document that does not parse was shown to the user by the wrapper; a text that is no
        // number names no function.
        return std::nullopt;
    }
}

std::string DtmFunctions::ProgIdForFunctionCall(const std::string& functionCall) const {
    // Calls that cannot be read and ids that are not known get an empty answer, which also leaves
    // the class id in GetActiveXGuid empty.
    const auto id = functionIdOf(functionCall);
    if (!id || !IsKnownFunction(*id))
        return {};
    if (*id == kFunctionAbout)
        return std::string(kAboutProgId);
    // Ids of 0 and below have no control, nor has 2048. Example: 64 gives the container control,
    // 2048 and 0 give the empty text.
    if (*id > 0 && *id != kCompare)
        return std::string(kContainerProgId);
    return {};
}

std::string DtmFunctions::GetActiveXProgId(const std::string& functionCall) {
    return life().guarded(DtmEntry::GetActiveXProgId, std::string(), [&] {
        const auto progId = ProgIdForFunctionCall(functionCall);
        life().TraceFdtCall("IDtmActiveXInformation_GetActiveXProgId\r\nfunctionCall: " +
                            functionCall + "\r\nresult: " + progId);
        return progId;
    });
}

std::string DtmFunctions::GetActiveXGuid(const std::string& functionCall) {
    return life().guarded(DtmEntry::GetActiveXGuid, std::string(), [&] {
        std::string classId;
        if (const auto progId = ProgIdForFunctionCall(functionCall); !progId.empty()) {
            // If the registry cannot be read, the class id stays empty and the call still answers
            // and is traced.
            ignoreErrors([&] {
                classId = RegUtil::readKeyValue("\\HKEY_CLASSES_ROOT\\" + progId + "\\CLSID", "",
                                                Variant(std::string()))
                              .toString();
            });
            // The answer is the class id without braces. From "{1234-AB}" the first step leaves
            // "1234-AB}" and the second "1234-AB"; a text without braces passes unchanged.
            if (const auto open = classId.find('{'); open != std::string::npos)
                classId.erase(0, open + 1);
            if (const auto close = classId.find('}'); close != std::string::npos)
                classId.erase(close);
        }
        life().TraceFdtCall("IDtmActiveXInformation_GetActiveXGuid\r\nfunctionCall: " +
                            functionCall + "\r\nresult: " + classId);
        return classId;
    });
}

// ---- starting functions -------------------------------------------------------------------------

bool DtmFunctions::InvokeFunctionRequest(const std::string& invokeId,
                                         const std::string& functionCall) {
    return life().guarded(DtmEntry::InvokeFunctionRequest, false, [&] {
        // A call that cannot be read becomes 0, which matches neither job below, so the answer is
        // false.
        const auto id = functionIdOf(functionCall).value_or(0);
        bool answer = false;
        // This entry point serves only the two functions without a user interface, and they need
        // the online component set. Every other id is answered with false and left to the frame's
        // controls.
        if ((id == kFunctionRefresh || id == kFunctionReconnect) && sets().online()) {
            life().jobEngine().StartJob(invokeId, id == kFunctionRefresh ? jkRefresh : jkReConnect);
            // True says that the request was handed to the job engine, not that the job has
            // succeeded.
            answer = true;
        }
        life().TraceFdtCall("IDtm::InvokeFunctionRequest\r\ninvokeId: " + invokeId +
                            "\r\nfunctionCall: " + functionCall +
                            "\r\nresult: " + resultText(answer));
        return answer;
    });
}

// Two ways to start: refresh and reconnect become jobs under the given invoke id, and everything
// else is a request to the frame to open a control. The invoke id plays no part in the second way.
bool DtmFunctions::InvokeFunction(std::int32_t functionId, const std::string& invokeId) {
    if (functionId == kFunctionRefresh || functionId == kFunctionReconnect) {
        life().jobEngine().StartJob(invokeId,
                                    functionId == kFunctionRefresh ? jkRefresh : jkReConnect);
        return true;
    }
    if (!life().container())
        return false;
    // The frame creates the function's control itself; the invoke id is the frame's to give.
    return requireFrame<platform::fdt::IFdtActiveX>(life().container(), "IFdtActiveX")
        ->OpenActiveXControlRequest(life().systemTag(),
                                    FunctionSources::functionCallDocument(functionId));
}

// ---- IDtmSDK / IDtmSDK2 -------------------------------------------------------------------------

bool DtmFunctions::StartFunction(std::int32_t lFunctionID) {
    // Fixed invoke ids: a second request while the first job is queued adds no job.
    if (lFunctionID == kFunctionRefresh)
        return InvokeFunction(-2, "INTERNAL_REFRESH_INVOKED_BY_SDK");
    if (lFunctionID == -1)
        return InvokeFunction(-1, "INTERNAL_RECONNECT_INVOKED_BY_SDK");
    // Refresh and reconnect have returned before this test, so an open modal function does not
    // hold them back here.
    if (IsFunctionBlocked(lFunctionID)) {
        std::shared_ptr<platform::fdt::IDtmEvents> events;
        // Without an event interface the user gets no message, and the caller still learns of the
        // refusal from the false answer.
        ignoreErrors([&] { events = life().frameEvents(); });
        if (events)
            events->OnErrorMessage(
                life().systemTag(),
                CompatLanguageText(kNotAvailable, Variant(life().languageCode())));
        return false;
    }
    return InvokeFunction(lFunctionID, "");
}

bool DtmFunctions::StopFunction(std::int32_t lFunctionID, const std::string& strInvokeId) {
    static_cast<void>(lFunctionID); // the invoke id names the user interface alone
    // Without a frame there is nothing to close. A frame that lacks the interface is a different
    // case and raises the error of requireFrame, as in the calls below.
    if (!life().container())
        return false;
    return requireFrame<platform::fdt::IFdtActiveX>(life().container(), "IFdtActiveX")
        ->CloseActiveXControlRequest(strInvokeId);
}

std::string DtmFunctions::GetInstanceRelatedPath() {
    // An empty path tells the caller that no frame is connected.
    if (!life().container())
        return {};
    return requireFrame<platform::fdt::IFdtBulkData>(life().container(), "IFdtBulkData")
        ->GetInstanceRelatedPath(life().systemTag());
}

std::string DtmFunctions::GetProjectRelatedPath() {
    if (!life().container())
        return {};
    return requireFrame<platform::fdt::IFdtBulkData>(life().container(), "IFdtBulkData")
        ->GetProjectRelatedPath(life().systemTag());
}

void DtmFunctions::OnProgress(const std::string& bstrTitle, std::int16_t sValue, bool bEnabled) {
    // Progress without a frame is dropped silently, because nobody could show it and the running
    // work should not fail for it.
    if (life().container())
        requireFrame<platform::fdt::IDtmEvents>(life().container(), "IDtmEvents")
            ->OnProgress(life().systemTag(), bstrTitle, sValue, bEnabled);
}

void DtmFunctions::OnErrorMessage(const std::string& bstrMessage) {
    if (life().container())
        requireFrame<platform::fdt::IDtmEvents>(life().container(), "IDtmEvents")
            ->OnErrorMessage(life().systemTag(), bstrMessage);
}

std::string DtmFunctions::UserDialog(const std::string& bstrXMLDoc) {
    // Without a frame no dialog can be shown, and the empty answer stands for no reply from the
    // user.
    if (!life().container())
        return {};
    return requireFrame<platform::fdt::IDtmDialog>(life().container(), "IDtmDialog")
        ->UserDialog(life().systemTag(), bstrXMLDoc);
}

// Despite the name, the result holds the invoke ids, which are the keys of m_OpenFunctions, and
// not the function ids stored under them.
std::vector<std::string> DtmFunctions::OpenFunctionIds() const {
    std::vector<std::string> ids;
    // The collection counts from 1, so the loop includes count(). A position without a key is left
    // out of the result.
    for (std::int32_t i = 1; i <= m_OpenFunctions.count(); ++i)
        if (const auto key = m_OpenFunctions.keyOf(i))
            ids.emplace_back(*key);
    return ids;
}

} // namespace lib
