#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/WholeFile.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmParameter.h"

namespace frame {

namespace {

constexpr char kParameterPath[] = "FDT";

int run(CommandContext& context);

const FrameCommand kSetParameters{
    "set-parameters", "write a parameter document into a stored instance",
    "usage: fdtframe set-parameters DOCUMENT      (after fdtframe --instance FILE)\n"
    "  hands the parameter document in the file DOCUMENT (as `parameters` prints it, of\n"
    "  this or another instance) to the DTM instance kept in FILE\n"
    "  (IDtmParameter::SetParameters) and saves the instance when the DTM takes it\n",
    run};

int run(CommandContext& context) {
    if (context.instanceFile.empty())
        return badArgument(kSetParameters, context,
                           "writing parameters needs the instance's --instance FILE");
    if (context.arguments.size() != 1)
        return badArgument(kSetParameters, context, "name one DOCUMENT file");
    std::string document;
    try {
        document = readWholeFile(context.arguments[0]);
    } catch (const platform::com::ComError& error) {
        context.err << "fdtframe set-parameters: " << error.description() << "\n";
        return 1;
    }
    DtmInstance dtm(context.frame, context.err, "fdtframe set-parameters: ", context.instanceFile);
    if (!dtm.open())
        return dtm.finish(1);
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
        return dtm.finish(1);
    }
    dtm.markChanged();
    return dtm.finish(0);
}

} // namespace

const FrameCommand& setParametersCommand() {
    return kSetParameters;
}

} // namespace frame
