#include "tests/support/OnlineSession.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <string>

namespace testsupport {

namespace {

using platform::com::ComError;

constexpr char kSource[] = "OnlineSession";

} // namespace

std::unique_ptr<OnlineSession>
OnlineSession::open(std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                    std::string_view dataModelClass, const Preparation& prepare) {
    if (!communication)
        throw ComError(platform::com::E_POINTER, kSource, "no frame channel to connect through");
    // Owned before anything is built: an error on the way ends what was built in ~OnlineSession.
    std::unique_ptr<OnlineSession> session(new OnlineSession());
    session->build(dataModelClass);
    if (prepare) {
        const auto comm = session->channel();
        if (!comm)
            throw ComError(platform::com::E_NOINTERFACE, kSource,
                           "the component set has no command channel of the library");
        prepare(*session->m_set, *comm);
    }
    session->connect(std::move(communication));
    return session;
}

OnlineSession::~OnlineSession() {
    close();
}

void OnlineSession::build(std::string_view dataModelClass) {
    m_set = platform::com::CreateObjectAs<lib::CDDComponents>(lib::CDDComponents::ProgID);
    m_set->SetDataModelClass(std::string(dataModelClass));
    m_set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
    m_set->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
    m_set->Initialize(true);
    // The device image: values expire and menus are handed out for the device, not the file.
    if (const auto workerDB = std::dynamic_pointer_cast<lib::CDDWorkerDB>(m_set->DDWorkerDB()))
        workerDB->SetDataSetRole(lib::kOnlineDataSet);
    if (const auto kernel = std::dynamic_pointer_cast<lib::CHARTKernel>(m_set->DDKernel()))
        kernel->SetDataSetRole(lib::kOnlineDataSet);
}

void OnlineSession::connect(std::shared_ptr<platform::fdt::IFdtCommunication> communication) {
    const auto comm = channel();
    if (!comm)
        throw ComError(platform::com::E_NOINTERFACE, kSource,
                       "the component set has no command channel of the library");
    comm->SetFDTCommunication(communication);
    if (!comm->Connect())
        throw ComError(platform::com::E_FAIL, kSource, "the frame refused the connect request");
    // The channel's own sweep ends a connect that is never answered; waiting a little longer
    // than that lets the sweep have the last word.
    const std::chrono::milliseconds limit(comm->SyncTimeout() +
                                          2 * lib::CDDCommWrapper::kSweepIntervalMs);
    auto& dispatcher = platform::async::Dispatcher::current();
    dispatcher.runUntil([&] { return !comm->IsConnecting(); }, limit);
    if (connected()) {
        // The device answered; it is used only once its identity has been checked. A refused
        // one is disconnected before the error leaves.
        comm->CheckConnection();
        dispatcher.runUntil(
            [&] {
                const auto state = comm->GetOnlineState();
                return state == lib::DTMOnlineStateConnected ||
                       state == lib::DTMOnlineStateNotConnected ||
                       state == lib::DTMOnlineStateNoConnection;
            },
            kDisconnectWait);
    }
    if (!connected()) {
        std::int32_t address = 0;
        std::string tag;
        std::string longAddress;
        comm->GetAddressInformation(address, tag, longAddress);
        if (comm->GetCheckConnectionState() == lib::ccsWrongDevice)
            throw ComError(platform::com::E_FAIL, kSource,
                           "the device at polling address " + std::to_string(address) +
                               " is not one this DD describes");
        throw ComError(platform::com::E_FAIL, kSource,
                       "no device answered at polling address " + std::to_string(address));
    }
}

std::shared_ptr<platform::hart::IDDKernel> OnlineSession::kernel() const {
    return m_set ? m_set->DDKernelExtension() : nullptr;
}

std::shared_ptr<lib::CDDCommWrapper> OnlineSession::channel() const {
    return m_set ? std::dynamic_pointer_cast<lib::CDDCommWrapper>(m_set->HARTComm()) : nullptr;
}

std::optional<platform::hart::DDObjectRef> OnlineSession::variable(const std::string& name) const {
    if (!m_set)
        return std::nullopt;
    using platform::hart::DDObjectKind;
    const auto entry =
        m_set->DDWorkerDB()->ReadObject(platform::hart::DDObjectRef(name, DDObjectKind::Variable));
    if (!entry || entry->ObjectDefinition().Kind() != DDObjectKind::Variable)
        return std::nullopt;
    return entry->ObjectDefinition();
}

bool OnlineSession::connected() const {
    const auto comm = channel();
    return comm && comm->FDTCommunication() && !comm->Emulate();
}

void OnlineSession::close() noexcept {
    if (!m_set)
        return;
    if (const auto comm = channel()) {
        platform::com::ignoreErrors([&] {
            if (connected() && comm->DisConnect())
                platform::async::Dispatcher::current().runUntil(
                    [&] { return comm->CommandsInProgressCount() == 0; }, kDisconnectWait);
        });
        platform::com::ignoreErrors([&] { comm->SetFDTCommunication(nullptr); });
    }
    m_set->PrepareTermination();
    m_set.reset();
}

} // namespace testsupport
