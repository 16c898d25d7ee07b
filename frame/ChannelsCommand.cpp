#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IFdtChannel.h"
#include "platform/fdt/IFdtChannelCollection.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kChannels{
    "channels", "print the DTM's process channels",
    "usage: fdtframe channels\n"
    "  starts the DTM instance and prints each of its process channels\n"
    "  (IDtmChannel::GetChannels): its path on one line, then its channel\n"
    "  document\n",
    run};

int run(CommandContext& context) {
    if (!context.arguments.empty())
        return badArgument(kChannels, context, "takes no arguments");
    DtmInstance dtm(context.frame, context.err, "fdtframe channels: ", context.instanceFile);
    if (!dtm.open())
        return dtm.finish(1);
    int code = 0;
    try {
        const auto channels = std::dynamic_pointer_cast<platform::fdt::IDtmChannel>(dtm.dtm());
        const auto collection = channels ? channels->GetChannels() : nullptr;
        if (!collection || collection->Count() == 0) {
            dtm.report("the DTM gave no channels");
            code = 1;
        } else {
            for (std::int32_t i = 1; i <= collection->Count(); ++i) {
                const auto channel = collection->Item(i);
                const auto document = channel->GetChannelParameters("", "");
                context.frame->checkDocument("GetChannelParameters", document);
                context.out << channel->GetChannelPath() << "\n" << document << "\n";
            }
        }
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        code = 1;
    }
    return dtm.finish(code);
}

} // namespace

const FrameCommand& channelsCommand() {
    return kChannels;
}

} // namespace frame
