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
#include "platform/fdt/IDtmActiveXInformation.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

namespace {

constexpr std::array<std::string_view, 4> kRoles = {"observer", "operator", "maintenance",
                                                    "planningEngineer"};

int run(CommandContext& context);

const FrameCommand kFunctions{
    "functions", "print the DTM's function list document",
    "usage: fdtframe functions [--online] [--role ROLE] [--controls]\n"
    "  Starts the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) and prints the function list it offers the frame\n"
    "  (IDtm::GetFunctions).\n"
    "options:\n"
    "  --online    connect the DTM to the simulated device first\n"
    "  --role      the user's role: observer, operator, maintenance (default) or\n"
    "              planningEngineer\n"
    "  --controls  instead of the list, one line per function with a user interface:\n"
    "              its id, the ProgID and the GUID of the control the DTM names for it\n"
    "              (IDtmActiveXInformation), separated by tabs; \"-\" where it names none\n"
    "output: the function list document, or the lines of --controls\n"
    "exit codes: 0 printed; 1 the DTM gave none or could not connect; 2 usage\n",
    run};

/// The ids of the functions in `document` that open a user interface, in document order.
std::vector<std::string> functionsWithUserInterface(const std::string& document) {
    pugi::xml_document parsed;
    std::vector<std::string> ids;
    if (!parsed.load_string(document.c_str()))
        return ids;
    for (const auto& found : parsed.select_nodes("//*[@functionId]")) {
        const pugi::xml_node function = found.node();
        if (std::string_view(function.attribute("hasGUI").as_string("1")) == "0")
            continue;
        ids.emplace_back(function.attribute("functionId").as_string());
    }
    return ids;
}

/// One line per function of `document` with a user interface: id, ProgID and GUID.
std::string controlLines(platform::fdt::IDtm& dtm, const std::string& document) {
    auto& information = dynamic_cast<platform::fdt::IDtmActiveXInformation&>(dtm);
    const auto orDash = [](std::string text) { return text.empty() ? std::string("-") : text; };
    std::string lines;
    for (const auto& id : functionsWithUserInterface(document)) {
        const std::string call = functionCallDocument(std::atoi(id.c_str()));
        lines += id + "\t" + orDash(information.GetActiveXProgId(call)) + "\t" +
                 orDash(information.GetActiveXGuid(call)) + "\n";
    }
    return lines;
}

int run(CommandContext& context) {
    bool online = false;
    bool controls = false;
    std::string role = context.frame->settings().user.level;
    const auto& arguments = context.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--online" && !online) {
            online = true;
        } else if (arguments[i] == "--controls" && !controls) {
            controls = true;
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
    std::string lines;
    try {
        document = dtm.dtm()->GetFunctions(operationStateDocument("engineering"));
        if (controls && !document.empty())
            lines = controlLines(*dtm.dtm(), document);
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
    if (exitCode == kExitDone) {
        if (controls)
            context.out << lines;
        else
            context.out << document << "\n";
    }
    return exitCode;
}

} // namespace

const FrameCommand& functionsCommand() {
    return kFunctions;
}

} // namespace frame
