#include "frame/ConnectCommand.h"

#include "frame/Commands.h"
#include "frame/ConsoleView.h"
#include "frame/HartChannel.h"
#include "frame/OnlineSession.h"
#include "frame/SessionHost.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/interfaces/OnlineStates.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/com/ComError.h"

#include <optional>
#include <string_view>

namespace frame {

namespace {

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

int run(CommandContext& context);

const FrameCommand kConnect{
    "connect", "connect the DTM to the simulated device and print each online state",
    "usage: fdtframe connect [--identity <profile>]\n"
    "  connects the DTM to the simulated device and prints each online state\n"
    "  --identity  the identity the simulated device presents: default, other,\n"
    "              foreign-vendor, wrong-revision, hart6, bad-hardware, old-firmware\n",
    run, /*usesInstance=*/false};

int run(CommandContext& context) {
    const auto& arguments = context.arguments;
    IdentityProfile profile = IdentityProfile::Default;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::optional<std::string_view> name;
        if (argument == "--identity" && i + 1 < arguments.size())
            name = arguments[++i];
        else if (argument.starts_with("--identity="))
            name = argument.substr(std::string_view("--identity=").size());
        const auto named = name ? profileNamed(*name) : std::nullopt;
        if (!named)
            return badArgument(kConnect, context, "bad argument '" + std::string(argument) + "'");
        profile = *named;
    }

    auto& out = context.out;
    auto& err = context.err;
    auto& clock = context.clock;
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    loop->device().identity(profile);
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
        session = openInFrame(
            context.frame, std::make_shared<HartChannel>(loop),
            [&](lib::CDDComponents& set, lib::CDDCommWrapper& comm) {
                if (const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(set.DDGUI()))
                    bridge->SetMessageControl(
                        std::make_shared<ConsoleView>(out, nullptr, bridge->LanguageID()));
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

} // namespace

const FrameCommand& connectCommand() {
    return kConnect;
}

} // namespace frame
