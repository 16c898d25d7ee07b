// The parameter documents of a clsFDT12BusinessObject instance (IDtmParameter).
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FileUtil.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/fdtxml/clsParameters.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/xml/Document.h"
#include "platform/xml/NodeList.h"
#include "platform/xml/SchemaCache.h"

#include <charconv>
#include <optional>

namespace lib {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr char kSource[] = "clsFDT12BusinessObject";
constexpr std::string_view kBusCategoriesOpen = "<fdt:BusCategories>";
constexpr std::string_view kBusCategoriesClose = "</fdt:BusCategories>";
constexpr std::string_view kLanguagesPlaceholder = "$(SUPPORTED_LANGUAGES)";
constexpr char kSetParametersFailed[] = "SetParameters Failed";

/// The DD folder's "DtmSupportedBusCategories.xml" as it stands; empty without the file. The
/// text goes into documents verbatim, so a file that is no well-formed XML is refused.
std::string supportedBusCategories(platform::hart::KernelInformation& information) {
    auto text = ReadTemplateFile("DtmSupportedBusCategories.xml", GetDDFolder(information));
    if (text.empty())
        return text;
    // A fragment of a document: its prefix is declared by the document it goes into.
    platform::xml::Document document;
    if (!document.loadXML("<fragment xmlns:fdt=\"urn:fragment\">" + text + "</fragment>"))
        throw ComError(E_FAIL, kSource,
                       "DtmSupportedBusCategories.xml of the DD folder is no well-formed XML");
    return text;
}

} // namespace

// ---- IDtmParameter ------------------------------------------------------------------------------

std::string clsFDT12BusinessObject::GetParameters(const std::string& parameterPath) {
    // Errors reach the frame: a document that cannot be built is no empty document.
    if (!dtmEntryPoint(DtmEntry::GetParameters).accepts(m_DtmState))
        return {};
    return buildParameters(parameterPath);
}

std::string clsFDT12BusinessObject::buildParameters(const std::string& parameterPath) {
    const auto offline = m_OfflineComponents ? m_OfflineComponents : OfflineComponentsObject();
    const auto information = GetKernelInformation();
    const auto findMenu = [&](const std::string& name) {
        std::optional<platform::hart::DDMenu> menu;
        ignoreErrors([&] {
            const DDObjectRef reference(name, DDObjectKind::Menu);
            if (offline->DDWorkerDB()->ReadObject(reference))
                menu = offline->DDKernel()->GetMenu(reference);
        });
        return menu;
    };
    auto menu = findMenu("__TSY__ExportedVariables");
    if (!menu && m_Params && m_Params->PrmExportUploadMenu()) {
        std::string name;
        ignoreErrors([&] { name = TextBeforeOptions(information->MenuName(1)); });
        menu = findMenu(name);
    }

    std::string document;
    {
        clsParameters parameters;
        parameters.SetFDTBusinessObject(shared_from_this());
        parameters.SetUseLongTag(PrmUseLongTag());
        parameters.SetDDComponents(offline);
        parameters.SetDDMenu(std::move(menu));
        parameters.SetSchemaPath(m_SchemaPath);
        document = parameters.GetParameters(parameterPath);
    }

    const auto busCategories = supportedBusCategories(*information);
    if (!busCategories.empty()) {
        const auto open = document.find(kBusCategoriesOpen);
        const auto close = open == std::string::npos ? std::string::npos
                                                     : document.find(kBusCategoriesClose, open);
        if (close == std::string::npos)
            throw ComError(E_FAIL, kSource,
                           "the parameter document has no bus-categories element to fill");
        document = document.substr(0, open) + busCategories +
                   document.substr(close + kBusCategoriesClose.size());
    }
    if (document.find(kLanguagesPlaceholder) != std::string::npos) {
        const auto languages = GetSupportedLanguagesXml(information.get());
        document = FillTemplate(document, {{kLanguagesPlaceholder, languages}});
    }

    TraceFdtCall("IDtmParameter_GetParameters\r\nparameterPath: " + parameterPath +
                 "\r\nresult: " + document);
    if (m_XmlTester)
        m_XmlTester->Test(document, "IDtmParameter_GetParameters result");
    return document;
}

bool clsFDT12BusinessObject::SetParameters(const std::string& parameterPath,
                                           const std::string& xmlDocument) {
    return guarded(DtmEntry::SetParameters, false,
                   [&] { return writeParameters(parameterPath, xmlDocument); });
}

bool clsFDT12BusinessObject::writeParameters(const std::string& parameterPath,
                                             const std::string& xmlDocument) {
    const auto tellUser = [&](const std::string& message) {
        std::shared_ptr<platform::fdt::IDtmEvents> events;
        ignoreErrors([&] { events = frameEvents(); });
        if (events)
            events->OnErrorMessage(m_SystemTag, message);
    };
    if (IsObserver()) {
        tellUser(std::string(kSetParametersFailed) +
                 ": User role too low to perform this operation.");
        return false;
    }
    if (m_LockedByOtherUser) {
        tellUser(std::string(kSetParametersFailed) + ": DataSet is locked");
        return false;
    }

    bool result = false;
    if (lockDataSet()) {
        try {
            clsParameters parameters;
            parameters.SetDDComponents(m_OfflineComponents);
            parameters.SetFDTBusinessObject(shared_from_this());
            parameters.SetUseLongTag(PrmUseLongTag());
            parameters.SetSchemaPath(m_SchemaPath);
            result = parameters.SetParameters(parameterPath, xmlDocument);
        } catch (const std::exception&) {
            // A write that broke off counts as failed; the lock still goes back below.
            result = false;
        }
        if (!result)
            ignoreErrors([&] { tellUser(kSetParametersFailed); });
        // A refused document changed nothing: there is nothing for the frame to save.
        unlockDataSet(/*requestSave=*/result);
    }
    TraceFdtCall("IDtmParameter_SetParameters\r\nparameterPath: " + parameterPath +
                 "\r\nFdtXmlDocument: " + xmlDocument +
                 "\r\nresult: " + (result ? "True" : "False"));
    return result;
}

} // namespace lib
