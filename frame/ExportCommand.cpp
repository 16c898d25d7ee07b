/*
 * Runs the export command: it checks the target, opens the DTM instance, lets the DTM write into a
 * stream in memory and stages those bytes as a file. The DTM is finished before the staged file is
 * committed, so a failure at any earlier step, the finish included, leaves the target untouched.
 */
#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/InstanceFile.h"
#include "frame/WholeFile.h"

#include "platform/com/ComError.h"
#include "platform/com/Stream.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmImportExport.h"

#include <optional>

namespace frame {

namespace {

// Declared ahead because kExport stores it while its body uses kExport for the usage errors.
int run(CommandContext& context);

const FrameCommand kExport{
    "export", "export the instance's data into a file",
    "usage: fdtframe export TARGET\n"
    "  Has the DTM instance (the one kept in --instance FILE, which must exist and stays as it\n"
    "  is, or a new one) export its data (IDtmImportExport::Export) and writes them to TARGET,\n"
    "  which `import` reads.\n"
    "output: none; TARGET is replaced whole, once the export succeeded\n"
    "exit codes: 0 exported; 1 the DTM did not export, the frame refused a document of the DTM\n"
    "  or TARGET could not be written: TARGET is left as it was then; 2 usage\n",
    run};

int run(CommandContext& context) {
    if (context.arguments.size() != 1 || context.arguments[0].empty())
        return badArgument(kExport, context, "name one TARGET file");
    // A leading dash is taken for a mistyped option, not for a file name.
    if (context.arguments[0].starts_with("-"))
        return badArgument(kExport, context, notAFile(context.arguments[0]));
    const std::filesystem::path target = context.arguments[0];
    // Checked before the DTM is opened, as the instance file is only read by this command and must
    // not become the target.
    if (!context.instanceFile.empty() && sameFile(target, context.instanceFile))
        return badArgument(kExport, context,
                           "TARGET '" + target.string() +
                               "' is the instance file itself; the export would replace it");
    DtmInstance dtm(context.frame, context.err, "fdtframe export: ", context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    const auto stream = std::make_shared<platform::com::Stream>();
    // Stays false in three cases that end alike: the DTM lacks IDtmImportExport, Export() answers
    // false, or it raises. Only the last reports a text of its own before the common message.
    bool exported = false;
    try {
        if (const auto data = std::dynamic_pointer_cast<platform::fdt::IDtmImportExport>(dtm.dtm()))
            exported = data->Export(stream);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    if (!exported) {
        dtm.report("the DTM did not export its data");
        return dtm.finish(kExitFailed);
    }
    // Written beside TARGET, which it replaces only once the command has succeeded: a failing
    // export leaves an existing TARGET as it was.
    std::optional<StagedFile> staged;
    try {
        const auto& bytes = stream->bytes();
        staged = stageWholeFile(
            target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            Replace::Always, InstanceFile::exportMark());
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(kExitFailed);
    }
    // finish() can still turn a successful export into a failure, so its exit code is awaited
    // while the target is unchanged.
    const int exitCode = dtm.finish(kExitDone);
    if (exitCode != kExitDone) {
        dtm.report("nothing is written to " + target.string());
        return exitCode;
    }
    // The DTM is already finished here, so a failing commit returns its exit code directly instead
    // of going through finish() again.
    try {
        staged->commit();
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return kExitFailed;
    }
    return kExitDone;
}

} // namespace

const FrameCommand& exportCommand() {
    return kExport;
}

} // namespace frame
