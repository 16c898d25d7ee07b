#include "frame/ReadCommand.h"

#include "frame/Commands.h"
#include "frame/HartChannel.h"
#include "frame/OnlineSession.h"
#include "frame/SessionHost.h"
#include "frame/ValueText.h"

#include "Lib/database/CDDComponents.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"

#include <optional>

namespace frame {

namespace {

using platform::com::ComError;

constexpr char kPrefix[] = "fdtframe read: ";

int run(CommandContext& context);

const FrameCommand kRead{"read", "read one variable of the device through the DTM",
                         "usage: fdtframe read <variable name>\n"
                         "  reads the DD variable from the simulated device through the DTM and\n"
                         "  prints it as the DTM shows it: NAME = VALUE UNIT\n",
                         run, /*usesInstance=*/false};

int run(CommandContext& context) {
    const auto& arguments = context.arguments;
    if (arguments.size() != 1 || arguments[0].empty())
        return badArgument(kRead, context, "name one variable");
    auto& clock = context.clock;
    auto loop = std::make_shared<devices::sim::SimHartLoop>([&clock] { return clock.now(); });
    return readVariable(context.frame, std::make_shared<HartChannel>(loop), arguments[0],
                        context.out, context.err);
}

} // namespace

const FrameCommand& readCommand() {
    return kRead;
}

int readVariable(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                 const std::string& name, std::ostream& out, std::ostream& err) {
    const auto session = openInFrameReporting(frame, communication, err, kPrefix);
    if (!session)
        return 1;
    auto& set = *session->components();
    const auto reference = session->variable(name);
    if (!reference) {
        err << kPrefix << "the device's DD has no variable named '" << name << "'\n";
        return 2;
    }
    const auto& ddName = reference->Name();

    std::optional<platform::hart::DDVariable> variable;
    try {
        variable = session->kernel()->ReadVariable(*reference);
    } catch (const ComError& error) {
        err << kPrefix << ddName << ": " << error.description() << "\n";
        return 1;
    }
    if (!variable) {
        err << kPrefix << ddName << ": the DTM could not evaluate the variable\n";
        return 1;
    }
    if (variable->ErrorCode() != 0 || !variable->Available()) {
        err << kPrefix << ddName << ": not read from the device";
        if (!variable->ErrorText().empty())
            err << " (" << variable->ErrorText() << ")";
        err << "\n";
        return 1;
    }

    // Texts of the DD may carry several languages; the user sees the bridge's language.
    std::string language;
    if (const auto gui = set.DDGUI())
        platform::com::ignoreErrors([&] { language = gui->LanguageID(); });
    out << ddName << " = " << valueWithUnit(*variable, language) << "\n";
    session->close();
    return 0;
}

} // namespace frame
