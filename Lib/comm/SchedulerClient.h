#pragma once

#include "platform/fdt/IFdtCommunicationEvents.h"

#include <memory>
#include <string>

namespace platform::hart {
class IDDComponents;
}

namespace lib {

/// The requester of the transaction scheduler: the command channel of the online component set.
/// It hears the frame's answers through IFdtCommunicationEvents and tells the scheduler what the
/// scheduler needs of it. The scheduler holds it weakly: the channel owns the scheduler.
class SchedulerClient : public virtual platform::fdt::IFdtCommunicationEvents {
public:
    /// True when a command in progress has `invokeId` and its caller waits for it.
    virtual bool IsSynchronousCommand(const std::string& invokeId) = 0;
    /// Makes the business object pass the frame's communication events to `sink`.
    virtual void
    SetFrameEventSink(const std::shared_ptr<platform::fdt::IFdtCommunicationEvents>& sink) = 0;
    /// The business object as the receiver of the frame's communication events; nullptr without
    /// a business object.
    virtual std::shared_ptr<platform::fdt::IFdtCommunicationEvents> GetFrameEventSink() = 0;
    /// The online component set, whose GUI bridge takes the scheduler's traces and whose worker
    /// database its statistics; nullptr when there is none.
    virtual std::shared_ptr<platform::hart::IDDComponents> OnlineComponents() = 0;
};

} // namespace lib
