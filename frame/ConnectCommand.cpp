#include "frame/ConnectCommand.h"

#include "frame/HartChannel.h"
#include "frame/OnlineSession.h"
#include "frame/TextControl.h"

#include "Lib/comm/BusinessObjectLink.h"
#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/comm/OnlineStates.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace frame {

namespace {

using namespace std::chrono_literals;
using devices::sim::IdentityProfile;
using platform::com::ComError;

struct ProfileName {
    std::string_view name;
    IdentityProfile profile;
};

constexpr ProfileName kProfiles[] = {
    {"default", IdentityProfile::Default},
    {"other", IdentityProfile::WrongDeviceType},
    {"foreign-vendor", IdentityProfile::ForeignVendor},
    {"wrong-revision", IdentityProfile::WrongRevision},
    {"hart6", IdentityProfile::Hart6Revision},
    {"bad-hardware", IdentityProfile::BadHardware},
    {"old-firmware", IdentityProfile::OldFirmware},
};

std::optional<IdentityProfile> profileNamed(std::string_view name) {
    for (const auto& entry : kProfiles)
        if (entry.name == name)
            return entry.profile;
    return std::nullopt;
}

/// A message text with the DTM's CR LF line breaks as the console's.
std::string consoleText(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            result += text[i];
    return result;
}

/// The frame's side of the DTM for a connect: the business object's part that the command
/// channel uses, and the container that hears the DTM's notices.
class ConnectHost : public lib::IFdtModelProvider,
                    public lib::BusinessObjectLink,
                    public platform::fdt::IFdtContainer,
                    public platform::fdt::IDtmEvents,
                    public std::enable_shared_from_this<ConnectHost> {
public:
    explicit ConnectHost(std::ostream& out) : m_out(out) {}

    std::weak_ptr<lib::CDDComponents> online;

    // IFdtModelProvider
    std::string systemTag() override { return "fdtframe"; }
    std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() override {
        return shared_from_this();
    }
    std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() override { return nullptr; }
    std::string SchemaPath() override { return {}; }
    bool PrivateDialogsEnabled() override { return false; }
    std::string LocalVersion() override { return {}; }
    std::shared_ptr<lib::CDDComponents> OnlineComponentsObject() override { return online.lock(); }
    std::shared_ptr<lib::CDDComponents> OfflineComponentsObject() override { return nullptr; }
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        return nullptr;
    }
    platform::com::ObjectPtr SdkManager() override { return nullptr; }

    // BusinessObjectLink: no jobs run here, so there are none to end.
    std::int32_t DtmState() override { return m_dtmState; }
    void SetDtmState(std::int32_t state) override { m_dtmState = state; }
    void
    SetCommEventsSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>&) override {}
    void AbortOnlineJobs() override {}
    void CancelOnlineJobs() override {}

    // IFdtContainer
    std::string GetXmlSchemaPath() override { return {}; }
    bool LockDataSet(const std::string&) override { return true; }
    bool UnlockDataSet(const std::string&) override { return true; }
    bool SaveRequest(const std::string&) override { return true; }

    // IDtmEvents
    void OnErrorMessage(const std::string&, const std::string& message) override {
        m_out << "error: " << consoleText(message) << "\n";
    }
    void OnProgress(const std::string&, const std::string&, std::int16_t, bool) override {}
    void OnFunctionChanged(const std::string&) override {}
    void OnUploadFinished(const std::string&, bool) override {}
    void OnDownloadFinished(const std::string&, bool) override {}
    void OnApplicationClosed(const std::string&) override {}
    void OnOnlineStateChanged(const std::string&, bool) override {}
    void OnParameterChanged(const std::string&, const std::string&) override {}
    void OnPreparedToRelease(const std::string&) override {}
    void OnPreparedToReleaseCommunication(const std::string&) override {}
    void OnPrint(const std::string&, const std::string&) override {}
    void OnInvokedFunctionFinished(const std::string&, bool) override {}

private:
    std::ostream& m_out;
    std::int32_t m_dtmState = 0;
};

/// The message control of the DTM's GUI bridge on the console: prints every user message
/// (already in the user's language) and answers OK.
class ConsoleMessages : public TextControl {
public:
    explicit ConsoleMessages(std::ostream& out) : TextControl(out, {}), m_out(out) {}

    void EvaluationError(const std::string& message) override {
        m_out << "error: " << consoleText(message) << "\n";
    }
    std::int32_t ShowUserMessage(std::int32_t&, std::int32_t, const std::string& title,
                                 const std::string& prompt, const std::string&, std::int32_t,
                                 const std::shared_ptr<platform::hart::DDVariable>&) override {
        m_out << "message: " << consoleText(title) << "\n" << consoleText(prompt) << "\n";
        return 0;
    }

private:
    std::ostream& m_out;
};

} // namespace

const char* connectUsage() {
    return "usage: fdtframe connect [--identity <profile>]\n"
           "  connects the DTM to the simulated device and prints each online state\n"
           "  --identity  the identity the simulated device presents: default, other,\n"
           "              foreign-vendor, wrong-revision, hart6, bad-hardware, old-firmware\n";
}

int runConnectCommand(const std::vector<std::string>& arguments, platform::async::Clock& clock,
                      std::ostream& out, std::ostream& err) {
    IdentityProfile profile = IdentityProfile::Default;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            out << connectUsage();
            return 0;
        }
        std::optional<std::string_view> name;
        if (argument == "--identity" && i + 1 < arguments.size())
            name = arguments[++i];
        else if (argument.starts_with("--identity="))
            name = argument.substr(std::string_view("--identity=").size());
        const auto named = name ? profileNamed(*name) : std::nullopt;
        if (!named) {
            err << "fdtframe connect: bad argument '" << argument << "'\n" << connectUsage();
            return 2;
        }
        profile = *named;
    }

    platform::async::Dispatcher dispatcher(clock);
    platform::async::ScopedDispatcher installed(dispatcher);
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    loop->device().identity(profile);
    const auto host = std::make_shared<ConnectHost>(out);
    // The states of this one connect: up to connected, or back to not connected.
    bool settled = false;
    bool first = true;
    const auto printState = [&](std::int32_t state) {
        if (settled)
            return;
        out << state << " " << lib::OnlineStateName(state) << "\n";
        settled = state == lib::DTMOnlineStateConnected ||
                  (state == lib::DTMOnlineStateNotConnected && !first);
        first = false;
    };

    std::unique_ptr<OnlineSession> session;
    std::shared_ptr<lib::CDDCommWrapper> channel;
    try {
        // The frame's side is attached before the channel is handed over, so that every state
        // from the first one is printed.
        session = OnlineSession::open(
            std::make_shared<HartChannel>(loop), OnlineSession::kSampleDataModel,
            [&](lib::CDDComponents& set, lib::CDDCommWrapper& comm) {
                if (const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(set.DDGUI()))
                    bridge->SetMessageControl(std::make_shared<ConsoleMessages>(out));
                host->online = set.shared_from_this();
                comm.SetFDTModelProvider(host);
                comm.SetOnlineStateListener(printState);
            });
        channel = session->channel();
    } catch (const ComError& error) {
        err << "fdtframe connect: " << error.description() << "\n";
        out << "not connected\n";
        return 1;
    }
    // Closing the session disconnects; those states are not part of this connect.
    channel->SetOnlineStateListener(nullptr);
    out << "connected\n";
    return 0;
}

} // namespace frame
