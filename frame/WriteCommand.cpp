#include "frame/Commands.h"
#include "frame/DownloadCommand.h"
#include "frame/HartChannel.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kWrite{
    "write", "set parameters and write only the changed values to the device",
    "usage: fdtframe write NAME=VALUE...\n"
    "       fdtframe --instance FILE write [NAME=VALUE...]\n"
    "  Sets each parameter NAME to VALUE in the DTM's data set (through its parameter\n"
    "  document) and has the DTM write the changes to the simulated device: only the values\n"
    "  the data set marks to be written go out (the DTM's write request \"WriteChanges\"), and\n"
    "  the DTM reads from the device only what their write commands carry besides them. With\n"
    "  --instance FILE, the changes made before (`set`) go out too.\n"
    "  VALUE  as for download\n"
    "output: each parameter set, NAME = VALUE UNIT, as the data set holds it after the write and\n"
    "  after the instance was saved\n"
    "exit codes: 0 written; 1 the write failed (the values that reached the device before are\n"
    "  named on stderr) or the instance could not be saved; 2 usage, or an edit the DTM refuses\n"
    "  (an unknown or read-only parameter, a value it cannot take): nothing is sent\n",
    run};

int run(CommandContext& context) {
    if (context.arguments.empty() && context.instanceFile.empty())
        return badArgument(kWrite, context, "name at least one NAME=VALUE");
    std::string bad;
    const auto edits = parseEdits(context.arguments, bad);
    if (!edits)
        return badArgument(kWrite, context, "'" + bad + "' is not of the form NAME=VALUE");
    return changeDevice(context.frame, std::make_shared<HartChannel>(context.device), *edits,
                        DtmInstance::Transfer::WriteChanges, context.out, context.err,
                        context.instanceFile);
}

} // namespace

const FrameCommand& writeCommand() {
    return kWrite;
}

} // namespace frame
