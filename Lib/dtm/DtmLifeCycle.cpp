/*
 * Carries the lifecycle of one DTM instance as the frame drives it: environment, creation, user
 * data, language, private dialogs, deletion and release. The normal order is Environment, InitNew,
 * Config; each moves m_DtmState, and Environment supplies the schema path, system tag and
 * container that the later calls read. The entry points run their bodies through guarded and reach
 * the data sets, open functions, documents and communication through m_owner. Config only stores
 * the user data, which WriteUserInformation later copies into the data sets. PrepareToRelease
 * confirms at once when no offline set exists and otherwise hands the work to the job engine,
 * while end() does the final teardown.
 */
#include "Lib/dtm/DtmLifeCycle.h"

#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FDT12Utils.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/clsXml.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "Lib/common/interfaces/IDataBaseExtension.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"
#include "platform/win/Files.h"
#include "platform/xml/Document.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/SchemaFolderLoader.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace lib {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

// Source name carried by the ComError objects thrown here.
constexpr char kSource[] = "clsFDT12BusinessObject";
/// Trace levels of the external tracer: FDT calls, and errors.
constexpr std::int32_t kFdtCallLevel = 0;
constexpr std::int32_t kErrorLevel = -1;

/// The FDT schema files, in the order they are added to the thread's schema cache.
constexpr std::array<const char*, 28> kFdtSchemas = {
    "DTMAuditTrailSchema.xml",
    "DTMChannelFunctionsSchema.xml",
    "DTMCommunicationErrorSchema.xml",
    "DTMDeviceListSchema.xml",
    "DTMDeviceStatusSchema.xml",
    "DTMDeviceTypeIdentSchema.xml",
    "DTMDocumentationSchema.xml",
    "DTMEnvironmentSchema.xml",
    "DTMFunctionCallSchema.xml",
    "DTMFunctionsSchema.xml",
    "DTMHARTDeviceSchema.xml",
    "DTMInformationSchema.xml",
    "DTMInitSchema.xml",
    "DTMOnlineCompareSchema.xml",
    "DTMParameterSchema.xml",
    "DTMProtocolsSchema.xml",
    "DTMScanIdentSchema.xml",
    "DTMStateSchema.xml",
    "FDTApplicationIdSchema.xml",
    "FDTBasicChannelParameterSchema.xml",
    "FDTConnectResponseSchema.xml",
    "FDTDataTypesSchema.xml",
    "FDTHARTChannelParameterSchema.xml",
    "FDTHARTCommunicationSchema.xml",
    "FDTImageSchema.xml",
    "FDTOperationPhaseSchema.xml",
    "FDTUserInformationSchema.xml",
    "FDTUserMessageSchema.xml",
};

/// The user levels of FDT, by their exact names.
constexpr std::array<const char*, 4> kUserLevels = {"observer", "operator", "maintenance",
                                                    "planningEngineer"};

// The language id every fallback in SetLanguage ends at.
constexpr std::int32_t kEnglish = 1033;

// One row of the table from Windows language ids to the codes DD texts use. Several ids may share
// a code: 1031, 2055 and 3079 all give "de".
struct LanguageCode {
    std::int32_t lcid;
    const char* code;
};

// Some codes are older than today's ISO 639 ones ("iw", "po", "in"); DD texts are keyed by them.
constexpr std::array kLanguageCodes = std::to_array<LanguageCode>({
    {1025, "ar"},  {1026, "bg"},  {1027, "ca"},  {1028, "zh"},  {1029, "cs"},  {1030, "da"},
    {1031, "de"},  {1032, "el"},  {1034, "es"},  {1035, "fi"},  {1036, "fr"},  {1037, "iw"},
    {1038, "hu"},  {1039, "is"},  {1040, "it"},  {1041, "ja"},  {1042, "ko"},  {1043, "nl"},
    {1044, "no"},  {1045, "po"},  {1046, "pt"},  {1048, "ro"},  {1049, "ru"},  {1051, "et"},
    {1052, "sq"},  {1053, "sv"},  {1054, "th"},  {1055, "tr"},  {1056, "ur"},  {1057, "in"},
    {1058, "uk"},  {1059, "be"},  {1060, "sl"},  {1062, "lv"},  {1063, "lt"},  {1066, "vi"},
    {1067, "hy"},  {1068, "az"},  {1069, "eu"},  {1071, "mk"},  {1078, "af"},  {1079, "ka"},
    {1080, "fo"},  {1081, "hi"},  {1086, "ms"},  {1087, "kk"},  {1088, "ky"},  {1089, "sw"},
    {1091, "uz"},  {1092, "tt"},  {1094, "pa"},  {1095, "gu"},  {1097, "ta"},  {1098, "te"},
    {1099, "kn"},  {1102, "mr"},  {1103, "sa"},  {1104, "mn"},  {1110, "gl"},  {2049, "ar"},
    {2052, "zh"},  {2055, "de"},  {2058, "es"},  {2060, "fr"},  {2064, "it"},  {2067, "nl"},
    {2068, "no"},  {2070, "pt"},  {2074, "sr"},  {2077, "sv"},  {2092, "az"},  {2110, "ms"},
    {2115, "uz"},  {3073, "ar"},  {3076, "zh"},  {3079, "de"},  {3082, "es"},  {3084, "fr"},
    {3098, "sr"},  {4097, "ar"},  {4100, "zh"},  {4103, "de"},  {4106, "es"},  {4108, "fr"},
    {5121, "ar"},  {5124, "zh"},  {5127, "de"},  {5130, "es"},  {5132, "fr"},  {6145, "ar"},
    {6154, "es"},  {6156, "fr"},  {7169, "ar"},  {7178, "es"},  {8193, "ar"},  {8202, "es"},
    {9217, "ar"},  {9226, "es"},  {10241, "ar"}, {10250, "es"}, {11265, "ar"}, {11274, "es"},
    {12289, "ar"}, {12298, "es"}, {13313, "ar"}, {13322, "es"}, {14337, "ar"}, {14346, "es"},
    {15361, "ar"}, {15370, "es"}, {16385, "ar"}, {16394, "es"}, {17418, "es"}, {18442, "es"},
    {19466, "es"}, {20490, "es"},
});
// Pins the row count, so adding or dropping a row stops the build until this number is changed as
// well. It does not notice a repeated id; the lookup would then take the first row.
static_assert(kLanguageCodes.size() == 116);

// The English variants: 9 plus a multiple of 1024, from 1033 (1024 + 9) up to 13321 (13 * 1024 +
// 9). They are kept apart because the table above has no "en" rows.
constexpr std::array kEnglishLcids = {1033, 2057, 3081,  4105,  5129,  6153, 7177,
                                      8201, 9225, 10249, 11273, 12297, 13321};

// Linear search by exact id. English ids and unknown ids both end in "en", so a caller that must
// tell them apart has to ask IsEnglishLcid too: 2057 and 1061 both give "en", but only 2057 is
// English.
std::string LcidToLanguageCode(std::int32_t lcid) {
    for (const auto& row : kLanguageCodes)
        if (row.lcid == lcid)
            return row.code;
    return "en";
}

bool IsEnglishLcid(std::int32_t lcid) {
    return std::find(kEnglishLcids.begin(), kEnglishLcids.end(), lcid) != kEnglishLcids.end();
}

// Reads the language file again on each call, so nothing is cached here. Only a missing file
// selects the default languages; a file that loads but lists no valid id supports nothing, just
// like a broken one.
bool IsLanguageSupported(platform::hart::KernelInformation& information, std::int32_t lcid) {
    const auto list = DtmLifeCycle::ReadSupportedLanguages(information);
    // A broken list supports nothing: every language falls back to English.
    const auto& ids = list.kind == DtmLifeCycle::LanguageList::Kind::Missing
                          ? DtmLifeCycle::kDefaultLanguages
                          : list.ids;
    return std::find(ids.begin(), ids.end(), lcid) != ids.end();
}

// Registers each schema under the name documents refer to it by, for example
// "x-schema:DTMInitSchema.xml", with its location in the frame's folder. The cache belongs to the
// calling thread, so documents read on another thread do not get these entries from this call.
void LoadFdtSchemas(const std::string& folder) {
    const platform::xml::SchemaFolderLoader loader(folder);
    const auto cache = platform::xml::SchemaCache::forThread();
    // Each is compiled once a document names it: most documents a DTM or its frame read name
    // only a few of them. A missing file leaves its documents unvalidated; the others still load.
    for (const char* file : kFdtSchemas)
        cache->preload(std::string("x-schema:") + file, loader.location(file).string());
}

std::string resultText(bool answer) {
    return answer ? "True" : "False";
}

// Names a data set variable for the read, write and show calls below; the object kind is always
// Variable.
DDObjectRef hostVariable(const char* name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}

} // namespace

// ---- creation and end ---------------------------------------------------------------------------

DtmLifeCycle::DtmLifeCycle(clsFDT12BusinessObject& owner)
    // The engine starts its step timer now; it is attached once the data set is built.
    : m_owner(owner), m_XmlTester(std::make_unique<CXMLTester>()),
      m_JobEngine(std::make_shared<CAsnycDataHandler>()) {}

DtmLifeCycle::~DtmLifeCycle() = default;

// Final teardown, in a fixed order: the parts are ended and the engine detached first, then the
// temporary files go, then the engine, the container and the kernel information. Afterwards
// m_JobEngine is null, which is why the wake methods test it.
void DtmLifeCycle::end() noexcept {
    PrepareTermination();
    for (const auto& file : m_TempFiles)
        platform::win::deleteFile(file);
    // Detached by the termination step: dropping it now ends its queue, so no job outlives the
    // instance.
    m_JobEngine.reset();
    m_ParentContainer.reset();
    m_owner.sets().releaseKernelInformation();
}

// Writes the bytes to a new file with the prefix "TSY" and remembers its path, so that end() can
// delete it. The caller gets the path but does not have to remove the file.
std::filesystem::path DtmLifeCycle::CreateTempFile(std::string_view extension,
                                                   std::string_view bytes) {
    // Held locked while the instance lives: a file of a killed run can be told from it.
    auto file = platform::win::writeTempFile("TSY", extension, bytes, {},
                                             platform::win::TempFileLock::Held);
    m_TempFiles.push_back(file);
    return file;
}

// Stores the state first and wakes the engine second, so a woken engine finds the new value.
// Setting the same state again wakes nothing. The entry points in this file that assign m_DtmState
// directly do not wake the engine.
void DtmLifeCycle::SetDtmState(std::int32_t state) {
    const bool changed = state != m_DtmState;
    m_DtmState = state;
    if (changed && m_JobEngine)
        ignoreErrors([&] { m_JobEngine->Wake(); });
}

// Wakes the engine without a state change. It does nothing once end() has dropped the engine, and
// a failing wake is not passed on to the caller.
void DtmLifeCycle::WakeJobEngine() {
    if (m_JobEngine)
        ignoreErrors([&] { m_JobEngine->Wake(); });
}

// Detaches the parts from the instance but keeps the engine object itself, which end() drops
// afterwards. The tester and the engine are tested for null, so those steps are skipped when the
// object is already gone.
void DtmLifeCycle::PrepareTermination() {
    FDT12Utils::TraceEnterFunction("clsFDT12BusinessObject::PrepareTermination");
    // Every step is tried on its own: a part that fails to end must not keep the others (above
    // all the job engine, whose timer would go on firing) attached to an ending instance.
    m_owner.sets().terminate();
    m_owner.documents().release();
    m_owner.communication().release();
    if (m_XmlTester) {
        // Only the disconnect is shielded: the tester is dropped on the next line even when
        // disconnecting fails.
        ignoreErrors([&] { m_XmlTester->DisConnect(); });
        m_XmlTester.reset();
    }
    if (m_JobEngine)
        m_JobEngine->Detach();
}

// ---- trace and notices --------------------------------------------------------------------------

void DtmLifeCycle::traceLine(std::int32_t level, const std::string& text) noexcept {
    // The tracer hangs on the offline set's GUI object, so a line traced before that set exists is
    // silently dropped. Errors are swallowed because tracing must not change the outcome of the
    // call being traced.
    ignoreErrors([&] {
        const auto& offline = m_owner.sets().offline();
        if (!offline)
            return;
        const auto gui = offline->DDGUI();
        if (const auto tracer = gui ? gui->TraceObject() : nullptr)
            tracer->TraceText(level, text);
    });
}

void DtmLifeCycle::TraceFdtCall(const std::string& text) noexcept {
    traceLine(kFdtCallLevel, "FDT-Call: " + text);
}

void DtmLifeCycle::traceFailure(const std::string& callName, const ComError& error) noexcept {
    traceLine(kErrorLevel, callName + " failed: " + error.what());
}

// Null when there is no container or when it does not implement IDtmEvents, so callers test the
// result. The returned pointer shares ownership and keeps the frame's object alive even after
// m_ParentContainer is reset; PrepareToRelease relies on that.
std::shared_ptr<platform::fdt::IDtmEvents> DtmLifeCycle::frameEvents() const {
    return std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(m_ParentContainer);
}

// Tells the frame that its function list is out of date, and does nothing when the frame takes no
// events. An exception from the frame's handler passes through, so InitNew and Config wrap this
// call in ignoreErrors.
void DtmLifeCycle::NotifyFunctionsChanged() {
    if (const auto events = frameEvents())
        events->OnFunctionChanged(m_SystemTag);
}

// ---- Environment, InitNew, Config: the frame's first three calls --------------------------------

bool DtmLifeCycle::registeredDtmKey() const {
    // One subkey with a "Description" value is enough for true. A missing key, or one whose
    // subkeys all lack that value, gives false.
    const auto key = platform::registry::RegistryAccess().KeyFromPath(RegUtil::kDtmKeyPath);
    if (!key)
        return false;
    for (const auto& subKey : key->SubKeys())
        if (subKey && subKey->Values().find("Description"))
            return true;
    return false;
}

bool DtmLifeCycle::Environment(const std::string& systemTag,
                               const std::shared_ptr<platform::fdt::IFdtContainer>& container) {
    return guarded(DtmEntry::Environment, false, [&] {
        // The new state holds even when the check below fails: the frame goes on with this
        // instance and may still configure it.
        m_DtmState =
            m_DtmState == kDtmStateCreated ? kDtmStateEnvironmentSet : kDtmStateInitialised;
        // Tag and container are stored before the null check, so a null container also replaces an
        // earlier one.
        m_SystemTag = systemTag;
        m_ParentContainer = container;
        if (!container)
            throw ComError(E_POINTER, kSource, "no container given");
        // InitNew and Config validate their documents against this path, so it has to be set
        // before either of them runs.
        m_SchemaPath = container->GetXmlSchemaPath();
        LoadFdtSchemas(m_SchemaPath);
        // With a first Environment call there is normally no offline set yet and this is skipped.
        // It matters when the frame calls Environment again on an instance that already has its
        // set.
        if (m_JobEngine && m_owner.sets().offline())
            m_owner.sets().attachJobEngine();
        // The answer reflects the registry check alone; the schemas and the stored container stay
        // in place when it is false.
        const bool answer = registeredDtmKey();
        TraceFdtCall("IDtm_Environment\r\nSystemTag: " + systemTag +
                     "\r\nresult: " + resultText(answer));
        return answer;
    });
}

bool DtmLifeCycle::InitNew(const std::string& deviceType) {
    return guarded(DtmEntry::InitNew, false, [&] {
        // Set before the data set is requested, so code running during that step already sees the
        // initialised state. The failure branch below takes it back to kDtmStateEnvironmentSet.
        m_DtmState = kDtmStateInitialised;
        bool answer = false;
        try {
            clsXml document;
            document.SetSchemaPath(m_SchemaPath);
            document.SetXmlStream(deviceType);
            std::string ddClass =
                document.GetInformation("FDT/fdt:DtmDeviceType/subDeviceType",
                                        platform::xml::Node(), Variant(std::string()));
            // Keeps the part before the first dot: "abc.1.2" gives "abc". Without a dot, find
            // returns npos and substr keeps the whole text. A missing subDeviceType arrives as the
            // empty default and makes the answer false below.
            m_owner.sets().SetDDClass(ddClass.substr(0, ddClass.find('.')));
            // The order matters: with an empty class the && stops before the offline set is
            // requested.
            answer = !m_owner.sets().DDClass().empty() &&
                     m_owner.sets().GetOfflineComponents() != nullptr;
        } catch (const std::exception&) {
            traceFailure("IDtm::InitNew", currentError());
            answer = false;
        }
        if (!answer) {
            m_DtmState = kDtmStateEnvironmentSet;
            TraceFdtCall("IDtm::InitNew\r\nDeviceType: " + deviceType + "\r\nresult: False");
            return false;
        }
        // The instance is already usable here, so a frame that fails while handling the event does
        // not turn the success into a failure.
        ignoreErrors([&] { NotifyFunctionsChanged(); });
        return true;
    });
}

bool DtmLifeCycle::Config(const std::string& userInformation) {
    TraceFdtCall("IDtm_Config\r\nUserInfo: " + userInformation);
    return guarded(DtmEntry::Config, false, [&] {
        // All user fields are cleared before parsing, so nothing from an earlier Config survives a
        // document that is refused or lacks optional attributes.
        m_DtmState = kDtmStateConfigured;
        m_UserLevel = 0;
        m_ProjectName.clear();
        m_UserName.clear();
        m_LoginLocation.clear();
        m_SessionDescription.clear();
        m_Administrator = 0;
        m_OemService = 0;
        // Set before the document is read, so even after a failed or refused Config the next
        // WriteUserInformation writes the fields as they then stand.
        m_UserInfoPending = true;

        platform::xml::Node user;
        try {
            clsXml document;
            document.SetSchemaPath(m_SchemaPath);
            document.SetXmlStream(userInformation);
            const auto found = document.FindElements("FDTUserInformation");
            if (found.length() == 0)
                throw ComError(E_FAIL, kSource,
                               "no FDTUserInformation element in the user information");
            user = found.item(0);
            // Null means the attribute is absent, which fails the whole call through the catch
            // below. An attribute that is present but empty is accepted.
            const auto required = [&](const char* name) {
                const auto value = user.getAttribute(name);
                if (value.isNull())
                    throw ComError(E_FAIL, kSource,
                                   std::string("the user information lacks '") + name + "'");
                return value.toString();
            };
            const auto level = required("userLevel");
            // The level is the position in kUserLevels: "observer" is 0 and "planningEngineer" is
            // 3. The comparison is exact, so "Operator" matches nothing and stays at -1.
            std::int32_t found_level = -1;
            for (std::size_t i = 0; i < kUserLevels.size(); ++i)
                if (level == kUserLevels[i])
                    found_level = static_cast<std::int32_t>(i);
            if (found_level < 0)
                return false; // an unknown level leaves an observer, configured all the same
            m_UserLevel = found_level;
            m_ProjectName = required("projectName");
            m_UserName = required("userName");
        } catch (const std::exception&) {
            traceFailure("IDtm::Config", currentError());
            // Steps back from configured to initialised. Fields read before the error keep their
            // values: with userName missing, level and project name are already set.
            m_DtmState = kDtmStateInitialised;
            return false;
        }
        // Optional flag: only the exact texts "1" and "true" give 1. An absent attribute, any
        // other text such as "True", or an error while reading gives 0.
        const auto flag = [&](const char* name) -> std::uint8_t {
            std::uint8_t on = 0;
            ignoreErrors([&] {
                const auto attribute = user.getAttributeNode(name);
                if (!attribute)
                    return;
                const auto text = attribute.text();
                on = text == "1" || text == "true" ? 1 : 0;
            });
            return on;
        };
        m_Administrator = flag("administrator");
        m_OemService = flag("oemService");
        // The two optional texts are read separately, so trouble with one does not cost the other;
        // absent attributes become empty strings.
        ignoreErrors([&] {
            const auto value = user.getAttribute("loginLocation");
            m_LoginLocation = value.isNull() ? std::string() : value.toString();
        });
        ignoreErrors([&] {
            const auto value = user.getAttribute("sessionDescription");
            m_SessionDescription = value.isNull() ? std::string() : value.toString();
        });
        ignoreErrors([&] { NotifyFunctionsChanged(); });
        // A newly configured instance starts with its stored online state at "no connection". This
        // lies outside the try block above, so a failure here leaves through guarded and does not
        // take m_DtmState back.
        m_owner.sets().GetOfflineComponents()->DDWorkerDB()->WriteValue(
            hostVariable("__TSY__DTMOnlineState"),
            Variant(std::int32_t{DTMOnlineStateNoConnection}));
        m_owner.sets().renewAuditTrail();
        return true;
    });
}

// Copies the user data of the last Config into the data sets, once per Config; further calls
// return at the first test. The user level goes to the offline and the online set, all other
// values to the offline set only.
void DtmLifeCycle::WriteUserInformation() {
    if (!m_UserInfoPending)
        return;
    const auto write = [](const std::shared_ptr<platform::hart::IDDComponents>& set,
                          const char* name, const Variant& value) {
        set->DDKernel()->WriteVariable(hostVariable(name), value);
    };
    const auto offline = m_owner.sets().GetOfflineComponents();
    write(offline, "__TSY__FDTUserLevel", Variant(m_UserLevel));
    write(m_owner.sets().GetOnlineComponents(), "__TSY__FDTUserLevel", Variant(m_UserLevel));
    write(offline, "__TSY__FDTUserName", Variant(m_UserName));
    write(offline, "__TSY__FDTAdministrator", Variant(m_Administrator));
    write(offline, "__TSY__FDTOEMService", Variant(m_OemService));
    write(offline, "__TSY__FDTLoginLocation", Variant(m_LoginLocation));
    write(offline, "__TSY__FDTProjectName", Variant(m_ProjectName));
    write(offline, "__TSY__FDTSessionDescription", Variant(m_SessionDescription));
    // Cleared last: if a write above throws, the flag stays set and the next call writes all
    // values again.
    m_UserInfoPending = false;
}

// ---- the instance language ----------------------------------------------------------------------

DtmLifeCycle::LanguageList
DtmLifeCycle::ReadSupportedLanguages(platform::hart::KernelInformation& information) {
    // Missing and Broken are kept apart because IsLanguageSupported treats them differently: an
    // empty or absent text selects the defaults, while one that does not parse supports no
    // language.
    const auto text = ReadTemplateFile("DtmSupportedLanguages.xml", GetDDFolder(information));
    if (text.empty())
        return {LanguageList::Kind::Missing, {}};
    platform::xml::Document document;
    document.setSchemas(platform::xml::SchemaCache::forThread());
    if (!document.loadXML(text))
        return {LanguageList::Kind::Broken, {}};
    LanguageList list{LanguageList::Kind::Listed, {}};
    for (const auto& element : document.getElementsByTagName("LanguageId")) {
        const auto value = element.getAttribute("languageId");
        const auto digits = value.isNull() ? std::string() : value.toString();
        std::int32_t id = 0;
        // An id counts only if the whole attribute is a nonzero decimal number that fits 32 bits.
        // "1031" is taken; "", "1031x", "0x407", " 1031" and "0" are skipped without failing the
        // list.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        if (error == std::errc() && end == digits.data() + digits.size() && id != 0)
            list.ids.push_back(id);
    }
    return list;
}

bool DtmLifeCycle::SetLanguage(std::int32_t languageId) {
    return guarded(DtmEntry::SetLanguage, false, [&] {
        // Kept even when the call answers false for want of a DD class.
        m_LanguageLcid = languageId;
        if (m_owner.sets().DDClass().empty()) {
            // Without a DD nothing tells which languages it has: the code stays as it is.
            TraceFdtCall("IDtm_SetLanguage\r\nLanguageID: " + std::to_string(languageId) +
                         "\r\nresult: False");
            return false;
        }
        // online() may be null and is tested below: the language goes to an online set only if
        // there already is one.
        const auto online = m_owner.sets().online();
        const auto offline = m_owner.sets().GetOfflineComponents();
        bool answer = false;
        if (IsLanguageSupported(*m_owner.sets().GetKernelInformation(), m_LanguageLcid)) {
            m_LanguageCode = LcidToLanguageCode(m_LanguageLcid);
            // True only if the requested language is really the one in use. For listed ids, 1031
            // gives "de" and true, and 2057 gives "en" and true with its id kept. 1061 has no row,
            // so it gives "en" and false, and the id becomes 1033.
            answer = m_LanguageCode != "en" || IsEnglishLcid(m_LanguageLcid);
            if (!answer)
                m_LanguageLcid = kEnglish;
        } else {
            m_LanguageLcid = kEnglish;
            m_LanguageCode = "en";
        }
        // Passed on also after a fallback, so the GUI objects and m_LanguageCode stay the same
        // even when the answer is false.
        offline->DDGUI()->SetLanguageID(m_LanguageCode);
        if (online)
            online->DDGUI()->SetLanguageID(m_LanguageCode);
        if (m_ParentContainer)
            if (const auto events = frameEvents())
                events->OnFunctionChanged(m_SystemTag);
        // Traces the id the frame asked for, not m_LanguageLcid, which may have become 1033 by
        // now.
        TraceFdtCall("IDtm_SetLanguage\r\nLanguageID: " + std::to_string(languageId) +
                     "\r\nresult: " + (answer ? "True" : "False"));
        return answer;
    });
}

// ---- private dialogs ----------------------------------------------------------------------------

bool DtmLifeCycle::PrivateDialogEnabled(bool enabled) {
    return guarded(DtmEntry::PrivateDialogEnabled, false, [&] {
        auto& sets = m_owner.sets();
        // The parameter can only force the dialogs on: when it is set, passing false still enables
        // them; when it is not, the argument decides.
        m_PrivateDialogsEnabled = sets.params().PrmForcePrivateDialogEnabled() || enabled;
        // Sets that do not exist are skipped, as are GUI objects of a type other than CDDDTMGUI.
        for (const auto& set : {sets.offline(), sets.online()})
            if (set)
                if (const auto gui = std::dynamic_pointer_cast<CDDDTMGUI>(set->DDDTMGUI()))
                    gui->SetPrivateDialogsEnabled(m_PrivateDialogsEnabled);
        const Variant flag(static_cast<std::int16_t>(m_PrivateDialogsEnabled ? 1 : 0));
        // Reads the variable back and has the GUI show it, so it must run after the flag was
        // written to the same set. Nothing is shown if the set has no such entry.
        const auto show = [](platform::hart::IDDComponents& set) {
            if (const auto entry =
                    set.DDWorkerDB()->ReadObject(hostVariable("__TSY__PRIVATEDIALOGENABLED")))
                set.DDGUI()->ShowObject(*entry);
        };
        // The offline set takes the flag straight into its database, whereas the online set below
        // takes it through its kernel.
        if (const auto& offline = sets.offline()) {
            const auto db = offline->DDWorkerDB();
            db->WriteValue(hostVariable("__TSY__InterfaceVersion"), Variant(std::int32_t{1}));
            db->WriteValue(hostVariable("__TSY__PRIVATEDIALOGENABLED"), flag);
            show(*offline);
        }
        if (const auto& online = sets.online()) {
            online->DDWorkerDB()->WriteValue(hostVariable("__TSY__InterfaceVersion"),
                                             Variant(std::int32_t{1}));
            online->DDKernel()->WriteVariable(hostVariable("__TSY__PRIVATEDIALOGENABLED"), flag);
            show(*online);
        }
        return true;
    });
}

// ---- the end of the instance in the frame -------------------------------------------------------

bool DtmLifeCycle::PrepareToDelete() {
    // Refuses while a user interface is open. An open modal one gives a traced false, other open
    // functions return false at once without a trace; in both cases state and data set stay
    // untouched.
    return guarded(DtmEntry::PrepareToDelete, false, [&] {
        bool answer = false;
        if (m_owner.functions().ActiveModalFunctionId() == 0) {
            if (m_owner.functions().hasOpenFunctions())
                return false;
            m_DtmState = kDtmStatePreparedForDeletion;
            if (const auto& offline = m_owner.sets().offline())
                if (const auto db =
                        std::dynamic_pointer_cast<IDataBaseExtension>(offline->DDWorkerDB()))
                    db->SetIsDirty(false); // a deleted instance's data set counts as saved
            answer = true;
        }
        TraceFdtCall(std::string("IDtm::PrepareToDelete\r\nresult: ") +
                     (answer ? "True" : "False"));
        return answer;
    });
}

// True means the release was confirmed or started, not that it is finished: with a data set the
// job does the rest. It must run before end(), which drops the engine used here.
bool DtmLifeCycle::PrepareToRelease() {
    return guarded(DtmEntry::PrepareToRelease, false, [&] {
        const auto& offline = m_owner.sets().offline();
        if (!offline) {
            // No data set was ever built, so no job has anything to end: confirm at once.
            const auto events = frameEvents();
            m_owner.sets().terminateSdkManager();
            TraceFdtCall("Call of IDtmEvents::OnPreparedToRelease(" + m_SystemTag + ")");
            m_owner.functions().forgetSdkFunctions();
            m_ParentContainer.reset();
            // Last step on purpose: the frame may react to this event by letting go of the
            // instance, so the container reference and the SDK definitions are already dropped.
            // The local events pointer keeps the receiver alive.
            if (events)
                events->OnPreparedToRelease(m_SystemTag);
            return true;
        }
        // Marks the data set as saved, so the release does not find unsaved changes in it.
        if (const auto db = std::dynamic_pointer_cast<IDataBaseExtension>(offline->DDWorkerDB()))
            db->SetIsDirty(false);
        // The release job reaches the frame through the engine's own reference to its events.
        m_ParentContainer.reset();
        m_owner.functions().forgetSdkFunctions(); // read again from the DD folder by the next list
        m_JobEngine->StartJob("PrepareToRelease", jkRelease);
        TraceFdtCall("IDtm::PrepareToRelease\r\nresult: True");
        return true;
    });
}

} // namespace lib
