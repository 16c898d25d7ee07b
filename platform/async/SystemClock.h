#pragma once

#include "platform/async/Clock.h"

namespace platform::async {

/// Real time for the frame host: the monotonic clock of the system for intervals and the tick
/// count, the wall clock only for the local date and time. The only place that reads the
/// system's clocks or really sleeps.
class SystemClock final : public Clock {
public:
    std::chrono::milliseconds now() const override;
    void sleep(std::chrono::milliseconds duration) override;
    void pause(std::chrono::milliseconds limit, const EventWait& eventWait) override;
    double localNow() const override;
};

} // namespace platform::async
