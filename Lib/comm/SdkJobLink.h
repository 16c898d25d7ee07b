#pragma once

#include "platform/com/IUnknown.h"

#include <cstdint>

namespace lib {

/// The SDK client's job that travels as a scheduler job's UserData.
class SdkJobLink : public virtual platform::com::IUnknown {
public:
    static constexpr std::int32_t kCancelRequested = 3;
    static constexpr std::int32_t kFailed = -1;

    virtual std::int32_t Status() = 0;
    virtual void SetStatus(std::int32_t status) = 0;
    virtual void SetResult(bool result) = 0;
};

} // namespace lib
