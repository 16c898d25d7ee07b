#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/DtmSettings.h"
#include "frame/FdtFrame.h"
#include "frame/OfflineEdits.h"

#include "Lib/database/CDDComponents.h"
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
    "compare", "compare the data sets of two DTM instances offline",
    "usage: fdtframe compare [--set NAME=VALUE]...\n"
    "       fdtframe --instance FILE compare [OTHER-FILE] [--set NAME=VALUE]...\n"
    "  starts two DTM instances, DTM-1 and DTM-2, in one frame, sets each variable NAME of\n"
    "  DTM-2's data set to VALUE, and has DTM-1 compare its data set with DTM-2's, which it\n"
    "  finds through the frame's project topology (IDtmDiagnosis InitCompare, Compare,\n"
    "  ReleaseCompare). Prints \"equal\" or \"different\", and the first difference the DTM\n"
    "  reports. Exit code 0 when the compare ran, whatever its result\n"
    "  With --instance FILE, DTM-1 is the instance kept in FILE; DTM-2 is the instance kept in\n"
    "  OTHER-FILE when one is given (it must exist, and is only read: the edits of --set stay\n"
    "  in memory), a new one otherwise\n"
    "  --set  a value of DTM-2's data set: a number (\".\" as decimal point), a text, or an\n"
    "         entry of an enumeration given by its text or its number\n",
    run};

/// DTM-1 compares its data set with DTM-2's after the edits are made in DTM-2's.
int compare(CommandContext& context, DtmInstance& mine, DtmInstance& other,
            const std::vector<ParameterEdit>& edits) {
    auto& frame = *context.frame;
    const auto set = other.dataSet();
    if (!set) {
        context.err << kPrefix << "the DTM has no data set\n";
        return 1;
    }
    try {
        applyOfflineEdits(*set, edits, "");
    } catch (const platform::com::ComError& error) {
        context.err << kPrefix << error.description() << "\n";
        return error.number() == platform::com::E_INVALIDARG ? 2 : 1;
    }
    const auto diagnosis = std::dynamic_pointer_cast<platform::fdt::IDtmDiagnosis>(mine.dtm());
    if (!diagnosis) {
        context.err << kPrefix << "the DTM offers no compare\n";
        return 1;
    }
    frame.log().clear();
    if (!diagnosis->InitCompare(kOther)) {
        context.err << kPrefix << "the DTM could not prepare the compare\n";
        return 1;
    }
    context.out << (diagnosis->Compare() ? "equal" : "different") << "\n";
    for (const auto& call : frame.log().callsOf("OnErrorMessage"))
        context.out << call.arguments.at(1) << "\n";
    if (diagnosis->ReleaseCompare())
        return 0;
    context.err << kPrefix << "the DTM did not hand the other instance back\n";
    return 1;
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
            return badArgument(kCompare, context, "unexpected argument '" + arguments[i] + "'");
        sets.push_back(arguments[++i]);
    }
    std::string bad;
    const auto edits = parseEdits(sets, bad);
    if (!edits)
        return badArgument(kCompare, context, "'" + bad + "' is not of the form NAME=VALUE");
    // The differences are named to the frame, so that the user learns which value differs.
    const DtmSettings settings("\"CompareShowErrorVariables\"=dword:00000001\r\n");
    DtmInstance mine(context.frame, context.err, kPrefix, context.instanceFile, kMine);
    DtmInstance other(context.frame, context.err, kPrefix, otherFile, kOther,
                      DtmInstance::FileUse::ReadOnly);
    int exitCode = 1;
    try {
        if (mine.open() && other.open())
            exitCode = compare(context, mine, other, *edits);
    } catch (const platform::com::ComError& error) {
        context.err << kPrefix << error.description() << "\n";
        exitCode = 1;
    }
    // The other instance is only read: finishing it releases it.
    return mine.finish(other.finish(exitCode));
}

} // namespace

const FrameCommand& compareCommand() {
    return kCompare;
}

} // namespace frame
