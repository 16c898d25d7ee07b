#pragma once

#include "frame/OnlineSession.h"

#include "Lib/common/interfaces/BusinessObjectLink.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace frame {

class FdtFrame;

/// The business object's part that the library's command channel talks to, as the frame host
/// provides it while it runs the DTM's online component set without a whole business object:
/// the instance's system tag, its container in the frame (so that the DTM's notices reach the
/// frame and its log) and the DTM state. No jobs run, so there are none to end.
class SessionHost : public lib::IFdtModelProvider,
                    public lib::BusinessObjectLink,
                    public std::enable_shared_from_this<SessionHost> {
public:
    SessionHost(std::shared_ptr<FdtFrame> frame, std::string systemTag);

    /// Makes this host the channel's business object and the frame's container its container;
    /// `set` becomes the online set the host hands out.
    void attach(lib::CDDComponents& set, lib::CDDCommWrapper& channel);

    // IFdtModelProvider
    std::string systemTag() override { return m_systemTag; }
    std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() override;
    std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() override { return nullptr; }
    std::string SchemaPath() override;
    bool PrivateDialogsEnabled() override { return false; }
    std::string LocalVersion() override { return {}; }
    std::shared_ptr<lib::CDDComponents> OnlineComponentsObject() override {
        return m_online.lock();
    }
    std::shared_ptr<lib::CDDComponents> OfflineComponentsObject() override { return nullptr; }
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        return nullptr;
    }
    platform::com::ObjectPtr SdkManager() override { return nullptr; }

    // BusinessObjectLink
    std::int32_t DtmState() override { return m_dtmState; }
    void SetDtmState(std::int32_t state) override { m_dtmState = state; }
    void
    SetCommEventsSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>&) override {}
    void AbortOnlineJobs() override {}
    void CancelOnlineJobs() override {}

private:
    std::shared_ptr<FdtFrame> m_frame;
    std::string m_systemTag;
    std::weak_ptr<lib::CDDComponents> m_online;
    std::int32_t m_dtmState = 0;
};

/// The system tag under which the frame host runs the DTM's parts.
inline constexpr char kSessionTag[] = "fdtframe";

/// Opens the online set of the sample DD through `communication` as the instance kSessionTag of
/// `frame`: a SessionHost is its business object, so that the DTM's notices reach the frame and
/// its log; a HartChannel is watched, so that its requests are logged too. `prepare` runs on the
/// set after that and before the connect. Raises as OnlineSession::open.
std::unique_ptr<OnlineSession>
openInFrame(const std::shared_ptr<FdtFrame>& frame,
            const std::shared_ptr<platform::fdt::IFdtCommunication>& communication,
            const OnlineSession::Preparation& prepare = {});

/// openInFrame() for a command of the tool: a failure is reported on `err` as `prefix` followed
/// by its description, and answered with nullptr.
std::unique_ptr<OnlineSession>
openInFrameReporting(const std::shared_ptr<FdtFrame>& frame,
                     const std::shared_ptr<platform::fdt::IFdtCommunication>& communication,
                     std::ostream& err, std::string_view prefix);

} // namespace frame
