#include "frame/Commands.h"
#include "frame/ConnectedInstance.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/FdtXml.h"
#include "frame/FrameDocuments.h"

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
    "document", "list the functions the DTM documents, or print one's documentation",
    "usage: fdtframe document [--online] [FUNCTION-ID | --all]\n"
    "  Without an id, lists the functions the DTM instance (the one kept in --instance FILE,\n"
    "  which must exist and stays as it is, or a new one) can document now. With an id, prints\n"
    "  the documentation document of that function (IDtmDocumentation::GetDocumentation).\n"
    "options:\n"
    "  --online  connect the DTM to the simulated device first: the functions that show the\n"
    "            device are documented only then\n"
    "  --all     print the documentation of every function listed, in one document of\n"
    "            fdtframe's own: <fdtframe-documents>, holding each DTM document in a\n"
    "            <function id=\"ID\" name=\"NAME\"> element\n"
    "output: \"ID NAME\" lines; or one documentation document; or the <fdtframe-documents>\n"
    "  document\n"
    "exit codes: 0 printed; 1 the DTM documents no such function now, or none; 2 usage\n",
    run};

/// The functions of the instance's list that the DTM can document now.
std::vector<ListedFunction> printableFunctions(CommandContext& context, platform::fdt::IDtm& dtm) {
    const auto functions = dtm.GetFunctions(operationStateDocument("engineering"));
    context.frame->checkDocument("GetFunctions", functions);
    std::vector<ListedFunction> printable;
    for (auto& function : listedFunctions(functions))
        if (function.printable)
            printable.push_back(std::move(function));
    return printable;
}

/// The documentation of `function`; empty when the DTM gives none.
std::string documentation(CommandContext& context, platform::fdt::IDtm& dtm,
                          std::int32_t function) {
    auto& documentation = dynamic_cast<platform::fdt::IDtmDocumentation&>(dtm);
    const auto text = documentation.GetDocumentation(functionCallDocument(function));
    if (!text.empty())
        context.frame->checkDocument("GetDocumentation", text);
    return text;
}

/// What the command prints for the instance `dtm`, in `text`; answers the exit code.
int document(CommandContext& context, platform::fdt::IDtm& dtm,
             std::optional<std::int32_t> function, bool all, std::string& text) {
    if (function) {
        text = documentation(context, dtm, *function);
        // An empty FDT element documents nothing either (a function whose documentation is a
        // picture only the DTM's own view draws).
        pugi::xml_document parsed;
        if (text.empty() || !parsed.load_string(text.c_str()) ||
            !parsed.document_element().first_child()) {
            context.err << kPrefix << "the DTM documents no function " << *function << " now\n";
            return kExitFailed;
        }
        text += "\n";
        return kExitDone;
    }
    const auto functions = printableFunctions(context, dtm);
    if (functions.empty()) {
        context.err << kPrefix << "the DTM documents none of its functions now\n";
        return kExitFailed;
    }
    if (!all) {
        for (const auto& listed : functions)
            text += std::to_string(listed.id) + " " + listed.name + "\n";
        return kExitDone;
    }
    pugi::xml_document wrapper;
    auto root = wrapper.append_child("fdtframe-documents");
    for (const auto& listed : functions) {
        const auto one = documentation(context, dtm, listed.id);
        pugi::xml_document parsed;
        if (one.empty() || !parsed.load_string(one.c_str()))
            continue;
        auto element = root.append_child("function");
        element.append_attribute("id") = listed.id;
        element.append_attribute("name") = listed.name.c_str();
        element.append_copy(parsed.document_element());
    }
    text = documentText(wrapper) + "\n";
    return kExitDone;
}

int run(CommandContext& context) {
    bool online = false;
    bool all = false;
    std::optional<std::int32_t> function;
    for (const auto& argument : context.arguments) {
        if (argument == "--online" && !online) {
            online = true;
            continue;
        }
        if (argument == "--all" && !all) {
            all = true;
            continue;
        }
        std::int32_t id = 0;
        const auto* end = argument.data() + argument.size();
        const auto [at, error] = std::from_chars(argument.data(), end, id);
        if (function || argument.empty() || error != std::errc() || at != end)
            return badArgument(kDocument, context, "unexpected argument '" + argument + "'");
        function = id;
    }
    if (all && function)
        return badArgument(kDocument, context, "--all documents every function: name no id");
    std::string text;
    int exitCode = kExitFailed;
    const auto work = [&](platform::fdt::IDtm& dtm) {
        return document(context, dtm, function, all, text);
    };
    if (online) {
        exitCode = withConnectedInstance(context, kDocument.name, {}, work, kExitFailed);
    } else {
        DtmInstance dtm(context.frame, context.err, kPrefix, context.instanceFile,
                        DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
        if (!dtm.open())
            return dtm.finish(kExitFailed);
        try {
            exitCode = work(*dtm.dtm());
        } catch (const platform::com::ComError& error) {
            dtm.report(error.description());
        }
        exitCode = dtm.finish(exitCode);
    }
    if (exitCode == kExitDone)
        context.out << text;
    return exitCode;
}

} // namespace

const FrameCommand& documentCommand() {
    return kDocument;
}

} // namespace frame
