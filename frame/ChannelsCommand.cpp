#include "frame/Commands.h"
#include "frame/DtmInstance.h"
#include "frame/FdtFrame.h"
#include "frame/NearestNames.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"
#include "platform/fdt/IDtmChannel.h"
#include "platform/fdt/IFdtChannel.h"
#include "platform/fdt/IFdtChannelCollection.h"

namespace frame {

namespace {

int run(CommandContext& context);

const FrameCommand kChannels{
    "channels", "list the DTM's process channels, or print one's document",
    "usage: fdtframe channels [PATH]\n"
    "  Starts the DTM instance (the one kept in --instance FILE, which must exist and stays as\n"
    "  it is, or a new one) and lists the paths of its process channels\n"
    "  (IDtmChannel::GetChannels), or prints the channel document of the channel PATH\n"
    "  (IFdtChannel::GetChannelParameters).\n"
    "output: one channel path a line; or one channel document\n"
    "exit codes: 0 printed; 1 the DTM gave no channels; 2 usage, or a PATH the DTM has no\n"
    "  channel for (with the nearest paths it has)\n",
    run};

int run(CommandContext& context) {
    if (context.arguments.size() > 1 ||
        (context.arguments.size() == 1 && context.arguments[0].starts_with("-")))
        return badArgument(kChannels, context,
                           "unexpected argument '" + context.arguments.back() + "'");
    DtmInstance dtm(context.frame, context.err, "fdtframe channels: ", context.instanceFile,
                    DtmInstance::kSystemTag, DtmInstance::FileUse::ReadOnly);
    if (!dtm.open())
        return dtm.finish(kExitFailed);
    int code = kExitDone;
    std::string text;
    try {
        const auto channels = std::dynamic_pointer_cast<platform::fdt::IDtmChannel>(dtm.dtm());
        const auto collection = channels ? channels->GetChannels() : nullptr;
        if (!collection || collection->Count() == 0) {
            dtm.report("the DTM gave no channels");
            code = kExitFailed;
        } else {
            std::vector<std::string> paths;
            for (std::int32_t i = 1; i <= collection->Count(); ++i) {
                const auto channel = collection->Item(i);
                paths.push_back(channel->GetChannelPath());
                if (context.arguments.empty()) {
                    text += paths.back() + "\n";
                } else if (paths.back() == context.arguments[0]) {
                    const auto document = channel->GetChannelParameters("", "");
                    context.frame->checkDocument("GetChannelParameters", document);
                    text = document + "\n";
                }
            }
            if (text.empty()) {
                dtm.report("the DTM has no channel '" + context.arguments[0] + "'" +
                           didYouMean(context.arguments[0], paths));
                code = kExitUsage;
            }
        }
    } catch (const platform::com::ComError& error) {
        dtm.report(error.description());
        code = kExitFailed;
    }
    code = dtm.finish(code);
    if (code == kExitDone)
        context.out << text;
    return code;
}

} // namespace

const FrameCommand& channelsCommand() {
    return kChannels;
}

} // namespace frame
