#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/InstanceFile.h"

#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Stream.h"
#include "platform/com/StreamAdapter.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmImportExport.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kImport{
    "import", "import exported data into a stored instance",
    "usage: fdtframe --instance FILE import SOURCE\n"
    "  Hands the data in SOURCE (written by `export`) to the DTM instance kept in FILE\n"
    "  (IDtmImportExport::Import) and saves the instance when the DTM takes them. FILE is\n"
    "  created when it does not exist. Each change not yet written to the device that the data\n"
    "  replace is named on stderr, with the value lost and the imported one.\n"
    "output: none\n"
    "exit codes: 0 imported and saved; 1 SOURCE cannot be read, the DTM did not take it, or the\n"
    "  instance could not be saved; 2 usage, also stdout or stderr going into SOURCE (nothing\n"
    "  is run)\n",
    run};

int run(CommandContext& context) {
    if (context.instanceFile.empty())
        return badArgument(kImport, context, "an import needs the instance's --instance FILE");
    if (context.arguments.size() != 1 || context.arguments[0].empty())
        return badArgument(kImport, context, "name one SOURCE file");
    if (context.arguments[0].starts_with("-"))
        return badArgument(kImport, context, notAFile(context.arguments[0]));
    // The data would hold what the run says about them by the time they are read.
    if (refuseOutputInto(context.frame->settings().standardOutputs, context.err,
                         "fdtframe import: ", context.arguments[0], -1, "the data file"))
        return kExitUsage;
    DtmInstance dtm(context.frame, context.err, "fdtframe import: ", context.instanceFile);
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    // Read and checked as an instance file is: the DTM gets only data that it saves itself.
    platform::com::PropertyBag data;
    std::vector<std::size_t> lines;
    try {
        data = InstanceFile::readExported(context.arguments[0], lines);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(kExitFailed);
    }
    const auto stream = std::make_shared<platform::com::Stream>();
    platform::com::StreamAdapter().SaveTextToStream(stream, data.toText());
    stream->Seek(0);
    bool imported = false;
    try {
        if (const auto target =
                std::dynamic_pointer_cast<platform::fdt::IDtmImportExport>(dtm.dtm()))
            imported = target->Import(stream);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    if (!imported) {
        // The DTM answers no more than that: its messages, if any, are above.
        dtm.report("the DTM did not take the data in " + context.arguments[0]);
        return dtm.finish(kExitFailed);
    }
    // A value the DTM passed over is not saved as if it had been imported. The DTM takes no
    // device values from imported data: its own copy stays as it was. It gives its user each
    // value the data hold as given, marked to be written unless its device holds it already, so
    // that `write` sends them.
    if (!dtm.holdsWhole(data, lines, context.arguments[0], DtmInstance::Given::Imported))
        return dtm.finish(kExitFailed);
    dtm.markChanged();
    return dtm.finish(kExitDone);
}

} // namespace

const FrameCommand& importCommand() {
    return kImport;
}

} // namespace frame
