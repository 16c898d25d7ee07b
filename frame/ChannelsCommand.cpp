#include "frame/Commands.h"
#include "frame/FdtFrame.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IFdtChannel.h"
#include "platform/fdt/IFdtChannelCollection.h"

namespace frame {

namespace {

constexpr char kTag[] = "DTM-1";

int run(CommandContext& context);

const FrameCommand kChannels{
    "channels", "print the DTM's process channels",
    "usage: fdtframe channels\n"
    "  starts a new DTM instance and prints each of its process channels\n"
    "  (IDtmChannel::GetChannels): its path on one line, then its channel\n"
    "  document\n",
    run};

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kChannels, context, "takes no arguments");
    auto& frame = *context.frame;
    int code = 0;
    try {
        const auto dtm = frame.createInstance(kTag);
        const auto channels = std::dynamic_pointer_cast<platform::fdt::IDtmChannel>(dtm);
        const auto collection = channels ? channels->GetChannels() : nullptr;
        if (!collection || collection->Count() == 0) {
            context.err << "fdtframe channels: the DTM gave no channels\n";
            code = 1;
        } else {
            for (std::int32_t i = 1; i <= collection->Count(); ++i) {
                const auto channel = collection->Item(i);
                context.out << channel->GetChannelPath() << "\n"
                            << channel->GetChannelParameters("", "") << "\n";
            }
        }
    } catch (const platform::com::ComError& error) {
        context.err << "fdtframe channels: " << error.description() << "\n";
        code = 1;
    }
    frame.releaseInstance(kTag);
    return code;
}

} // namespace

const FrameCommand& channelsCommand() {
    return kChannels;
}

} // namespace frame
