#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/ParameterEdits.h"

#include "platform/com/ComError.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kSet{
    "set", "edit variables of a stored instance offline",
    "usage: fdtframe set NAME=VALUE...      (after fdtframe --instance FILE)\n"
    "  sets each variable NAME of the DTM's up/download menu to VALUE in the data set of the\n"
    "  instance kept in FILE, without a device, marks it to be written by the next download,\n"
    "  saves the instance and prints each variable set: NAME = VALUE UNIT\n"
    "  VALUE  a number (\".\" as decimal point), a text, or an entry of an enumeration given by\n"
    "         its text or its number\n",
    run};

int run(CommandContext& context) {
    if (context.instanceFile.empty())
        return badArgument(kSet, context, "an offline edit needs the instance's --instance FILE");
    if (context.arguments.empty())
        return badArgument(kSet, context, "name at least one NAME=VALUE");
    std::string bad;
    const auto edits = parseEdits(context.arguments, bad);
    if (!edits)
        return badArgument(kSet, context, "'" + bad + "' is not of the form NAME=VALUE");

    DtmInstance dtm(context.frame, context.err, "fdtframe set: ", context.instanceFile);
    if (!dtm.open())
        return dtm.finish(1);
    try {
        const auto planned = planEdits(dtm, *edits);
        applyEdits(dtm, planned);
        dtm.markChanged();
        context.out << editedLines(dtm, planned);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(error.number() == platform::com::E_INVALIDARG ? 2 : 1);
    }
    return dtm.finish(0);
}

} // namespace

const FrameCommand& setCommand() {
    return kSet;
}

} // namespace frame
