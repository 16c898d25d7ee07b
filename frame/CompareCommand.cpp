#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/DtmSettings.h"
#include "frame/FdtFrame.h"
#include "frame/ParameterEdits.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmDiagnosis.h"

#include <filesystem>

namespace frame {

namespace {

constexpr char kMine[] = "DTM-1";
constexpr char kOther[] = "DTM-2";
constexpr char kPrefix[] = "fdtframe compare: ";

int run(CommandContext& context);

const FrameCommand kCompare{
    "compare", "compare the data sets of two instances offline",
    "usage: fdtframe compare [--set NAME=VALUE]...\n"
    "       fdtframe --instance FILE compare [OTHER-FILE] [--set NAME=VALUE]...\n"
    "  Starts two DTM instances, DTM-1 and DTM-2, in one frame, sets each parameter NAME of\n"
    "  DTM-2's data set to VALUE, and has DTM-1 compare its data set with DTM-2's, which it\n"
    "  finds through the frame's project topology (IDtmDiagnosis InitCompare, Compare,\n"
    "  ReleaseCompare). With --instance FILE, DTM-1 is the instance kept in FILE; DTM-2 is the\n"
    "  one kept in OTHER-FILE when one is given, a new one otherwise. Both files must exist and\n"
    "  are only read: the edits of --set stay in memory.\n"
    "options:\n"
    "  --set NAME=VALUE  a value of DTM-2's data set, as for download\n"
    "output: \"equal\", or \"different\" and the first difference the DTM reports\n"
    "exit codes: 0 equal; 1 different; 2 usage, or an edit of --set the DTM refuses; 3 the\n"
    "  compare could not be made (nothing on stdout)\n",
    run, /*question=*/true};

/// DTM-1 compares its data set with DTM-2's after the edits are made in DTM-2's. Answers the
/// exit code and the lines to print.
int compare(CommandContext& context, DtmInstance& mine, DtmInstance& other,
            const std::vector<ParameterEdit>& edits, std::string& lines) {
    auto& frame = *context.frame;
    try {
        applyEdits(other, edits);
    } catch (const platform::com::ComError& error) {
        other.report(error.description());
        return error.number() == platform::com::E_INVALIDARG ? kExitUsage : kExitNotAnswered;
    }
    const auto diagnosis = std::dynamic_pointer_cast<platform::fdt::IDtmDiagnosis>(mine.dtm());
    if (!diagnosis) {
        mine.report("the DTM offers no compare");
        return kExitNotAnswered;
    }
    if (!diagnosis->InitCompare(kOther)) {
        mine.report("the DTM could not prepare the compare");
        return kExitNotAnswered;
    }
    bool equal = false;
    // What the DTM reports is the result, printed on stdout alone.
    const auto findings = frame.errorMessagesDuring([&] { equal = diagnosis->Compare(); });
    lines = (equal ? "equal\n" : "different\n") + findings;
    if (!diagnosis->ReleaseCompare()) {
        mine.report("the DTM did not hand the other instance back");
        return kExitNotAnswered;
    }
    return equal ? kExitDone : kExitFailed;
}

int run(CommandContext& context) {
    std::vector<std::string> sets;
    std::filesystem::path otherFile;
    const auto& arguments = context.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--set" && !arguments[i].empty() && !arguments[i].starts_with("-") &&
            !context.instanceFile.empty() && otherFile.empty()) {
            otherFile = arguments[i];
            continue;
        }
        if (context.instanceFile.empty() && !arguments[i].starts_with("-") &&
            arguments[i].find('=') == std::string::npos)
            return badArgument(kCompare, context,
                               "comparing with the instance in '" + arguments[i] +
                                   "' needs the first instance's --instance FILE");
        if (arguments[i] != "--set" || i + 1 == arguments.size())
            return badArgument(kCompare, context, argumentProblem(arguments, i, {"--set"}));
        sets.push_back(arguments[++i]);
    }
    std::string problem;
    const auto edits = parseEdits(sets, problem);
    if (!edits)
        return badArgument(kCompare, context, problem);
    // The other instance is read as the first one is: no output goes over it (checked again
    // once it is locked).
    if (!otherFile.empty() && refuseOutputInto(context.frame->settings().standardOutputs,
                                               context.err, kPrefix, otherFile))
        return kExitUsage;
    // The differences are named to the frame, so that the user learns which value differs.
    const DtmSettings settings("\"CompareShowErrorVariables\"=dword:00000001\r\n");
    DtmInstance mine(context.frame, context.err, kPrefix, context.instanceFile, kMine,
                     DtmInstance::FileUse::ReadOnly);
    DtmInstance other(context.frame, context.err, kPrefix, otherFile, kOther,
                      DtmInstance::FileUse::ReadOnly);
    int exitCode = kExitNotAnswered;
    std::string lines;
    try {
        if (mine.open() && other.open())
            exitCode = compare(context, mine, other, *edits, lines);
    } catch (const platform::com::ComError& error) {
        context.err << kPrefix << error.description() << "\n";
        exitCode = kExitNotAnswered;
    }
    exitCode = mine.finish(other.finish(exitCode, kExitNotAnswered), kExitNotAnswered);
    if (exitCode == kExitDone || exitCode == kExitFailed)
        context.out << lines;
    return exitCode;
}

} // namespace

const FrameCommand& compareCommand() {
    return kCompare;
}

} // namespace frame
