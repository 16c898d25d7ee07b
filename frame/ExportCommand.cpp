#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/WholeFile.h"

#include "platform/com/ComError.h"
#include "platform/com/Stream.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmImportExport.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kExport{
    "export", "export the DTM instance's data into a file",
    "usage: fdtframe export TARGET\n"
    "  has the DTM instance (the one kept in FILE, or a new one) export its data\n"
    "  (IDtmImportExport::Export) and writes them to TARGET, which `import` reads\n",
    run};

int run(CommandContext& context) {
    if (context.arguments.size() != 1 || context.arguments[0].empty())
        return badArgument(kExport, context, "name one TARGET file");
    const std::filesystem::path target = context.arguments[0];
    if (!context.instanceFile.empty() && sameFile(target, context.instanceFile))
        return badArgument(kExport, context,
                           "TARGET '" + target.string() +
                               "' is the instance file itself; the export would replace it");
    DtmInstance dtm(context.frame, context.err, "fdtframe export: ", context.instanceFile);
    if (!dtm.open())
        return dtm.finish(1);
    const auto stream = std::make_shared<platform::com::Stream>();
    bool exported = false;
    try {
        if (const auto data = std::dynamic_pointer_cast<platform::fdt::IDtmImportExport>(dtm.dtm()))
            exported = data->Export(stream);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    if (!exported) {
        dtm.report("the DTM did not export its data");
        return dtm.finish(1);
    }
    try {
        const auto& bytes = stream->bytes();
        replaceWholeFile(
            target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        return dtm.finish(1);
    }
    return dtm.finish(0);
}

} // namespace

const FrameCommand& exportCommand() {
    return kExport;
}

} // namespace frame
