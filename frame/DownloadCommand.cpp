#include "frame/DownloadCommand.h"

#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/HartChannel.h"
#include "frame/ValueText.h"

#include "Lib/database/CDDComponents.h"
#include "devices/sim/SimHartLoop.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"

namespace frame {

namespace {

using platform::com::ComError;

constexpr char kPrefix[] = "fdtframe download: ";

int run(CommandContext& context);

/// The variables of the up/download menu that the data set marks to be written.
std::vector<platform::hart::DDObjectRef> markedToBeWritten(const DtmInstance& dtm) {
    std::vector<platform::hart::DDObjectRef> marked;
    platform::com::ignoreErrors([&] {
        const auto db = dtm.dataSet()->DDWorkerDB();
        const auto menu = dtm.transferMenu();
        for (const auto& item : menu.Items())
            if (item.Reference().Kind() == platform::hart::DDObjectKind::Variable)
                if (const auto entry = db->ReadObject(item.Reference());
                    entry && entry->MakeVariable().ToBeWritten())
                    marked.push_back(item.Reference());
    });
    return marked;
}

/// After a download that failed part-way, names the values that reached the device: the DTM
/// clears the mark of each value it wrote, so that the next download sends only the others.
void reportWrittenBeforeFailure(const DtmInstance& dtm,
                                const std::vector<platform::hart::DDObjectRef>& marked) {
    std::string lines;
    platform::com::ignoreErrors([&] {
        const auto db = dtm.dataSet()->DDWorkerDB();
        const auto language = dtm.language();
        for (const auto& reference : marked)
            if (const auto entry = db->ReadObject(reference);
                entry && !entry->MakeVariable().ToBeWritten())
                lines += "  " + variableLine(entry->MakeVariable(), language) + "\n";
    });
    if (lines.empty())
        dtm.report("no value reached the device");
    else
        dtm.report("these values reached the device before the download failed:\n" +
                   lines.substr(0, lines.size() - 1));
}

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

    const auto marked = markedToBeWritten(dtm);
    int exitCode = dtm.transfer(DtmInstance::Transfer::Download) ? 0 : 1;
    if (exitCode != 0)
        reportWrittenBeforeFailure(dtm, marked);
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
