#include "frame/Commands.h"
#include "frame/ConnectedInstance.h"
#include "frame/DtmInstance.h"
#include "frame/DtmPictures.h"
#include "frame/FdtFrame.h"
#include "frame/FdtXml.h"
#include "frame/FrameDocuments.h"
#include "frame/WholeFile.h"
#include "frame/WindowModule.h"

#include "platform/async/Dispatcher.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmDocumentation.h"
#include "platform/win/Files.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace frame {

namespace {

constexpr char kPrefix[] = "fdtframe document: ";
/// How long a user interface opened to draw a documentation may take for its first refresh.
constexpr std::chrono::seconds kFirstRefresh{30};
/// How long such a user interface runs by default before the DTM is asked: long enough for the
/// refresh to read the values it shows.
constexpr std::int32_t kViewSeconds = 3;

int run(CommandContext& context);

const FrameCommand kDocument{
    "document", "list the functions the DTM documents, or print one's documentation",
    "usage: fdtframe document [--online [--seconds N]] [--pictures DIR] [FUNCTION-ID | --all]\n"
    "  Without an id, lists the functions the DTM instance (the one kept in --instance FILE,\n"
    "  which must exist and stays as it is, or a new one) can document now. With an id, prints\n"
    "  the documentation document of that function (IDtmDocumentation::GetDocumentation).\n"
    "options:\n"
    "  --online        connect the DTM to the simulated device first: the functions that show\n"
    "                  the device are documented only then. A function whose documentation\n"
    "                  is a picture that only its user interface draws (the trend) is\n"
    "                  documented with that user interface open, offscreen\n"
    "  --seconds N     how long that user interface runs before the DTM is asked (0 to 3600,\n"
    "                  default 3: the refresh has read the values it shows by then)\n"
    "  --pictures DIR  copy the pictures the documentation refers to into the folder DIR as\n"
    "                  functionID.EXT (functionID-2.EXT, ...) and refer to the copies; without\n"
    "                  it the document names the DTM's own files, which end with the run. The\n"
    "                  copies are put in place just before the documentation is printed, and\n"
    "                  only when the command succeeds\n"
    "  --all           print the documentation of every function listed, in one document of\n"
    "                  fdtframe's own: <fdtframe-documents>, holding each DTM document in a\n"
    "                  <function id=\"ID\" name=\"NAME\"> element\n"
    "  With --online or --pictures, the pictures of the DTM's that a killed run left in the\n"
    "  temporary folder are removed first (a file of the DTM's name that holds the whole\n"
    "  signature of its picture and that no running DTM holds)\n"
    "output: \"ID NAME\" lines; or one documentation document; or the <fdtframe-documents>\n"
    "  document\n"
    "exit codes: 0 printed; 1 the DTM documents no such function now, or none, or gave no\n"
    "  documentation of it (its message says why: a picture it could not write), or a picture\n"
    "  could not be copied (nothing is printed then; the copies put in place before it stay);\n"
    "  2 usage, also a copy of a picture that would replace the instance file\n",
    run};

/// What the user asked for.
struct Request {
    std::optional<std::int32_t> function;
    bool all = false;
    bool online = false;
    std::optional<std::int32_t> seconds;
    std::filesystem::path pictures;
};

/// True for a name the copy of a picture gets: "function" and the function's id, "-" and a
/// number for the second picture on, and the picture's extension.
bool isPictureName(std::string_view name) {
    if (!name.starts_with("function"))
        return false;
    name.remove_prefix(8);
    const auto digits = [&name] {
        std::size_t count = 0;
        while (count < name.size() && std::isdigit(static_cast<unsigned char>(name[count])))
            ++count;
        name.remove_prefix(count);
        return count > 0;
    };
    if (!digits())
        return false;
    if (name.starts_with("-")) {
        name.remove_prefix(1);
        if (!digits())
            return false;
    }
    return name.empty() || (name.starts_with(".") && name.find('.', 1) == std::string_view::npos);
}

/// The entry of the folder `pictures` that a copy of a picture may replace and that is the
/// instance file `instance` or a link to it; empty when there is none.
std::filesystem::path instanceAmongPictures(const std::filesystem::path& pictures,
                                            const std::filesystem::path& instance) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(pictures, error), end; !error && entry != end;
         entry.increment(error))
        if (isPictureName(entry->path().filename().string()) && sameFile(entry->path(), instance))
            return entry->path();
    return {};
}

/// Whether `text` documents nothing: empty, or an FDT element without content.
bool documentsNothing(const std::string& text) {
    pugi::xml_document parsed;
    return text.empty() || !parsed.load_string(text.c_str()) ||
           !parsed.document_element().first_child();
}

/// Asks one DTM instance for its documentation, as the request wants it.
class Documenter {
public:
    /// The copies of pictures go into `copies`, to be put in place once the command succeeded.
    Documenter(CommandContext& context, const Request& request,
               std::shared_ptr<platform::fdt::IDtm> dtm, OffscreenWindows& windows,
               std::vector<StagedFile>& copies)
        : m_context(context), m_request(request), m_dtm(std::move(dtm)), m_windows(windows),
          m_copies(copies) {}

    /// The functions of the instance's list that the DTM can document now.
    std::vector<ListedFunction> printableFunctions() {
        const auto functions = m_dtm->GetFunctions(operationStateDocument("engineering"));
        m_context.frame->checkDocument("GetFunctions", functions);
        std::vector<ListedFunction> printable;
        for (auto& function : listedFunctions(functions))
            if (function.printable)
                printable.push_back(std::move(function));
        return printable;
    }

    /// The documentation of `function` with its pictures as the request wants them; empty when
    /// the DTM documents nothing for it, or a picture could not be kept.
    std::string of(std::int32_t function) {
        auto text = documentation(function);
        // Online, the DTM draws some documentation only from a user interface the frame has
        // open (a picture of the trend): open it for as long as it takes.
        if (documentsNothing(text) && m_request.online)
            text = documentationWithOpenView(function);
        if (documentsNothing(text))
            return {};
        return keepPictures(text, function) ? text : std::string();
    }

    bool failed() const { return m_failed; }
    /// The DTM sent a message while it was asked for a documentation: why it gave none, say.
    bool saidWhy() const { return m_saidWhy; }
    /// A picture's copy would have replaced the instance file.
    bool refused() const { return m_refused; }

private:
    std::string documentation(std::int32_t function) {
        auto& documentation = dynamic_cast<platform::fdt::IDtmDocumentation&>(*m_dtm);
        const auto said = m_context.frame->errorMessageCount();
        const auto text = documentation.GetDocumentation(functionCallDocument(function));
        m_saidWhy |= m_context.frame->errorMessageCount() != said;
        if (!text.empty())
            m_context.frame->checkDocument("GetDocumentation", text);
        return text;
    }

    std::string documentationWithOpenView(std::int32_t function) {
        std::string problem;
        const auto window = m_windows.newWindow(m_context.frame, m_dtm, problem);
        if (!window || !window->open(function, problem)) {
            m_context.err << kPrefix << problem << "\n";
            return {};
        }
        std::string text;
        if (window->waitForFirstRefresh(kFirstRefresh)) {
            const std::chrono::seconds running(m_request.seconds.value_or(kViewSeconds));
            platform::async::Dispatcher::current().runFor(running);
            text = documentation(function);
        } else
            m_context.err << kPrefix << "the user interface of function " << function
                          << " did not refresh within " << kFirstRefresh.count() << " seconds\n";
        if (!window->close())
            m_context.err << kPrefix << "the user interface of function " << function
                          << " refused to close\n";
        return text;
    }

    /// Copies each picture `text` refers to into the request's folder and refers to the copy;
    /// without a folder, says on err that the pictures end with the run. False, reported, when
    /// a picture cannot be copied.
    bool keepPictures(std::string& text, std::int32_t function) {
        pugi::xml_document parsed;
        if (!parsed.load_string(text.c_str()))
            return true;
        const auto references = parsed.select_nodes("//*[local-name()='GraphicReference']");
        int kept = 0;
        for (const auto& reference : references) {
            auto path = reference.node().attribute("path");
            if (!path || !*path.value())
                continue;
            const std::filesystem::path picture(path.value());
            if (m_request.pictures.empty()) {
                m_context.err << kPrefix << "the picture " << picture.string()
                              << " ends with this run; --pictures DIR keeps a copy\n";
                continue;
            }
            std::string extension = picture.extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const std::string suffix = ++kept > 1 ? "-" + std::to_string(kept) : "";
            const auto copy = std::filesystem::absolute(
                m_request.pictures / ("function" + std::to_string(function) + suffix + extension));
            if (!m_context.instanceFile.empty() && sameFile(copy, m_context.instanceFile)) {
                m_context.err << kPrefix << "--pictures: the copy " << copy.string()
                              << " would replace the instance file "
                              << m_context.instanceFile.string() << "; nothing is copied\n";
                m_failed = true;
                m_refused = true;
                return false;
            }
            // The folder is the user's choice, maybe one that others write to: the copy never
            // goes through a link planted under its name.
            try {
                m_copies.push_back(
                    stageFolderEntry(copy, readWholeFile(picture), pictureMark(extension)));
            } catch (const platform::com::ComError& error) {
                m_context.err << kPrefix << "cannot copy the picture " << picture.string() << " to "
                              << copy.string() << ": " << error.description() << "\n";
                m_failed = true;
                return false;
            }
            path.set_value(copy.string().c_str());
        }
        if (kept > 0)
            text = documentText(parsed);
        return true;
    }

    CommandContext& m_context;
    const Request& m_request;
    std::shared_ptr<platform::fdt::IDtm> m_dtm;
    /// Where views are opened offscreen (online).
    OffscreenWindows& m_windows;
    std::vector<StagedFile>& m_copies;
    bool m_failed = false;
    bool m_refused = false;
    bool m_saidWhy = false;
};

/// What the command prints for the instance `dtm`, in `text`, and the copies of pictures it
/// refers to, in `copies`; answers the exit code. Views are opened in `windows`.
int document(CommandContext& context, const Request& request,
             const std::shared_ptr<platform::fdt::IDtm>& dtm, OffscreenWindows& windows,
             std::string& text, std::vector<StagedFile>& copies) {
    Documenter documenter(context, request, dtm, windows, copies);
    if (request.function) {
        text = documenter.of(*request.function);
        if (documenter.refused())
            return kExitUsage;
        if (text.empty()) {
            // A documentation that failed (a picture that could not be written) is not said to
            // be missing: the DTM's message said why.
            if (documenter.saidWhy())
                context.err << kPrefix << "the DTM gave no documentation of function "
                            << *request.function << ": its message above says why\n";
            else if (!documenter.failed())
                context.err << kPrefix << "the DTM documents no function " << *request.function
                            << " now\n";
            return kExitFailed;
        }
        text += "\n";
        return kExitDone;
    }
    const auto functions = documenter.printableFunctions();
    if (functions.empty()) {
        context.err << kPrefix << "the DTM documents none of its functions now\n";
        return kExitFailed;
    }
    if (!request.all) {
        for (const auto& listed : functions)
            text += std::to_string(listed.id) + " " + listed.name + "\n";
        return kExitDone;
    }
    pugi::xml_document wrapper;
    auto root = wrapper.append_child("fdtframe-documents");
    for (const auto& listed : functions) {
        const auto one = documenter.of(listed.id);
        if (documenter.refused())
            return kExitUsage;
        if (documenter.failed())
            return kExitFailed;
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
    Request request;
    const auto& arguments = context.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (argument == "--online" && !request.online) {
            request.online = true;
            continue;
        }
        if (argument == "--all" && !request.all) {
            request.all = true;
            continue;
        }
        if (argument == "--seconds" && i + 1 < arguments.size() && !request.seconds) {
            const auto& text = arguments[++i];
            std::int32_t value = -1;
            const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || error != std::errc() || at != text.data() + text.size() ||
                value < 0 || value > 3600)
                return badArgument(kDocument, context, "bad number of seconds '" + text + "'");
            request.seconds = value;
            continue;
        }
        if (argument == "--pictures" && i + 1 < arguments.size() && request.pictures.empty()) {
            request.pictures = arguments[++i];
            std::error_code error;
            if (request.pictures.empty() || !std::filesystem::is_directory(request.pictures, error))
                return badArgument(kDocument, context, "no folder '" + arguments[i] + "'");
            continue;
        }
        std::int32_t id = 0;
        const auto* end = argument.data() + argument.size();
        const auto [at, error] = std::from_chars(argument.data(), end, id);
        if (request.function || argument.empty() || error != std::errc() || at != end)
            return badArgument(kDocument, context,
                               argumentProblem(arguments, i, {"--seconds", "--pictures"}));
        request.function = id;
    }
    if (request.all && request.function)
        return badArgument(kDocument, context, "--all documents every function: name no id");
    if (request.seconds && !request.online)
        return badArgument(kDocument, context,
                           "--seconds is for the user interfaces --online opens");
    if (!request.pictures.empty() && !request.all && !request.function)
        return badArgument(kDocument, context,
                           "--pictures keeps documentation: name an id or --all");
    if (!request.pictures.empty() && !context.instanceFile.empty())
        if (const auto clash = instanceAmongPictures(request.pictures, context.instanceFile);
            !clash.empty())
            return badArgument(kDocument, context,
                               "--pictures: " + clash.string() +
                                   " is the instance file, which a copy of a picture would "
                                   "replace");
    // The DTM draws the trend's picture into the temporary folder only for these runs, and
    // a run killed meanwhile left its pictures there: the next one removes them.
    if (request.online || !request.pictures.empty())
        removeDtmPicturesLeftBehind(platform::win::tempFolder());
    std::string text;
    std::vector<StagedFile> copies;
    int exitCode = kExitFailed;
    // Outlives the instance, whose user interfaces it draws; starts the window system only for a
    // documentation that needs it.
    OffscreenWindows windows;
    const auto work = [&](const std::shared_ptr<platform::fdt::IDtm>& dtm) {
        return document(context, request, dtm, windows, text, copies);
    };
    if (request.online) {
        exitCode = withConnectedInstance(context, kDocument.name, {}, work, kExitFailed);
    } else {
        DtmInstance dtm(context.frame, context.err, kPrefix, context.instanceFile,
                        DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
        if (!dtm.open())
            return dtm.finish(kExitFailed);
        try {
            exitCode = work(dtm.dtm());
        } catch (const platform::com::ComError& error) {
            dtm.report(error.description());
        }
        exitCode = dtm.finish(exitCode);
    }
    if (exitCode != kExitDone)
        return exitCode;
    // The pictures the document refers to are there when it is printed.
    for (auto& copy : copies) {
        try {
            copy.commit();
        } catch (const platform::com::ComError& error) {
            context.err << kPrefix << "cannot copy a picture to " << copy.target().string() << ": "
                        << error.description() << "\n";
            return kExitFailed;
        }
    }
    context.out << text;
    return exitCode;
}

} // namespace

const FrameCommand& documentCommand() {
    return kDocument;
}

} // namespace frame
