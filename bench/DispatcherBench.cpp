#include "platform/async/Asynchronizer.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using platform::async::Asynchronizer;
using platform::async::Dispatcher;
using platform::async::ScopedDispatcher;
using platform::async::VirtualClock;
using platform::com::Variant;

namespace {

/// A thread's loop with `timers` running 300 ms timers whose phases are spread over the
/// interval, as many DTM instances with their job engines and GUI bridges would have.
struct Loop {
    explicit Loop(int timers) {
        for (int i = 0; i < timers; ++i) {
            auto& timer = asyncs.emplace_back(std::make_unique<Asynchronizer>());
            timer->setHandlers([this] { ++events; }, nullptr);
            timer->Start(300);
            clock.advance(1ms);
        }
        signaller.setHandlers(nullptr, [this](const Variant&) { ++events; });
    }

    VirtualClock clock;
    Dispatcher dispatcher{clock};
    ScopedDispatcher installation{dispatcher};
    std::vector<std::unique_ptr<Asynchronizer>> asyncs;
    Asynchronizer signaller;
    long events = 0;
};

/// One step of a synchronous wait (signal, step, 10 ms sleep): about timers/30 timer events
/// and one signal per step.
void DispatchStepWithTimersAndASignal(benchmark::State& state) {
    Loop loop(static_cast<int>(state.range(0)));
    const Variant value(1);
    for (auto _ : state) {
        loop.signaller.Signal(value);
        loop.dispatcher.DispatchStep();
        loop.clock.sleep(10ms);
    }
    benchmark::DoNotOptimize(loop.events);
    state.counters["events/step"] = benchmark::Counter(static_cast<double>(loop.events) /
                                                       static_cast<double>(state.iterations()));
}
BENCHMARK(DispatchStepWithTimersAndASignal)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);

/// A step in which no timer is due: the cost of idle timers must not grow with their number.
void DispatchStepWithIdleTimers(benchmark::State& state) {
    Loop loop(static_cast<int>(state.range(0)));
    for (auto _ : state)
        loop.dispatcher.DispatchStep();
    benchmark::DoNotOptimize(loop.events);
}
BENCHMARK(DispatchStepWithIdleTimers)->Arg(0)->Arg(100)->Arg(1000);

} // namespace
