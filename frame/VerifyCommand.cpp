#include "frame/VerifyCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/DtmSettings.h"
#include "frame/FdtFrame.h"
#include "frame/ParameterEdits.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmDiagnosis.h"

namespace frame {

namespace {

constexpr char kPrefix[] = "fdtframe verify: ";

int run(CommandContext& context);

const FrameCommand kVerify{
    "verify", "verify the values of the instance's data set",
    "usage: fdtframe verify [--mode N] [--set NAME=VALUE]...\n"
    "  Has the DTM verify the data set of the instance (the one kept in --instance FILE, which\n"
    "  must exist and stays as it is, or a new one) against the types and ranges of its\n"
    "  variables and the checks the DD makes before a write (IDtmDiagnosis::Verify), after the\n"
    "  edits of --set, which stay in memory.\n"
    "options:\n"
    "  --mode N          0 every variable of the up/download menu (default), 1 only the\n"
    "                    device's writable configuration (no read-only items, dates, times,\n"
    "                    local or dynamic variables, unless changed by the user or by hand),\n"
    "                    2 none\n"
    "  --set NAME=VALUE  a value of the data set, as for download; the DTM refuses a value its\n"
    "                    variable cannot take\n"
    "output: one line \"Variable : NAME - HAS INVALID VALUE\" per variable the DTM reports, after\n"
    "  the reason: the rule of its type the value breaks, the check of the DD that refuses it, or\n"
    "  why a change of it the data set marks cannot be written (the DD does not use the variable\n"
    "  with the other values, it is read-only); then \"valid\" or \"invalid\"\n"
    "exit codes: 0 valid; 1 invalid; 2 usage, or an edit of --set the DTM refuses; 3 the\n"
    "  verification could not be run (nothing on stdout)\n",
    run, /*question=*/true};

int run(CommandContext& context) {
    std::vector<std::string> sets;
    std::string mode = "0";
    bool modeGiven = false;
    const auto& arguments = context.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--mode" && i + 1 < arguments.size() && !modeGiven) {
            mode = arguments[++i];
            modeGiven = true;
            if (mode != "0" && mode != "1" && mode != "2")
                return badArgument(kVerify, context, "the mode is 0, 1 or 2, not '" + mode + "'");
            continue;
        }
        if (arguments[i] != "--set" || i + 1 == arguments.size())
            return badArgument(kVerify, context,
                               argumentProblem(arguments, i, {"--mode", "--set"}));
        sets.push_back(arguments[++i]);
    }
    std::string problem;
    const auto edits = parseEdits(sets, problem);
    if (!edits)
        return badArgument(kVerify, context, problem);
    const DtmSettings settings("\"VerifyMode\"=dword:0000000" + mode +
                               "\r\n\"ShowInvalidVariables\"=dword:00000001\r\n");
    auto& frame = *context.frame;
    // The edits stay in memory: the stored instance is only read.
    DtmInstance dtm(context.frame, context.err, kPrefix, context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open())
        return dtm.finish(kExitNotAnswered, kExitNotAnswered);
    try {
        applyEdits(dtm, *edits);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(error.number() == platform::com::E_INVALIDARG ? kExitUsage
                                                                        : kExitNotAnswered,
                          kExitNotAnswered);
    }
    std::string lines;
    int exitCode = kExitNotAnswered;
    try {
        // What the DTM reports is the result, printed on stdout alone.
        const bool valid = verifyDataSet(dtm, frame, lines);
        lines += valid ? "valid\n" : "invalid\n";
        exitCode = valid ? kExitDone : kExitFailed;
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    exitCode = dtm.finish(exitCode, kExitNotAnswered);
    if (exitCode != kExitNotAnswered)
        context.out << lines;
    return exitCode;
}

} // namespace

const FrameCommand& verifyCommand() {
    return kVerify;
}

bool verifyDataSet(DtmInstance& dtm, FdtFrame& frame, std::string& findings) {
    const auto diagnosis = std::dynamic_pointer_cast<platform::fdt::IDtmDiagnosis>(dtm.dtm());
    if (!diagnosis)
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the DTM offers no verification");
    bool valid = false;
    findings += frame.errorMessagesDuring([&] { valid = diagnosis->Verify(); });
    return valid;
}

} // namespace frame
