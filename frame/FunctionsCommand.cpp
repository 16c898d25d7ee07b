#include "frame/FunctionsCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/HartChannel.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"

#include <array>
#include <string_view>

namespace frame {

namespace {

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
    DtmInstance dtm(context.frame, context.err, "fdtframe functions: ", context.instanceFile);
    if (!dtm.open(online ? std::make_shared<HartChannel>(context.device) : nullptr) ||
        (online && !dtm.connect()))
        return dtm.finish(1);
    std::string document;
    try {
        document = dtm.dtm()->GetFunctions(operationStateDocument("engineering"));
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(1);
    }
    if (document.empty()) {
        dtm.report("the DTM answered no function list");
        return dtm.finish(1);
    }
    context.frame->checkDocument("GetFunctions", document);
    context.out << document << "\n";
    return dtm.finish(0);
}

} // namespace

const FrameCommand& functionsCommand() {
    return kFunctions;
}

} // namespace frame
