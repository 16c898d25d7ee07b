#include "frame/NewCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kNew{
    "new", "start a new DTM instance, kept in --instance FILE",
    "usage: fdtframe [--instance FILE] new\n"
    "  Creates the DTM by its ProgID for the sample device and runs Environment, InitNew and\n"
    "  Config on it. With --instance FILE, which must not exist yet, the new instance is kept in\n"
    "  FILE; without, it is released again.\n"
    "output: \"DtmState: N\", the state the DTM reached\n"
    "exit codes: 0 started (and saved); 1 the DTM could not be started, FILE exists already or\n"
    "  could not be written; 2 usage\n",
    run};

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kNew, context, "takes no arguments");
    DtmInstance dtm(context.frame, context.err, "fdtframe new: ", context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::Create);
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    const auto state = context.frame->dtmState(DtmInstance::kSystemTag);
    const int exitCode = dtm.finish(kExitDone);
    if (exitCode == kExitDone)
        context.out << "DtmState: " << state << "\n";
    return exitCode;
}

} // namespace

const FrameCommand& newCommand() {
    return kNew;
}

} // namespace frame
