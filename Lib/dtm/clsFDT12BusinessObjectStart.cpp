// Environment, InitNew and Config of clsFDT12BusinessObject: the frame's first three calls.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/CAuditTrailManager.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/RegUtil.h"
#include "Lib/common/clsXml.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/registry/RegistryAccess.h"
#include "platform/registry/RegistryKey.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"
#include "platform/xml/SchemaFolderLoader.h"

#include <array>

namespace lib {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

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

/// The online state "no connection" of `__TSY__DTMOnlineState`.
constexpr std::int32_t kNoConnection = 0;

void LoadFdtSchemas(const std::string& folder) {
    const platform::xml::SchemaFolderLoader loader(folder);
    const auto cache = platform::xml::SchemaCache::forThread();
    for (const char* file : kFdtSchemas)
        // A missing file leaves its documents unvalidated; the others still load.
        ignoreErrors(
            [&] { cache->add(std::string("x-schema:") + file, loader.location(file).string()); });
}

std::string resultText(bool answer) {
    return answer ? "True" : "False";
}

} // namespace

bool clsFDT12BusinessObject::registeredDtmKey() const {
    const auto key = platform::registry::RegistryAccess().KeyFromPath(RegUtil::kDtmKeyPath);
    if (!key)
        return false;
    for (const auto& subKey : key->SubKeys())
        if (subKey && subKey->Values().find("Description"))
            return true;
    return false;
}

bool clsFDT12BusinessObject::Environment(
    const std::string& systemTag, const std::shared_ptr<platform::fdt::IFdtContainer>& container) {
    return guarded(DtmEntry::Environment, false, [&] {
        // The new state holds even when the check below fails: the frame goes on with this
        // instance and may still configure it.
        m_DtmState = m_DtmState == 1 ? 2 : 4;
        m_SystemTag = systemTag;
        m_ParentContainer = container;
        if (!container)
            throw ComError(E_POINTER, "clsFDT12BusinessObject", "no container given");
        m_SchemaPath = container->GetXmlSchemaPath();
        LoadFdtSchemas(m_SchemaPath);
        if (m_JobEngine && m_OfflineComponents)
            attachJobEngine();
        const bool answer = registeredDtmKey();
        TraceFdtCall("IDtm_Environment\r\nSystemTag: " + systemTag +
                     "\r\nresult: " + resultText(answer));
        return answer;
    });
}

bool clsFDT12BusinessObject::InitNew(const std::string& deviceType) {
    return guarded(DtmEntry::InitNew, false, [&] {
        m_DtmState = 4;
        bool answer = false;
        try {
            clsXml document;
            document.SetSchemaPath(m_SchemaPath);
            document.SetXmlStream(deviceType);
            m_DDClass = document.GetInformation("FDT/fdt:DtmDeviceType/subDeviceType",
                                                platform::xml::Node(), Variant(std::string()));
            m_DDClass = m_DDClass.substr(0, m_DDClass.find('.'));
            answer = !m_DDClass.empty() && GetOfflineComponents() != nullptr;
        } catch (const std::exception&) {
            answer = false;
        }
        if (!answer) {
            m_DtmState = 2;
            TraceFdtCall("IDtm::InitNew\r\nDeviceType: " + deviceType + "\r\nresult: False");
            return false;
        }
        ignoreErrors([&] { NotifyFunctionsChanged(); });
        return true;
    });
}

bool clsFDT12BusinessObject::Config(const std::string& userInformation) {
    TraceFdtCall("IDtm_Config\r\nUserInfo: " + userInformation);
    return guarded(DtmEntry::Config, false, [&] {
        m_DtmState = 5;
        m_UserLevel = 0;
        m_ProjectName.clear();
        m_UserName.clear();
        m_LoginLocation.clear();
        m_SessionDescription.clear();
        m_Administrator = 0;
        m_OemService = 0;
        m_UserInfoPending = true;

        platform::xml::Node user;
        try {
            clsXml document;
            document.SetSchemaPath(m_SchemaPath);
            document.SetXmlStream(userInformation);
            const auto found = document.FindElements("FDTUserInformation");
            if (found.length() == 0)
                throw ComError(E_FAIL, "clsFDT12BusinessObject",
                               "no FDTUserInformation element in the user information");
            user = found.item(0);
            const auto required = [&](const char* name) {
                const auto value = user.getAttribute(name);
                if (value.isNull())
                    throw ComError(E_FAIL, "clsFDT12BusinessObject",
                                   std::string("the user information lacks '") + name + "'");
                return value.toString();
            };
            const auto level = required("userLevel");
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
            m_DtmState = 4;
            return false;
        }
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
        ignoreErrors([&] {
            const auto value = user.getAttribute("loginLocation");
            m_LoginLocation = value.isNull() ? std::string() : value.toString();
        });
        ignoreErrors([&] {
            const auto value = user.getAttribute("sessionDescription");
            m_SessionDescription = value.isNull() ? std::string() : value.toString();
        });
        ignoreErrors([&] { NotifyFunctionsChanged(); });
        GetOfflineComponents()->DDWorkerDB()->WriteValue(
            DDObjectRef("__TSY__DTMOnlineState", DDObjectKind::Variable), Variant(kNoConnection));
        renewAuditTrail();
        return true;
    });
}

void clsFDT12BusinessObject::renewAuditTrail() {
    // One manager per instance: another instance's Config or end never changes this one's audit.
    if (m_AuditTrail)
        ignoreErrors([&] { m_AuditTrail->Deinitialize(); });
    m_AuditTrail = std::make_shared<CAuditTrailManager>();
    if (!m_Params)
        makeParams();
    m_AuditTrail->Initialize(shared_from_this(), m_Params->PrmAuditTrailMode());
    for (const auto& set : {m_OfflineComponents, m_OnlineComponents})
        if (set)
            if (const auto kernel = std::dynamic_pointer_cast<CHARTKernel>(set->DDKernel()))
                kernel->SetAuditTrail(m_AuditTrail);
    m_JobEngine->SetAuditTrail(m_AuditTrail);
}

void clsFDT12BusinessObject::WriteUserInformation() {
    if (!m_UserInfoPending)
        return;
    const auto write = [](const std::shared_ptr<platform::hart::IDDComponents>& set,
                          const char* name, const Variant& value) {
        set->DDKernel()->WriteVariable(DDObjectRef(name, DDObjectKind::Variable), value);
    };
    const auto offline = GetOfflineComponents();
    write(offline, "__TSY__FDTUserLevel", Variant(m_UserLevel));
    write(GetOnlineComponents(), "__TSY__FDTUserLevel", Variant(m_UserLevel));
    write(offline, "__TSY__FDTUserName", Variant(m_UserName));
    write(offline, "__TSY__FDTAdministrator", Variant(m_Administrator));
    write(offline, "__TSY__FDTOEMService", Variant(m_OemService));
    write(offline, "__TSY__FDTLoginLocation", Variant(m_LoginLocation));
    write(offline, "__TSY__FDTProjectName", Variant(m_ProjectName));
    write(offline, "__TSY__FDTSessionDescription", Variant(m_SessionDescription));
    m_UserInfoPending = false;
}

} // namespace lib
