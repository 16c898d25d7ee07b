#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>
#include <string>

namespace platform::sdk {

/// An SDK client's asynchronous job: the server that runs it reports its progress and outcome
/// through the status, the result flag and the error text, and the HART exchange through the
/// protocol data it carries.
class SDKJob : public virtual platform::com::IUnknown {
public:
    static constexpr std::int32_t kQueued = 2;
    /// Set by the client: it asks to cancel the job.
    static constexpr std::int32_t kCancelRequested = 3;
    static constexpr std::int32_t kCancelConfirmed = 4;
    static constexpr std::int32_t kCompleted = 5;
    /// Completed, for a job whose client waited for it.
    static constexpr std::int32_t kCompletedSynchronous = 6;
    static constexpr std::int32_t kFailed = -1;

    virtual std::int32_t Status() = 0;
    virtual void SetStatus(std::int32_t status) = 0;
    virtual bool Result() = 0;
    virtual void SetResult(bool result) = 0;
    virtual std::string ErrorText() = 0;
    virtual void SetErrorText(const std::string& text) = 0;
    /// The job's SDKProtocolData; nullptr when it has none.
    virtual platform::com::ObjectPtr ProtocolData() = 0;
    virtual void SetProtocolData(const platform::com::ObjectPtr& data) = 0;
};

} // namespace platform::sdk
