#include "platform/async/SystemClock.h"

#include <ctime>
#include <thread>

namespace platform::async {

std::chrono::milliseconds SystemClock::now() const {
    // steady_clock is CLOCK_MONOTONIC on Linux: it counts from boot, like a tick count should.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::sleep(std::chrono::milliseconds duration) {
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

void SystemClock::pause(std::chrono::milliseconds limit, const EventWait& eventWait) {
    if (limit.count() <= 0)
        return;
    if (eventWait)
        eventWait(limit);
    else
        sleep(limit);
}

double SystemClock::localNow() const {
    using namespace std::chrono;
    const std::time_t wall = system_clock::to_time_t(system_clock::now());
    // Every value read from a device is stamped with this: the calendar work is done once a
    // second, the resolution of the answer.
    thread_local std::time_t t_wall = -1;
    thread_local double t_serial = 0;
    if (wall == t_wall)
        return t_serial;
    std::tm local{};
    localtime_r(&wall, &local);
    const year_month_day date{year{local.tm_year + 1900},
                              month(static_cast<unsigned>(local.tm_mon + 1)),
                              day(static_cast<unsigned>(local.tm_mday))};
    const auto days = (sys_days{date} - sys_days{year{1899} / December / 30}).count();
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    t_wall = wall;
    t_serial = static_cast<double>(days) + seconds / 86400.0;
    return t_serial;
}

} // namespace platform::async
