#include "frame/Commands.h"
#include "frame/ConnectedInstance.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "frame/TrendPrintView.h"

#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmDocumentation.h"

#include <pugixml.hpp>

#include <charconv>
#include <optional>

namespace frame {

namespace {

constexpr char kPrefix[] = "fdtframe document: ";

int run(CommandContext& context);

const FrameCommand kDocument{
    "document", "print the documentation of the DTM's functions",
    "usage: fdtframe document [--online] [FUNCTION-ID]\n"
    "  starts a DTM instance (or loads the one kept in FILE, only read without --online) and\n"
    "  prints the documentation document of the function\n"
    "  (IDtmDocumentation::GetDocumentation), or without an id the document of every function\n"
    "  of the DTM's function list that has one, each on its own. The trend (256) is documented\n"
    "  as a blank picture of the requested size: a stand-in for the trend view, whose\n"
    "  temporary file ends with the run\n"
    "  --online  connect the DTM to the simulated device first: the functions that show the\n"
    "            device are documented only then\n",
    run};

/// The ids of the functions of a function list document, in list order; separators left out.
std::vector<std::int32_t> listedFunctions(const std::string& document) {
    std::vector<std::int32_t> ids;
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str()))
        return ids;
    for (const auto& entry : doc.child("FDT").child("DtmFunctions").children()) {
        const auto id = entry.attribute("functionId").as_int();
        if (id != 0)
            ids.push_back(id);
    }
    return ids;
}

int document(CommandContext& context, platform::fdt::IDtm& dtm,
             std::optional<std::int32_t> function) {
    // The frame shows the trend view while it documents the trend, as a frame shows a function's
    // user interface: the view prints the picture.
    const auto view = std::make_shared<TrendPrintView>(context.err);
    const auto provider = dynamic_cast<lib::IFdtModelProvider*>(&dtm);
    const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(
        provider ? provider->OnlineComponentsObject()->DDGUI() : nullptr);
    if (bridge)
        bridge->RegisterCtrl(view);
    auto& documentation = dynamic_cast<platform::fdt::IDtmDocumentation&>(dtm);
    std::vector<std::int32_t> ids;
    if (function) {
        ids.push_back(*function);
    } else {
        const auto functions = dtm.GetFunctions(operationStateDocument("engineering"));
        context.frame->checkDocument("GetFunctions", functions);
        ids = listedFunctions(functions);
    }
    int printed = 0;
    for (const auto id : ids) {
        const auto text = documentation.GetDocumentation(functionCallDocument(id));
        if (text.empty())
            continue;
        context.frame->checkDocument("GetDocumentation", text);
        context.out << text << "\n";
        ++printed;
    }
    if (bridge)
        bridge->UnregisterCtrl(view);
    if (printed == 0) {
        context.err << kPrefix << "the DTM documents "
                    << (function ? "no function " + std::to_string(*function)
                                 : std::string("none of its functions"))
                    << (function ? " now" : "") << "\n";
        return 1;
    }
    return 0;
}

int run(CommandContext& context) {
    bool online = false;
    std::optional<std::int32_t> function;
    for (const auto& argument : context.arguments) {
        if (argument == "--online" && !online) {
            online = true;
            continue;
        }
        std::int32_t id = 0;
        const auto* end = argument.data() + argument.size();
        const auto [at, error] = std::from_chars(argument.data(), end, id);
        if (function || argument.empty() || error != std::errc() || at != end)
            return badArgument(kDocument, context, "unexpected argument '" + argument + "'");
        function = id;
    }
    if (online)
        return withConnectedInstance(context, kDocument.name, {}, [&](platform::fdt::IDtm& dtm) {
            return document(context, dtm, function);
        });
    DtmInstance dtm(context.frame, context.err, kPrefix, context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open())
        return dtm.finish(1);
    int exitCode = 1;
    try {
        exitCode = document(context, *dtm.dtm(), function);
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
    }
    return dtm.finish(exitCode);
}

} // namespace

const FrameCommand& documentCommand() {
    return kDocument;
}

} // namespace frame
