#include "frame/ConnectCommand.h"

#include "frame/Commands.h"
#include "frame/ConnectFindings.h"
#include "frame/DtmInstance.h"
#include "frame/HartChannel.h"
#include "frame/NearestNames.h"

#include "devices/sim/DeviceIdentity.h"
#include "devices/sim/SimHartDevice.h"
#include "devices/sim/SimHartLoop.h"

#include <optional>
#include <string_view>

namespace frame {

namespace {

using devices::sim::IdentityProfile;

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
    "connect", "connect the DTM to the device and print the device it found",
    "usage: fdtframe connect [--identity PROFILE]\n"
    "  Hands the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) the frame's HART channel to the simulated device and waits until\n"
    "  the DTM has connected and checked the device, showing each attempt on stderr.\n"
    "options:\n"
    "  --identity PROFILE  the identity the simulated device presents: default, other,\n"
    "                      foreign-vendor, wrong-revision, hart6, bad-hardware, old-firmware\n"
    "output: \"connected to polling address N: tag 'TAG', manufacturer 0x...., expanded device\n"
    "  type 0x...., device id 0x......\", as the device's command-0 reply gives them (as `hart 0`\n"
    "  shows them)\n"
    "exit codes: 0 connected; 1 not connected (stderr says where the DTM looked for the device\n"
    "  and what it found there: no answer, another tag, another device); 2 usage\n",
    run};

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
        if (!name)
            return badArgument(kConnect, context, "unexpected argument '" + arguments[i] + "'");
        const auto named = profileNamed(*name);
        if (!named) {
            std::vector<std::string> known;
            for (const auto& entry : kProfiles)
                known.emplace_back(entry.name);
            return badArgument(kConnect, context,
                               "no identity profile '" + std::string(*name) + "'" +
                                   didYouMean(*name, known));
        }
        profile = *named;
    }
    context.device->device().identity(profile);
    const auto channel = std::make_shared<HartChannel>(context.device);
    DtmInstance dtm(context.frame, context.err, "fdtframe connect: ", context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open(channel) || !dtm.connect())
        return dtm.finish(kExitFailed);
    const auto findings = connectFindings(*channel);
    const int exitCode = dtm.finish(kExitDone);
    if (exitCode == kExitDone)
        context.out << "connected to polling address " << findings.address.value_or(0) << ": "
                    << findings.device << "\n";
    return exitCode;
}

} // namespace

const FrameCommand& connectCommand() {
    return kConnect;
}

} // namespace frame
