#include "frame/DtmInstance.h"

#include "frame/FdtFrame.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/ScopeExit.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmOnlineParameter.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

namespace frame {

namespace {

using platform::com::ComError;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

/// The DtmState of an instance whose device is connected.
constexpr std::int32_t kDeviceConnected = 7;
/// The number under which the DD names its up/download menu.
constexpr std::int32_t kUpDownloadMenuNumber = 1;

const char* transferName(DtmInstance::Transfer kind) {
    return kind == DtmInstance::Transfer::Upload ? "upload" : "download";
}

} // namespace

DtmInstance::DtmInstance(std::shared_ptr<FdtFrame> frame, std::ostream& err, std::string prefix,
                         std::filesystem::path file, std::string systemTag, FileUse use)
    : m_frame(std::move(frame)), m_err(err), m_prefix(std::move(prefix)), m_file(std::move(file)),
      m_tag(std::move(systemTag)), m_use(use),
      m_store(m_file, [this](const std::string& message) { report(message); }) {}

DtmInstance::~DtmInstance() {
    close();
}

bool DtmInstance::open(const std::shared_ptr<platform::fdt::IFdtCommunication>& communication) {
    m_new = true;
    platform::com::PropertyBag stored;
    if (!m_file.empty()) {
        try {
            m_new = !m_store.open(m_use == FileUse::ReadOnly ? InstanceFile::Access::ReadOnly
                                                             : InstanceFile::Access::ReadWrite);
            if (!m_new)
                stored = m_store.load();
        } catch (const ComError& error) {
            report("cannot read the instance file: " + error.description());
            m_store.close();
            return false;
        }
        if (m_new && m_use == FileUse::ReadOnly) {
            report("there is no instance file " + m_file.string());
            return false;
        }
    }
    try {
        if (m_new)
            m_frame->createInstance(m_tag);
        else
            m_frame->loadInstance(m_tag, stored);
    } catch (const ComError& error) {
        m_store.close();
        if (m_new)
            report(error.description());
        else
            report("cannot load the instance from " + m_file.string() + ": " + error.description());
        return false;
    }
    m_open = true;
    m_loaded = !m_new;
    if (!m_file.empty())
        m_frame->onSaveRequest(m_tag, [this] { return saveRequested(); });
    if (!communication)
        return true;
    bool accepted = false;
    try {
        accepted = m_frame->setCommunication(m_tag, communication);
    } catch (const ComError& error) {
        report(error.description());
        return false;
    }
    if (!accepted)
        m_err << m_prefix << "the DTM refused the frame's HART channel\n";
    return accepted;
}

bool DtmInstance::connect(std::chrono::milliseconds wait) {
    // Our DTM reports its online state before it has taken the connected state in which it
    // offers its online functions: wait for both when it tells its state.
    const auto link = m_frame->dtmAs<lib::BusinessObjectLink>(m_tag);
    const auto connected = [&] {
        return m_frame->onlineState(m_tag) == true &&
               (!link || link->DtmState() == kDeviceConnected);
    };
    if (m_frame->waitFor(connected, wait))
        return true;
    report("the DTM did not connect to the device");
    return false;
}

std::shared_ptr<platform::fdt::IDtm> DtmInstance::dtm() const {
    return m_open ? m_frame->dtm(m_tag) : nullptr;
}

bool DtmInstance::save() {
    if (m_file.empty() || !m_open)
        return true;
    if (m_use == FileUse::ReadOnly) {
        report("the instance from " + m_file.string() + " is not saved: it is opened read-only");
        return false;
    }
    try {
        m_store.save(m_frame->saveInstance(m_tag));
        m_changed = false;
        m_new = false;
        return true;
    } catch (const ComError& error) {
        report("cannot save the instance to " + m_file.string() + ": " + error.description());
        // Still to be saved: the end of the command tries again and fails when it cannot.
        m_changed = true;
        return false;
    }
}

bool DtmInstance::saveRequested() {
    if (m_use == FileUse::ReadOnly)
        return false;
    if (!m_holdSaves)
        return save();
    // The frame takes the request and decides at the end of the transfer, when it knows whether
    // the data set holds what the device gave.
    m_saveHeld = true;
    return true;
}

bool DtmInstance::transfer(Transfer kind) {
    m_saveHeld = false;
    m_holdSaves = true;
    bool done = false;
    {
        const platform::com::ScopeExit release([this] { m_holdSaves = false; });
        done = runTransfer(kind);
    }
    if (!m_saveHeld)
        return done;
    m_saveHeld = false;
    if (!done) {
        if (!m_file.empty() && !m_new)
            report("the instance file " + m_file.string() + " is left as it was");
        return false;
    }
    return save();
}

bool DtmInstance::runTransfer(Transfer kind) {
    const auto online = m_frame->dtmAs<platform::fdt::IDtmOnlineParameter>(m_tag);
    if (!online) {
        m_err << m_prefix << "the DTM offers no " << transferName(kind) << "\n";
        return false;
    }
    // The frame tells requests apart by their invoke ids, across all its instances.
    const std::string invokeId = lib::CreateGuidText(platform::com::Variant(false));
    // The DTM connects first when it has not yet: the frame only waits for the end it reports.
    const bool requested = kind == Transfer::Upload ? online->UploadRequest(invokeId, "")
                                                    : online->DownloadRequest(invokeId, "");
    if (!requested) {
        m_err << m_prefix << "the DTM refused the " << transferName(kind) << " request\n";
        return false;
    }
    if (!m_frame->waitFor([&] { return m_frame->finished(invokeId).has_value(); }, kTransferWait)) {
        platform::com::ignoreErrors([&] { online->CancelAction(invokeId); });
        m_err << m_prefix << "the DTM did not finish the " << transferName(kind) << " within "
              << kTransferWait.count() << " minutes; it was cancelled\n";
        return false;
    }
    if (!*m_frame->finished(invokeId)) {
        if (m_frame->onlineState(m_tag) != true)
            m_err << m_prefix << "the DTM could not connect to the device\n";
        m_err << m_prefix << "the DTM reports that the " << transferName(kind) << " failed\n";
        return false;
    }
    return true;
}

bool DtmInstance::close() {
    if (!m_open)
        return true;
    m_open = false;
    const bool released = m_frame->releaseInstance(m_tag);
    // The lock on the file lasts as long as the instance that may save into it.
    m_store.close();
    if (released)
        return true;
    m_err << m_prefix << "the DTM did not confirm its release\n";
    return false;
}

int DtmInstance::finish(int exitCode) {
    // A new instance goes into its file once a command has done its job with it.
    const bool wanted = m_use != FileUse::ReadOnly && (m_changed || (m_new && exitCode == 0));
    const bool saved = !wanted || save();
    const bool closed = close();
    return saved && closed ? exitCode : 1;
}

std::shared_ptr<lib::CDDComponents> DtmInstance::dataSet() const {
    if (!m_open)
        return nullptr;
    const auto provider = m_frame->dtmAs<lib::IFdtModelProvider>(m_tag);
    return provider ? provider->OfflineComponentsObject() : nullptr;
}

platform::hart::DDMenu DtmInstance::transferMenu() const {
    const auto set = dataSet();
    if (!set)
        throw ComError(platform::com::E_FAIL, "fdtframe", "the DTM has no data set");
    const DDObjectRef reference(
        lib::StripMenuName(set->KernelInformation()->MenuName(kUpDownloadMenuNumber)),
        DDObjectKind::Menu);
    const auto menu = set->DDWorkerDB()->ReadObject(reference);
    if (!menu || menu->ObjectDefinition().Kind() != DDObjectKind::Menu)
        throw ComError(platform::com::E_FAIL, "fdtframe",
                       "the DD has no up/download menu '" + reference.Name() + "'");
    return menu->MakeMenu();
}

std::string DtmInstance::language() const {
    std::string language;
    platform::com::ignoreErrors([&] {
        if (const auto set = dataSet())
            if (const auto bridge = set->DDGUI())
                language = bridge->LanguageID();
    });
    return language;
}

void DtmInstance::report(const std::string& problem) const {
    m_err << m_prefix << problem << "\n";
}

} // namespace frame
