/*
 * Prints the information document of a newly created DTM. The command's table entry points to a
 * function that creates the object, asks it for the document, has the frame check the text and
 * only then writes it out. Failures yield a failure exit code instead.
 */
#include "frame/Commands.h"
#include "frame/FdtFrame.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtmInformation.h"

namespace frame {

namespace {

// Declared ahead because kInfo stores this function, while its body passes kInfo to badArgument.
int run(CommandContext& context);

const FrameCommand kInfo{
    "info",
    "print the DTM's information document",
    "usage: fdtframe info\n"
    "  Creates the DTM by its ProgID and prints its information document\n"
    "  (IDtmInformation::GetInformation): the DTM and one device type per\n"
    "  installed DD library.\n"
    "output: the information document\n"
    "exit codes: 0 printed; 1 the DTM gave none, or one the frame refuses; 2 usage\n",
    run,
    /*question=*/false,
    /*usesInstance=*/false};

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kInfo, context, "takes no arguments");
    // Creating the object and calling it share one handler, so a ComError from either ends as a
    // message and kExitFailed.
    try {
        // The catalogue asks a DTM that was only created: no start, no data set.
        const auto dtm = platform::com::CreateObjectAs<platform::fdt::IDtmInformation>(
            FdtFrame::kBusinessObjectProgId);
        const auto document = dtm->GetInformation();
        if (document.empty()) {
            context.err << "fdtframe info: the DTM gave no information document\n";
            return kExitFailed;
        }
        // A document the frame refuses is no answer to print.
        if (!context.frame->checkDocument("GetInformation", document))
            return kExitFailed;
        // Comes after both checks, so an empty or refused document is not written to `out`.
        context.out << document << "\n";
        return kExitDone;
    } catch (const platform::com::ComError& error) {
        context.err << "fdtframe info: " << error.description() << "\n";
        return kExitFailed;
    }
}

} // namespace

const FrameCommand& infoCommand() {
    return kInfo;
}

} // namespace frame
