#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmParameter.h"

namespace frame {

namespace {

/// The parameter path the frame asks for: the whole data set.
constexpr char kParameterPath[] = "FDT";

int run(CommandContext& context);

const FrameCommand kParameters{
    "parameters", "print the instance's parameter document",
    "usage: fdtframe parameters\n"
    "  Starts the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) and prints its parameter document (IDtmParameter::GetParameters),\n"
    "  which set-parameters takes.\n"
    "output: the parameter document\n"
    "exit codes: 0 printed; 1 the DTM gave none, or the instance could not be read; 2 usage\n",
    run};

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kParameters, context, "takes no arguments");
    DtmInstance dtm(context.frame, context.err, "fdtframe parameters: ", context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    std::string document;
    try {
        if (const auto parameters =
                std::dynamic_pointer_cast<platform::fdt::IDtmParameter>(dtm.dtm()))
            document = parameters->GetParameters(kParameterPath);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(kExitFailed);
    }
    if (document.empty()) {
        dtm.report("the DTM gave no parameter document");
        return dtm.finish(kExitFailed);
    }
    context.frame->checkDocument("GetParameters", document);
    const int exitCode = dtm.finish(kExitDone);
    if (exitCode == kExitDone)
        context.out << document << "\n";
    return exitCode;
}

} // namespace

const FrameCommand& parametersCommand() {
    return kParameters;
}

} // namespace frame
