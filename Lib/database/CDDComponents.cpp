#include "Lib/database/CDDComponents.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/COptDataReader.h"
#include "Lib/database/SynchronousTransfer.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/IDDBuiltinLib.h"
#include "platform/hart/IDDCommWrapper.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <algorithm>

namespace lib {

using platform::com::CreateObjectAs;

namespace {

const platform::com::ClassRegistration kRegistration(std::string(CDDComponents::ProgID),
                                                     platform::com::factoryOf<CDDComponents>());

CDDComponents::GUIBridgeMaker& ownGUIBridgeMaker() {
    static CDDComponents::GUIBridgeMaker maker;
    return maker;
}

std::shared_ptr<platform::hart::IDDDTMGUI> makeOwnGUIBridge() {
    const auto& maker = ownGUIBridgeMaker();
    if (!maker)
        throw ComError(kCannotCreateObject, "CDDComponents", "no GUI bridge is installed");
    return maker();
}

/// The worker database and the GUI bridge are the library's own classes. A class registered
/// under their ProgID takes their place, which is how tests put doubles into a set.
template <class Interface, class Make>
std::shared_ptr<Interface> createOwnPart(std::string_view progId, Make makeOwn) {
    if (platform::com::ClassRegistry::instance().isRegistered(progId))
        return CreateObjectAs<Interface>(progId);
    return makeOwn();
}

} // namespace

void CDDComponents::InstallOwnGUIBridge(GUIBridgeMaker maker) {
    ownGUIBridgeMaker() = std::move(maker);
}

std::string CDDComponents::KernelInformationClass(std::string_view dataModelClass) {
    return std::string(dataModelClass.substr(0, dataModelClass.find('.'))) + ".KernelInformation";
}

void CDDComponents::Initialize(bool SecureKernel) {
    const auto self = shared_from_this();

    // The information object comes before the database, the bridge and the channel: each of
    // them reads the DD's file name from it when it is attached to the set.
    m_DDKernel = CreateObjectAs<platform::hart::IDDKernel>(m_KernelClass);
    m_DDKernel->SetComponentModel(self);
    if (SecureKernel) {
        m_DDKernelExtension = CreateObjectAs<platform::hart::IDDKernel>(m_KernelExtensionClass);
        m_DDKernelExtension->SetComponentModel(self);
    } else {
        m_DDKernelExtension = m_DDKernel;
    }
    m_KernelInformation =
        CreateObjectAs<platform::hart::KernelInformation>(KernelInformationClass(m_DataModelClass));
    m_DDWorkerDB = createOwnPart<platform::hart::IDDWorkerDB>(
        WorkerDBClass, [] { return std::make_shared<CDDWorkerDB>(); });
    m_DDWorkerDB->SetComponentModel(self);
    m_DDDTMGUI = createOwnPart<platform::hart::IDDDTMGUI>(DTMGUIClass, makeOwnGUIBridge);
    m_DDDTMGUI->SetComponentModel(self);
    m_HARTCommWrapper = CreateObjectAs<platform::hart::IDDCommWrapper>(m_CommWrapperClass);
    m_HARTCommWrapper->SetComponentModel(self);
    m_DDBuitlinLibName = BuiltinLibClass;

    // The kernel fills the database (and traces through the bridge) while it loads the DD;
    // everything after this looks up DD objects in the filled database.
    m_DDKernel->InitializeDB(m_DataModelClass);
    m_DDWorkerDB->SetVariableAvailable(std::nullopt, false);
    ignoreErrors([&] {
        if (const auto workerDB = std::dynamic_pointer_cast<CDDWorkerDB>(m_DDWorkerDB))
            workerDB->InitDefaultData(m_DataModelClass);
    });
    m_HARTCommWrapper->Initialize();
    // Writing the flag back makes the channel record the set's online mode in the host items.
    m_HARTCommWrapper->SetEmulate(m_HARTCommWrapper->Emulate());

    m_UpDownloadMenuName = DefaultUpDownloadMenu;
    ignoreErrors(
        [&] { m_UpDownloadMenuName = m_KernelInformation->MenuName(kUpDownloadMenuNumber); });

    COptDataReader reader;
    reader.ConfigureOptimization(*this);
    if (!reader.ErrorReport().empty()) {
        // The set works without its optimisation data, only slower: a trace is enough.
        ignoreErrors([&] {
            m_DDDTMGUI->TraceObject()->TraceText(platform::hart::kTraceError,
                                                 "Errors reading optimization data: \r\n" +
                                                     reader.ErrorReport());
        });
    }
}

void CDDComponents::PrepareTermination() noexcept {
    // Each step by itself: a part that fails to let go must not keep the others bound.
    if (m_DDDTMGUI)
        ignoreErrors([&] { m_DDDTMGUI->SetComponentModel(nullptr); });
    if (m_DDKernel)
        ignoreErrors([&] { m_DDKernel->SetComponentModel(nullptr); });
    if (m_DDKernelExtension)
        ignoreErrors([&] { m_DDKernelExtension->SetComponentModel(nullptr); });
    if (m_DDWorkerDB)
        ignoreErrors([&] { m_DDWorkerDB->SetComponentModel(nullptr); });
    if (m_HARTCommWrapper)
        ignoreErrors([&] { m_HARTCommWrapper->SetComponentModel(nullptr); });

    // Moved out first, so that a part whose end calls back into the set finds it empty.
    auto kernel = std::move(m_DDKernel);
    auto kernelExtension = std::move(m_DDKernelExtension);
    auto workerDB = std::move(m_DDWorkerDB);
    auto gui = std::move(m_DDDTMGUI);
    auto comm = std::move(m_HARTCommWrapper);
    m_DDKernel.reset();
    m_DDKernelExtension.reset();
    m_DDWorkerDB.reset();
    m_DDDTMGUI.reset();
    m_HARTCommWrapper.reset();
}

std::shared_ptr<platform::hart::IDDBuiltinLib>
CDDComponents::DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                            const std::string& CurrentMethodName) {
    auto builtins = CreateObjectAs<platform::hart::IDDBuiltinLib>(m_DDBuitlinLibName);
    builtins->SetComponentModel(shared_from_this());
    builtins->Initialize(CurrentObject, CurrentMethodName);
    return builtins;
}

std::uint64_t CDDComponents::BeginMethodRun() {
    m_openRuns.emplace_back(++m_lastRun, std::nullopt);
    return m_lastRun;
}

std::uint64_t CDDComponents::CurrentMethodRun() const noexcept {
    return m_openRuns.empty() ? 0 : m_openRuns.back().first;
}

void CDDComponents::NoteAbortedRun(std::uint64_t run, MethodAbort abort) {
    for (auto& [id, outcome] : m_openRuns)
        if (id == run)
            outcome = std::move(abort);
}

std::optional<MethodAbort> CDDComponents::EndMethodRun(std::uint64_t run) {
    // Found by its id rather than taken from the end: a run whose caller failed before it could
    // end it must not take a later run's outcome.
    const auto found = std::find_if(m_openRuns.begin(), m_openRuns.end(),
                                    [&](const auto& open) { return open.first == run; });
    if (found == m_openRuns.end())
        return std::nullopt;
    std::optional<MethodAbort> outcome = std::move(found->second);
    m_openRuns.erase(found);
    return outcome;
}

void CDDComponents::Upload(const std::optional<platform::hart::DDObjectRef>& Definition) {
    SynchronousTransfer(*this, "CDDComponents.Upload").Upload(Definition);
}

void CDDComponents::Download(const std::optional<platform::hart::DDObjectRef>& Definition) {
    SynchronousTransfer(*this, "CDDComponents.Download").Download(Definition);
}

void CDDComponents::WriteChanges() {
    SynchronousTransfer(*this, "CDDComponents.WriteChanges").WriteChanges();
}

} // namespace lib
