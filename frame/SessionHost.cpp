#include "frame/SessionHost.h"

#include "frame/FdtFrame.h"
#include "frame/HartChannel.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/database/CDDComponents.h"
#include "platform/com/ComError.h"

namespace frame {

SessionHost::SessionHost(std::shared_ptr<FdtFrame> frame, std::string systemTag)
    : m_frame(std::move(frame)), m_systemTag(std::move(systemTag)) {}

void SessionHost::attach(lib::CDDComponents& set, lib::CDDCommWrapper& channel) {
    m_online = set.shared_from_this();
    channel.SetFDTModelProvider(shared_from_this());
    channel.SetFDTContainer(ParentContainer());
}

std::shared_ptr<platform::fdt::IFdtContainer> SessionHost::ParentContainer() {
    return m_frame->container(m_systemTag);
}

std::string SessionHost::SchemaPath() {
    return m_frame->settings().schemaPath;
}

std::unique_ptr<OnlineSession>
openInFrame(const std::shared_ptr<FdtFrame>& frame,
            const std::shared_ptr<platform::fdt::IFdtCommunication>& communication,
            const OnlineSession::Preparation& prepare) {
    if (const auto channel = std::dynamic_pointer_cast<HartChannel>(communication))
        frame->watchChannel(kSessionTag, *channel);
    const auto host = std::make_shared<SessionHost>(frame, kSessionTag);
    return OnlineSession::open(communication, OnlineSession::kSampleDataModel,
                               [&](lib::CDDComponents& set, lib::CDDCommWrapper& channel) {
                                   host->attach(set, channel);
                                   if (prepare)
                                       prepare(set, channel);
                               });
}

std::unique_ptr<OnlineSession>
openInFrameReporting(const std::shared_ptr<FdtFrame>& frame,
                     const std::shared_ptr<platform::fdt::IFdtCommunication>& communication,
                     std::ostream& err, std::string_view prefix) {
    try {
        return openInFrame(frame, communication);
    } catch (const platform::com::ComError& error) {
        err << prefix << error.description() << "\n";
        return nullptr;
    }
}

} // namespace frame
