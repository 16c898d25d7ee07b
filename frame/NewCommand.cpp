#include "frame/NewCommand.h"

#include "frame/Commands.h"
#include "frame/FdtFrame.h"

#include "platform/com/ComError.h"

namespace frame {

namespace {

constexpr char kTag[] = "DTM-1";

int run(CommandContext& context);

const FrameCommand kNew{"new", "start a new DTM instance and print its DtmState",
                        "usage: fdtframe new\n"
                        "  creates the DTM by its ProgID for the sample device, runs Environment,\n"
                        "  InitNew and Config on it, prints its state (DtmState: N) and releases\n"
                        "  it again; with --events the calls the DTM made on the frame go to\n"
                        "  stderr\n",
                        run, /*usesInstance=*/false};

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kNew, context, "takes no arguments");
    auto& frame = *context.frame;
    try {
        frame.createInstance(kTag);
    } catch (const platform::com::ComError& error) {
        context.err << "fdtframe new: " << error.description() << "\n";
        return 1;
    }
    context.out << "DtmState: " << frame.dtmState(kTag) << "\n";
    if (!frame.releaseInstance(kTag)) {
        context.err << "fdtframe new: the DTM did not confirm its release\n";
        return 1;
    }
    return 0;
}

} // namespace

const FrameCommand& newCommand() {
    return kNew;
}

} // namespace frame
