#include "frame/ReadCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/HartChannel.h"
#include "frame/KeptChangeNotices.h"
#include "frame/ParameterDocument.h"
#include "frame/ParameterEdits.h"
#include "frame/UploadCommand.h"

#include "platform/com/ComError.h"

namespace frame {

namespace {

constexpr char kPrefix[] = "fdtframe read: ";

int run(CommandContext& context);

const FrameCommand kRead{
    "read", "read the device's parameters through the DTM and print them",
    "usage: fdtframe read [NAME...] [--all]\n"
    "  Reads the device's parameters through the DTM, as upload does, into an instance that is\n"
    "  not kept (the one kept in --instance FILE, which must exist, only gives the device's\n"
    "  polling address and tag, which the device must have, and stays as it is), and prints\n"
    "  the parameters NAME..., or all of them.\n"
    "options:\n"
    "  --all  with no NAME, print the DTM's own items (__TSY__..., ...TSYsingleStorage_...)\n"
    "         too\n"
    "output: one line per parameter, NAME = VALUE UNIT, in the order asked for\n"
    "exit codes: 0 read; 1 the device could not be read, or a parameter asked for was not read\n"
    "  (NAME: not read (REASON) on stderr), nothing is printed then; 2 usage, or a NAME the DTM\n"
    "  does not export (with the nearest names it does); 128 + the signal (130 for SIGINT) when\n"
    "  SIGINT, SIGTERM or SIGHUP came while it read the device\n",
    run};

int run(CommandContext& context) {
    std::vector<std::string> names;
    bool all = false;
    for (const auto& argument : context.arguments) {
        if (argument == "--all" && !all)
            all = true;
        else if (argument.empty() || argument.starts_with("-"))
            return badArgument(kRead, context, "unexpected argument '" + argument + "'");
        else
            names.push_back(argument);
    }
    DtmInstance dtm(context.frame, context.err, kPrefix, context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    // The names are checked against the DTM's data set before the DTM gets the channel, on
    // which it connects by itself: a misspelt name asks nothing of the device.
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    try {
        checkVariableNames(dtm, names);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(error.number() == platform::com::E_INVALIDARG ? kExitUsage : kExitFailed);
    }
    if (!dtm.setCommunication(std::make_shared<HartChannel>(context.device)))
        return dtm.finish(kExitFailed);
    // The DTM tells of each change not yet written that the device's value replaces in its data
    // set; the file, which a read leaves as it was, keeps them, and the read shows the device's.
    std::vector<std::string> pending;
    platform::com::ignoreErrors([&] { pending = dtm.variablesToBeWritten(); });
    {
        const KeptChangeNotices notices(*context.frame, kPrefix,
                                        "stays in the instance file and is not shown: the read "
                                        "shows the device's value");
        if (!dtm.transfer(DtmInstance::Transfer::Upload))
            return dtm.finish(dtm.transferFailure(), dtm.transferFailure());
    }
    if (!pending.empty()) {
        std::string names;
        for (const auto& name : pending)
            names += (names.empty() ? "" : ", ") + name;
        dtm.report("the changes not yet written (" + names + ") stay in the instance file " +
                   context.instanceFile.string() + ", which a read leaves as it was");
    }
    std::string lines;
    std::string unread;
    try {
        const auto document = dtm.parameters();
        if (names.empty()) {
            lines = parameterLines(document, all, unread);
        } else {
            for (const auto& name : names) {
                const auto* variable = document.find(name);
                if (!variable)
                    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                                  "the DTM no longer exports '" + name + "'");
                lines += variable->line() + "\n";
                if (!variable->ok)
                    unread += variable->line() + "\n";
            }
        }
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(kExitFailed);
    }
    int exitCode = kExitDone;
    if (!unread.empty()) {
        unread.pop_back();
        dtm.report("these parameters were not read from the device:\n" + unread);
        exitCode = kExitFailed;
    }
    exitCode = dtm.finish(exitCode);
    if (exitCode == kExitDone)
        context.out << lines;
    return exitCode;
}

} // namespace

const FrameCommand& readCommand() {
    return kRead;
}

} // namespace frame
