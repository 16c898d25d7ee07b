#include "frame/OfflineInstances.h"

#include "frame/Commands.h"
#include "frame/FdtFrame.h"

#include "platform/com/ComError.h"

namespace frame {

int withOfflineInstances(CommandContext& context, std::string_view command,
                         const std::vector<std::string>& systemTags,
                         const std::function<int()>& work) {
    auto& frame = *context.frame;
    int exitCode = 1;
    try {
        for (const auto& tag : systemTags)
            frame.createInstance(tag);
        exitCode = work();
    } catch (const platform::com::ComError& error) {
        context.err << "fdtframe " << command << ": " << error.description() << "\n";
        exitCode = 1;
    }
    for (const auto& tag : systemTags)
        if (frame.dtm(tag) && !frame.releaseInstance(tag) && exitCode == 0)
            exitCode = 1;
    return exitCode;
}

} // namespace frame
