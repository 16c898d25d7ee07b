#include "frame/FunctionsCommand.h"

#include "frame/Commands.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/HartChannel.h"

#include "Lib/comm/BusinessObjectLink.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"

#include <array>
#include <chrono>
#include <string_view>

namespace frame {

namespace {

using namespace std::chrono_literals;

constexpr char kTag[] = "DTM-1";
/// The DtmState of an instance whose device is connected.
constexpr std::int32_t kDeviceConnected = 7;
constexpr std::array<std::string_view, 4> kRoles = {"observer", "operator", "maintenance",
                                                    "planningEngineer"};

int run(CommandContext& context);

const FrameCommand kFunctions{
    "functions", "print the DTM's function list document",
    "usage: fdtframe functions [--online] [--role ROLE]\n"
    "  starts the DTM for the sample device and prints the function list it offers the\n"
    "  frame (IDtm::GetFunctions) on stdout\n"
    "  --online  connect the DTM to the simulated device first\n"
    "  --role    the user's role: observer, operator, maintenance (default) or\n"
    "            planningEngineer\n",
    run};

int run(CommandContext& context) {
    bool online = false;
    std::string role = context.frame->settings().user.level;
    const auto& arguments = context.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--online" && !online) {
            online = true;
        } else if (arguments[i] == "--role" && i + 1 < arguments.size()) {
            role = arguments[++i];
            if (std::find(kRoles.begin(), kRoles.end(), role) == kRoles.end())
                return badArgument(kFunctions, context, "unknown role '" + role + "'");
        } else {
            return badArgument(kFunctions, context, "unexpected argument '" + arguments[i] + "'");
        }
    }
    context.frame->settings().user.level = role;
    auto& clock = context.clock;
    const auto loop =
        online ? std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); })
               : nullptr;
    if (!startInstance(context.frame, kTag, loop, context.err))
        return 1;
    const auto document =
        context.frame->dtm(kTag)->GetFunctions(operationStateDocument("engineering"));
    context.frame->releaseInstance(kTag);
    if (document.empty()) {
        context.err << "fdtframe functions: the DTM answered no function list\n";
        return 1;
    }
    context.out << document << "\n";
    return 0;
}

} // namespace

const FrameCommand& functionsCommand() {
    return kFunctions;
}

bool startInstance(const std::shared_ptr<FdtFrame>& frame, const std::string& systemTag,
                   const std::shared_ptr<devices::sim::SimHartLoop>& loop, std::ostream& err) {
    try {
        frame->createInstance(systemTag);
    } catch (const platform::com::ComError& error) {
        err << "fdtframe: " << error.description() << "\n";
        return false;
    }
    if (!loop)
        return true;
    const auto link = frame->dtmAs<lib::BusinessObjectLink>(systemTag);
    if (!link || !frame->setCommunication(systemTag, std::make_shared<HartChannel>(loop))) {
        err << "fdtframe: the DTM did not take the communication channel\n";
        return false;
    }
    if (!frame->waitFor([&] { return link->DtmState() == kDeviceConnected; }, 60s)) {
        err << "fdtframe: the DTM did not connect to the device\n";
        return false;
    }
    return true;
}

} // namespace frame
