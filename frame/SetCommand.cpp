#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/ParameterEdits.h"

#include "platform/com/ComError.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kSet{
    "set", "change parameters of a stored instance, without the device",
    "usage: fdtframe --instance FILE set NAME=VALUE...\n"
    "  Sets each parameter NAME to VALUE in the data set of the instance kept in FILE (through\n"
    "  the DTM's parameter document, IDtmParameter::SetParameters), without a device, and\n"
    "  marks it to be written by the next download or write. FILE is created when it does not\n"
    "  exist.\n"
    "  VALUE  as for download\n"
    "output: each parameter set, NAME = VALUE UNIT, in the units the values have after all the\n"
    "  edits, printed once the instance is saved\n"
    "exit codes: 0 set and saved; 1 the instance could not be read or saved, or a dialog the\n"
    "  DTM showed for an edit was cancelled (nothing is changed then); 2 usage, or an edit the\n"
    "  DTM refuses (an unknown or read-only parameter, a value it cannot take): nothing is\n"
    "  changed then; a value the instance holds already, given again, is refused as well\n"
    "  when it is one its parameter cannot take (edited by hand)\n",
    run};

int run(CommandContext& context) {
    if (context.instanceFile.empty())
        return badArgument(kSet, context, "an offline edit needs the instance's --instance FILE");
    if (context.arguments.empty())
        return badArgument(kSet, context, "name at least one NAME=VALUE");
    std::string problem;
    const auto edits = parseEdits(context.arguments, problem);
    if (!edits)
        return badArgument(kSet, context, problem);

    DtmInstance dtm(context.frame, context.err, "fdtframe set: ", context.instanceFile);
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    std::string lines;
    try {
        applyEdits(dtm, *edits);
        dtm.markChanged();
        lines = editedLines(dtm, *edits);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(error.number() == platform::com::E_INVALIDARG ? kExitUsage : kExitFailed);
    }
    const int exitCode = dtm.finish(kExitDone);
    if (exitCode == kExitDone)
        context.out << lines;
    return exitCode;
}

} // namespace

const FrameCommand& setCommand() {
    return kSet;
}

} // namespace frame
