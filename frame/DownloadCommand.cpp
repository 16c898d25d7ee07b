#include "frame/DownloadCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/HartChannel.h"

#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"

namespace frame {

namespace {

using platform::com::ComError;

constexpr char kPrefix[] = "fdtframe download: ";

int run(CommandContext& context);

const FrameCommand kDownload{
    "download", "set variables and download them to the device through the DTM",
    "usage: fdtframe download NAME=VALUE...\n"
    "       fdtframe download [NAME=VALUE...]      (after fdtframe --instance FILE)\n"
    "  sets each variable NAME of the DTM's up/download menu to VALUE in the DTM's data set,\n"
    "  downloads the data set to the simulated device, shows the progress on stderr and prints\n"
    "  each variable set: NAME = VALUE UNIT. A new instance reads the device first, so that\n"
    "  only the edits change it; a stored instance downloads the data set it holds.\n"
    "  VALUE  a number (\".\" as decimal point), a text, or an entry of an enumeration given by\n"
    "         its text or its number\n",
    run};

int run(CommandContext& context) {
    if (context.arguments.empty() && context.instanceFile.empty())
        return badArgument(kDownload, context, "name at least one NAME=VALUE");
    std::string bad;
    const auto edits = parseEdits(context.arguments, bad);
    if (!edits)
        return badArgument(kDownload, context, "'" + bad + "' is not of the form NAME=VALUE");
    return downloadDevice(context.frame, std::make_shared<HartChannel>(context.device), *edits,
                          context.out, context.err, context.instanceFile);
}

} // namespace

const FrameCommand& downloadCommand() {
    return kDownload;
}

int downloadDevice(const std::shared_ptr<FdtFrame>& frame,
                   std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                   const std::vector<ParameterEdit>& edits, std::ostream& out, std::ostream& err,
                   const std::filesystem::path& instanceFile) {
    DtmInstance dtm(frame, err, kPrefix, instanceFile);
    if (!dtm.open(communication))
        return dtm.finish(1);
    // Every edit is checked before the device is asked for anything.
    std::vector<PlannedEdit> planned;
    try {
        planned = planEdits(dtm, edits);
    } catch (const ComError& error) {
        dtm.report(error.description());
        return dtm.finish(error.number() == platform::com::E_INVALIDARG ? 2 : 1);
    }
    // A new instance's data set holds the DD's defaults, and a download writes every value the
    // data set knows: read the device first, so that what goes back is the device's own
    // configuration with the user's edits.
    if (!dtm.loaded() && !dtm.transfer(DtmInstance::Transfer::Upload))
        return dtm.finish(1);
    try {
        applyEdits(dtm, planned);
        if (!planned.empty())
            dtm.markChanged();
    } catch (const ComError& error) {
        dtm.report(error.description());
        return dtm.finish(1);
    }

    int exitCode = dtm.transfer(DtmInstance::Transfer::Download) ? 0 : 1;
    if (exitCode == 0)
        try {
            out << editedLines(dtm, planned);
        } catch (const ComError& error) {
            dtm.report(error.description());
            exitCode = 1;
        }
    return dtm.finish(exitCode);
}

} // namespace frame
