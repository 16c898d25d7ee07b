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
    "parameters", "print the DTM's parameter document",
    "usage: fdtframe parameters\n"
    "  starts the DTM instance (or loads the one kept in FILE) and prints its parameter\n"
    "  document (IDtmParameter::GetParameters) on stdout\n",
    run};

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kParameters, context, "takes no arguments");
    DtmInstance dtm(context.frame, context.err, "fdtframe parameters: ", context.instanceFile);
    if (!dtm.open())
        return dtm.finish(1);
    std::string document;
    try {
        if (const auto parameters =
                std::dynamic_pointer_cast<platform::fdt::IDtmParameter>(dtm.dtm()))
            document = parameters->GetParameters(kParameterPath);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(1);
    }
    if (document.empty()) {
        dtm.report("the DTM gave no parameter document");
        return dtm.finish(1);
    }
    context.frame->checkDocument("GetParameters", document);
    context.out << document << "\n";
    return dtm.finish(0);
}

} // namespace

const FrameCommand& parametersCommand() {
    return kParameters;
}

} // namespace frame
