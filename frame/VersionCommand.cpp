#include "frame/VersionCommand.h"

#include "frame/Commands.h"

#include "Lib/common/LibraryInfo.h"
#include "platform/com/ClassRegistry.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kVersion{"version", "print the library's version and the classes it creates",
                            "usage: fdtframe version\n"
                            "  prints the DTM library's name and version, then every class that\n"
                            "  can be created by its ProgID, one a line\n",
                            run, /*usesInstance=*/false};

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kVersion, context, "takes no arguments");
    context.out << "fdtframe " << lib::LibraryInfo::name() << " " << lib::LibraryInfo::version()
                << "\n";
    for (const auto& progId : platform::com::registeredProgIds())
        context.out << progId << "\n";
    return 0;
}

} // namespace

const FrameCommand& versionCommand() {
    return kVersion;
}

} // namespace frame
