#include "Lib/comm/clsFdtCommJob.h"

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"

namespace lib {

void clsFdtCommJob::Initialize(std::int32_t id, const std::string& invokeId,
                               const std::string& commFrame) {
    errorCode = 0;
    errorDesc.clear();
    ID = id;
    InvokeID = invokeId;
    CommFrame = commFrame;
    // The stamps are informative only; a job made without a dispatcher keeps zeros.
    ignoreErrors([&] {
        const auto& clock = platform::async::Dispatcher::current().clock();
        TimeStamp = clock.tickCount();
        StartTime = clock.localNow();
    });
}

} // namespace lib
