#include "frame/VersionCommand.h"

#include "frame/Commands.h"
#include "frame/FdtFrame.h"
#include "frame/FdtXml.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/fdt/IDtmInformation.h"

#include <pugixml.hpp>

#include <sstream>

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kVersion{
    "version",
    "print the versions and the classes the libraries create",
    "usage: fdtframe version\n"
    "  Prints what --version prints, then every class that can be created by its ProgID.\n"
    "output: \"fdtframe VERSION\", \"DTM NAME VERSION (MAKER)\", then one ProgID a line\n"
    "exit codes: 0 printed; 1 the DTM gave no information document; 2 usage\n",
    run,
    /*question=*/false,
    /*usesInstance=*/false};

/// "DTM NAME VERSION (MAKER)" of the DTM's information document.
std::string dtmVersion(const std::string& information) {
    pugi::xml_document document;
    if (!document.load_string(information.c_str()))
        throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                      "the DTM's information document is no XML");
    for (auto info : document.document_element().children()) {
        if (localName(info.name()) != "DtmInfo")
            continue;
        for (auto version : info.children())
            if (localName(version.name()) == "VersionInformation")
                return std::string("DTM ") + version.attribute("name").as_string() + " " +
                       version.attribute("version").as_string() + " (" +
                       version.attribute("vendor").as_string() + ")";
    }
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe",
                                  "the DTM's information document names no version");
}

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kVersion, context, "takes no arguments");
    std::ostringstream versions;
    if (const int code = printVersions(*context.frame, versions, context.err); code != 0)
        return code;
    context.out << versions.str();
    for (const auto& progId : platform::com::registeredProgIds())
        context.out << progId << "\n";
    return kExitDone;
}

} // namespace

const FrameCommand& versionCommand() {
    return kVersion;
}

int printVersions(FdtFrame& frame, std::ostream& out, std::ostream& err) {
    try {
        // The catalogue asks a DTM that was only created: no start, no data set.
        const auto dtm = platform::com::CreateObjectAs<platform::fdt::IDtmInformation>(
            FdtFrame::kBusinessObjectProgId);
        const auto information = dtm->GetInformation();
        frame.checkDocument("GetInformation", information);
        out << "fdtframe " << FDTFRAME_VERSION << "\n" << dtmVersion(information) << "\n";
        return kExitDone;
    } catch (const platform::com::ComError& error) {
        err << "fdtframe: " << error.description() << "\n";
        return kExitFailed;
    }
}

} // namespace frame
