// Offline checks of clsFDT12BusinessObject: the verification of the data set against the types of
// its variables, the comparison with another instance's data set, and the menu lookups that the
// comparison and the documentation share.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/CPlinthParams.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/clsDiagnosis.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/fdt/IFdtTopology.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

namespace lib {

namespace {

using platform::hart::DDMenu;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

constexpr char kOfflineCompareMenu[] = "__TSY__OfflineCompareMenu";
constexpr char kPrintSuffix[] = "_print";
constexpr char kRoleTooLow[] = "User role too low to perform this operation.";
/// The DD library's standard menu number of the up/download menu.
constexpr std::int32_t kUpDownloadMenu = 1;

/// Verify modes of the configuration.
enum VerifyMode : std::int32_t { kVerifyAll = 0, kVerifyWritable = 1, kVerifyNothing = 2 };

const char* boolText(bool value) {
    return value ? "True" : "False";
}

/// Whether mode 1 leaves the variable out: calendar values, values the device cannot both take
/// and give, and values that are no part of the device's configuration.
bool skippedByNarrowVerify(const platform::hart::DDVariable& variable) {
    const auto type = variable.TypeInfo().TypeCode();
    return type == platform::hart::ddvTDate || type == platform::hart::ddvTTime ||
           type == platform::hart::ddvTDateAndTime ||
           !variable.HasHandling(platform::hart::DDHandling::Write) ||
           !variable.HasHandling(platform::hart::DDHandling::Read) ||
           variable.IsClass(platform::hart::DDVariableClass::Local) ||
           variable.IsClass(platform::hart::DDVariableClass::Dynamic);
}

} // namespace

// ---- menu lookups -------------------------------------------------------------------------------

std::optional<DDMenu> clsFDT12BusinessObject::GetCompareMenu(platform::hart::IDDComponents& set,
                                                             const std::string& menuName) {
    std::optional<DDMenu> menu;
    ignoreErrors(
        [&] { menu = set.DDKernel()->GetMenu(DDObjectRef(menuName, DDObjectKind::Menu)); });
    if (menu)
        return menu;
    // The fallback goes through the guard, which tells the set's bridge when the DD lacks it.
    ignoreErrors([&] {
        const auto upDownload =
            TextBeforeOptions(set.KernelInformation()->MenuName(kUpDownloadMenu));
        menu = set.DDKernelExtension()->GetMenu(DDObjectRef(upDownload, DDObjectKind::Menu));
    });
    return menu;
}

std::optional<DDMenu>
clsFDT12BusinessObject::GetOfflineCompareMenu(platform::hart::IDDComponents& set) {
    return GetCompareMenu(set, kOfflineCompareMenu);
}

std::optional<platform::hart::WorkerDBEntry>
clsFDT12BusinessObject::GetPrintMenu(const std::string& menuName,
                                     platform::hart::IDDComponents& set) {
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
    if (!menu)
        return std::nullopt;
    return platform::hart::WorkerDBEntry(*menu);
}

// ---- IDtmDiagnosis ------------------------------------------------------------------------------

bool clsFDT12BusinessObject::refusedForRole() {
    if (IsUserRoleSufficient())
        return false;
    if (const auto events = frameEvents())
        events->OnErrorMessage(m_SystemTag, kRoleTooLow);
    return true;
}

bool clsFDT12BusinessObject::InitCompare(const std::string& systemTag) {
    return guarded(DtmEntry::InitCompare, false, [&] {
        const bool answer = prepareCompare(systemTag);
        TraceFdtCall("IDtmDiagnosis_InitCompare\r\nsystemTag: " + systemTag +
                     "\r\nresult: " + boolText(answer));
        return answer;
    });
}

bool clsFDT12BusinessObject::prepareCompare(const std::string& systemTag) {
    if (refusedForRole() || m_DiagnosisComponent)
        return false;
    std::shared_ptr<platform::fdt::IFdtTopology> topology;
    ignoreErrors([&] {
        topology = std::dynamic_pointer_cast<platform::fdt::IFdtTopology>(m_ParentContainer);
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
    const auto provider = std::dynamic_pointer_cast<IFdtModelProvider>(other);
    if (!provider)
        return giveBack();
    std::shared_ptr<CDDComponents> ownSet;
    std::optional<DDMenu> ownMenu;
    ignoreErrors([&] {
        GetOfflineComponents();
        ownSet = m_OfflineComponents;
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
    if (!m_Params)
        makeParams();
    if (m_Params->PrmCompareShowErrorVariables())
        diagnosis->EventSink(frameEvents());
    diagnosis->InitCompare(systemTag, ownSet, otherSet, *ownMenu, *otherMenu);
    m_DiagnosisComponent = std::move(diagnosis);
    return true;
}

bool clsFDT12BusinessObject::Compare() {
    return guarded(DtmEntry::Compare, false, [&] {
        bool answer = false;
        if (!refusedForRole() && m_DiagnosisComponent)
            answer = m_DiagnosisComponent->Compare();
        TraceFdtCall(std::string("IDtmDiagnosis_Compare\r\nresult: ") + boolText(answer));
        return answer;
    });
}

bool clsFDT12BusinessObject::ReleaseCompare() {
    return guarded(DtmEntry::ReleaseCompare, false, [&] {
        std::shared_ptr<platform::fdt::IFdtTopology> topology;
        ignoreErrors([&] {
            topology = std::dynamic_pointer_cast<platform::fdt::IFdtTopology>(m_ParentContainer);
        });
        bool answer = false;
        if (topology && m_DiagnosisComponent &&
            topology->ReleaseDtmForSystemTag(m_DiagnosisComponent->systemTag())) {
            m_DiagnosisComponent->ReleaseCompare();
            m_DiagnosisComponent.reset();
            answer = true;
        }
        TraceFdtCall(std::string("IDtmDiagnosis_ReleaseCompare\r\nresult: ") + boolText(answer));
        return answer;
    });
}

bool clsFDT12BusinessObject::Verify() {
    return guarded(DtmEntry::Verify, false, [&] {
        const bool answer = verifyDataSet();
        TraceFdtCall(std::string("IDtmDiagnosis_Verify\r\nresult: ") + boolText(answer));
        return answer;
    });
}

bool clsFDT12BusinessObject::verifyDataSet() {
    const auto set = GetOfflineComponents();
    // The kernel hands out every menu item read-only until it knows the user's role.
    WriteUserInformation();
    const auto upDownload = TextBeforeOptions(GetKernelInformation()->MenuName(kUpDownloadMenu));
    const auto menu =
        set->DDKernelExtension()->GetMenu(DDObjectRef(upDownload, DDObjectKind::Menu));
    if (!menu)
        return false; // the guard has told the user that the DD lacks it
    std::shared_ptr<platform::fdt::IDtmEvents> events;
    ignoreErrors([&] { events = frameEvents(); });
    if (!m_Params)
        makeParams();
    const auto mode = m_Params->PrmRegValVerifyMode();
    if (mode == kVerifyNothing)
        return true;

    bool valid = true;
    const auto kernel = set->DDKernel();
    for (const auto& item : menu->Items()) {
        if (mode == kVerifyWritable && item.IsReadOnly())
            continue;
        if (item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        const auto variable = kernel->GetVariable(item.Reference());
        if (!variable || variable->TypeInfo().TypeCode() == platform::hart::ddvTNotComputed)
            continue;
        if (mode == kVerifyWritable && skippedByNarrowVerify(*variable))
            continue;
        // A variable that never got a value (Empty) has none to be wrong.
        if (!variable->Valid() || !variable->Available() || variable->Value().isEmpty() ||
            variable->CheckValue(variable->Value()))
            continue;
        valid = false;
        if (!m_Params->PrmShowInVerifyInvalidVariables())
            break;
        if (events)
            ignoreErrors([&] {
                events->OnErrorMessage(m_SystemTag, "Variable : " + variable->Definition().Name() +
                                                        " - HAS INVALID VALUE");
            });
    }
    return valid;
}

} // namespace lib
