#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/ParameterDocument.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmParameter.h"

namespace frame {

namespace {

constexpr char kParameterPath[] = "FDT";
constexpr char kPrefix[] = "fdtframe set-parameters: ";

int run(CommandContext& context);

const FrameCommand kSetParameters{
    "set-parameters", "write a parameter document into a stored instance",
    "usage: fdtframe --instance FILE set-parameters DOCUMENT\n"
    "  Hands the parameter document in the file DOCUMENT (as `parameters` prints it, of this or\n"
    "  another instance) to the DTM instance kept in FILE (IDtmParameter::SetParameters) and\n"
    "  saves the instance when the DTM takes it. FILE is created when it does not exist.\n"
    "output: none\n"
    "exit codes: 0 taken and saved; 1 DOCUMENT cannot be read, the DTM refused it (its reason\n"
    "  is on stderr) or the instance could not be saved; 2 usage, also stdout or stderr going\n"
    "  into DOCUMENT (nothing is run)\n",
    run};

int run(CommandContext& context) {
    if (context.instanceFile.empty())
        return badArgument(kSetParameters, context,
                           "writing parameters needs the instance's --instance FILE");
    if (context.arguments.size() != 1)
        return badArgument(kSetParameters, context, "name one DOCUMENT file");
    if (context.arguments[0].starts_with("-"))
        return badArgument(kSetParameters, context, notAFile(context.arguments[0]));
    // The document would hold what the run says about it by the time it is read.
    if (refuseOutputInto(context.frame->settings().standardOutputs, context.err, kPrefix,
                         context.arguments[0], -1, "the parameter document"))
        return kExitUsage;
    DtmInstance dtm(context.frame, context.err, kPrefix, context.instanceFile);
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    // Read once the instance is open, as import reads its data, so that the command says what
    // it did to the instance file also when the document cannot be read.
    std::string document;
    try {
        document = readParameterDocument(context.arguments[0]);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(kExitFailed);
    }
    bool taken = false;
    try {
        if (const auto parameters =
                std::dynamic_pointer_cast<platform::fdt::IDtmParameter>(dtm.dtm()))
            taken = parameters->SetParameters(kParameterPath, document);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    if (!taken) {
        dtm.report("the DTM did not take the parameter document " + context.arguments[0]);
        return dtm.finish(kExitFailed);
    }
    dtm.markChanged();
    return dtm.finish(kExitDone);
}

} // namespace

const FrameCommand& setParametersCommand() {
    return kSetParameters;
}

} // namespace frame
