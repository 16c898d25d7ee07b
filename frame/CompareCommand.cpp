#include "frame/Commands.h"
#include "frame/DtmSettings.h"
#include "frame/FdtFrame.h"
#include "frame/OfflineEdits.h"
#include "frame/OfflineInstances.h"

#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/database/CDDComponents.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmDiagnosis.h"

namespace frame {

namespace {

constexpr char kMine[] = "DTM-1";
constexpr char kOther[] = "DTM-2";
constexpr char kPrefix[] = "fdtframe compare: ";

int run(CommandContext& context);

const FrameCommand kCompare{
    "compare", "compare the data sets of two DTM instances offline",
    "usage: fdtframe compare [--set NAME=VALUE]...\n"
    "  starts two DTM instances, DTM-1 and DTM-2, in one frame, sets each variable NAME of\n"
    "  DTM-2's data set to VALUE, and has DTM-1 compare its data set with DTM-2's, which it\n"
    "  finds through the frame's project topology (IDtmDiagnosis InitCompare, Compare,\n"
    "  ReleaseCompare). Prints \"equal\" or \"different\", and the first difference the DTM\n"
    "  reports. Exit code 0 when the compare ran, whatever its result\n"
    "  --set  a value of DTM-2's data set: a number (\".\" as decimal point), a text, or an\n"
    "         entry of an enumeration given by its text or its number\n",
    run};

int run(CommandContext& context) {
    std::vector<OfflineEdit> edits;
    const auto& arguments = context.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto edit = arguments[i] == "--set" && i + 1 < arguments.size()
                              ? parseOfflineEdit(arguments[++i])
                              : std::nullopt;
        if (!edit)
            return badArgument(kCompare, context, "unexpected argument '" + arguments[i] + "'");
        edits.push_back(*edit);
    }
    // The differences are named to the frame, so that the user learns which value differs.
    const DtmSettings settings("\"CompareShowErrorVariables\"=dword:00000001\r\n");
    auto& frame = *context.frame;
    return withOfflineInstances(context, kCompare.name, {kMine, kOther}, [&] {
        try {
            applyOfflineEdits(
                *frame.dtmAs<lib::IFdtModelProvider>(kOther)->OfflineComponentsObject(), edits, "");
        } catch (const platform::com::ComError& error) {
            if (error.number() != platform::com::E_INVALIDARG)
                throw;
            context.err << kPrefix << error.description() << "\n";
            return 2;
        }
        auto& diagnosis = *frame.dtmAs<platform::fdt::IDtmDiagnosis>(kMine);
        frame.log().clear();
        if (!diagnosis.InitCompare(kOther)) {
            context.err << kPrefix << "the DTM could not prepare the compare\n";
            return 1;
        }
        context.out << (diagnosis.Compare() ? "equal" : "different") << "\n";
        for (const auto& call : frame.log().callsOf("OnErrorMessage"))
            context.out << call.arguments.at(1) << "\n";
        if (diagnosis.ReleaseCompare())
            return 0;
        context.err << kPrefix << "the DTM did not hand the other instance back\n";
        return 1;
    });
}

} // namespace

const FrameCommand& compareCommand() {
    return kCompare;
}

} // namespace frame
