#include "frame/FunctionsCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/HartChannel.h"
#include "frame/NearestNames.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"

#include <algorithm>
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
    "  Starts the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) and prints the function list it offers the frame\n"
    "  (IDtm::GetFunctions).\n"
    "options:\n"
    "  --online  connect the DTM to the simulated device first\n"
    "  --role    the user's role: observer, operator, maintenance (default) or\n"
    "            planningEngineer\n"
    "output: the function list document\n"
    "exit codes: 0 printed; 1 the DTM gave none or could not connect; 2 usage\n",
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
                return badArgument(
                    kFunctions, context,
                    "unknown role '" + role + "'" +
                        didYouMean(role, std::vector<std::string>(kRoles.begin(), kRoles.end())));
        } else {
            return badArgument(kFunctions, context, "unexpected argument '" + arguments[i] + "'");
        }
    }
    context.frame->settings().user.level = role;
    DtmInstance dtm(context.frame, context.err, "fdtframe functions: ", context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open(online ? std::make_shared<HartChannel>(context.device) : nullptr) ||
        (online && !dtm.connect()))
        return dtm.finish(kExitFailed);
    std::string document;
    try {
        document = dtm.dtm()->GetFunctions(operationStateDocument("engineering"));
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(kExitFailed);
    }
    if (document.empty()) {
        dtm.report("the DTM answered no function list");
        return dtm.finish(kExitFailed);
    }
    context.frame->checkDocument("GetFunctions", document);
    const int exitCode = dtm.finish(kExitDone);
    if (exitCode == kExitDone)
        context.out << document << "\n";
    return exitCode;
}

} // namespace

const FrameCommand& functionsCommand() {
    return kFunctions;
}

} // namespace frame
