#include "frame/MonitorCommand.h"

#include "frame/Commands.h"
#include "frame/Console.h"
#include "frame/FdtFrame.h"
#include "frame/HartChannel.h"
#include "platform/async/Clock.h"
#include "platform/async/VirtualClock.h"

#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <sstream>
#include <utility>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class MonitorCommandTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::SampleDDRegistry registry;
};

/// What a monitor runs with: a frame of its own against the device of `line`, its output and
/// messages kept to look at.
struct MonitorRun {
    MonitorRun(platform::async::Clock& clock, testsupport::SimulatedFrameChannel& line)
        : context{{}, out, err, clock, frameSide, {}, line.sharedLoop(), &console} {
        frameSide->settings().console = &console;
        frameSide->settings().schemaPath = frame::installedSchemaFolder();
    }

    std::ostringstream out;
    std::ostringstream err;
    frame::Console console{err, frame::Console::Mode::Quiet};
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    frame::CommandContext context;
};

TEST_F(MonitorCommandTest, PrintsEachValueAsItChangesOrSaysWhyNot) {
    const struct {
        const char* name;
        std::vector<std::string> labels;
        std::function<void(devices::sim::SimHartDevice&)> script;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {"values, labels in any case",
         {"pressure", "Loop Current"},
         {},
         0,
         "Pressure = 42.500 kPa\nLoop current = ",
         ""},
        {"unknown label",
         {"pressure", "pressur"},
         {},
         2,
         "",
         "no value labelled 'pressur' (did you mean Pressure"},
        // A parameter's name where a label belongs: nothing is near, every label is named.
        {"a parameter's name",
         {"pv_damping"},
         {},
         2,
         "",
         "no value labelled 'pv_damping' (it shows Pressure, Sensor temperature, Electronics "
         "temperature, Percent of range, Loop current)"},
        {"no device",
         {"pressure"},
         [](auto& d) { d.setPollingAddress(9); },
         1,
         "",
         "polling address 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimulatedFrameChannel line(clock);
        line.device().setPressure(42.5);
        if (c.script)
            c.script(line.device());
        MonitorRun run(clock, line);
        const auto& out = run.out;
        const auto& err = run.err;
        EXPECT_EQ(frame::monitorValues(run.context, c.labels, 30s), c.exitCode) << err.str();
        if (c.exitCode == 0) {
            EXPECT_THAT(out.str(), ::testing::StartsWith(c.out));
        } else {
            EXPECT_EQ(out.str(), "");
        }
        if (!c.err.empty()) {
            EXPECT_THAT(err.str(), HasSubstr(c.err));
        }
    }
}

TEST_F(MonitorCommandTest, RunsForItsTimeOrUntilStopped) {
    testsupport::SimulatedFrameChannel line(clock);
    line.device().setPressure(250.0); // held still: the process does not move
    MonitorRun run(clock, line);
    auto& out = run.out;
    const auto start = clock.now();
    const auto lines = [&] { return std::ranges::count(out.str(), '\n'); };
    EXPECT_EQ(frame::monitorValues(run.context, {"pressure", "loop current"}, 10min,
                                   [&] { return lines() == 2; }),
              0);
    EXPECT_LT(clock.now() - start, 10s);

    // A value that does not change is printed once.
    out.str("");
    EXPECT_EQ(frame::monitorValues(run.context, {"pressure"}, 2min), 0);
    EXPECT_EQ(lines(), 1);
}

TEST_F(MonitorCommandTest, ADeviceThatDoesNotAnswerHoldsTheRunNoLongerThanItsTime) {
    // The run's seconds count from its start, the connect included; what is under way then may
    // take as long as the frame waits for a device that does not answer.
    const auto bound = 5s + frame::HartChannel::Options{}.noAnswerTimeout;
    const struct {
        const char* name;
        /// The device falls silent once it has shown its values, rather than never answering.
        bool afterConnect;
        int exitCode;
    } cases[] = {{"no device", false, 1}, {"a device that stops answering", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimulatedFrameChannel line(clock);
        if (!c.afterConnect)
            line.device().setPollingAddress(9);
        MonitorRun run(clock, line);
        const auto& out = run.out;
        const auto& err = run.err;
        const auto silence = [&] {
            if (c.afterConnect && !out.str().empty())
                line.device().silent();
            return false;
        };
        const auto start = clock.now();
        EXPECT_EQ(frame::monitorValues(run.context, {}, 5s, silence), c.exitCode) << err.str();
        EXPECT_LE(clock.now() - start, bound);
    }
}

TEST_F(MonitorCommandTest, ASlowConnectCountsInTheRunsTime) {
    // The device answers its identity slowly: the connect takes most of the run's two seconds,
    // but succeeds, and the values it shows come in what is left of them.
    testsupport::SimulatedFrameChannel line(clock);
    line.device().delay(700ms, {0});
    MonitorRun run(clock, line);
    const auto start = clock.now();
    EXPECT_EQ(frame::monitorValues(run.context, {"pressure"}, 2s), 0) << run.err.str();
    EXPECT_THAT(run.out.str(), ::testing::StartsWith("Pressure = "));
    EXPECT_LE(clock.now() - start, 2s + frame::HartChannel::Options{}.noAnswerTimeout);
}

TEST_F(MonitorCommandTest, ItsLabelsAreCheckedHoweverLongTheConnectTakes) {
    // The DTM shows its values only once it is online: labels to check hold the run while a
    // device answers the connect, and a time used up by the connect ends it only after they
    // were checked.
    const struct {
        const char* name;
        std::chrono::milliseconds replyDelay;
        std::vector<std::string> labels;
        int exitCode;
        const char* says;
    } cases[] = {
        {"unknown label, slow device", 400ms, {"NOSUCH"}, 2, "no value labelled 'NOSUCH'"},
        {"unknown label", 0ms, {"NOSUCH"}, 2, "no value labelled 'NOSUCH'"},
        {"known label, slow device", 400ms, {"pressure"}, 0, ""},
        // Nothing to check them against: the time holds.
        {"no device", -1ms, {"NOSUCH"}, 1, "did not connect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimulatedFrameChannel line(clock);
        if (c.replyDelay < 0ms)
            line.device().setPollingAddress(9);
        else
            line.device().delay(c.replyDelay);
        MonitorRun run(clock, line);
        const auto start = clock.now();
        EXPECT_EQ(frame::monitorValues(run.context, c.labels, 1s), c.exitCode) << run.err.str();
        EXPECT_THAT(run.err.str(), HasSubstr(c.says));
        if (c.replyDelay > 0ms) {
            EXPECT_GT(clock.now() - start, 1s) << "the connect was not slower than the run's time";
        }
        if (c.replyDelay < 0ms) {
            EXPECT_LE(clock.now() - start, 1s + frame::HartChannel::Options{}.noAnswerTimeout);
        }
        if (c.exitCode == 0) {
            EXPECT_THAT(run.out.str(), ::testing::StartsWith("Pressure = "));
        }
    }
}

/// The time of a VirtualClock, on which the user presses Ctrl-C (raises SIGINT) once, in the
/// first pause that reaches `at`.
class InterruptingClock final : public platform::async::Clock {
public:
    InterruptingClock(platform::async::VirtualClock& time, std::chrono::milliseconds at)
        : m_time(time), m_at(at) {}

    std::chrono::milliseconds now() const override { return m_time.now(); }
    void sleep(std::chrono::milliseconds duration) override {
        m_time.sleep(duration);
        if (m_time.now() >= m_at && !std::exchange(m_raised, true))
            std::raise(SIGINT);
    }
    bool isVirtual() const override { return true; }
    std::uint32_t tickCount() const override { return m_time.tickCount(); }
    double localNow() const override { return m_time.localNow(); }

    bool raised() const noexcept { return m_raised; }

private:
    platform::async::VirtualClock& m_time;
    std::chrono::milliseconds m_at;
    bool m_raised = false;
};

/// A Ctrl-C a second into the run ends it; one the process ignores (a script's background job,
/// `nohup`) leaves it its three seconds.
TEST_F(MonitorCommandTest, AnIgnoredInterruptLeavesTheRunItsTime) {
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "ignored" : "at its default action");
        testsupport::SimulatedFrameChannel line(clock);
        line.device().setPressure(250.0);
        const auto start = clock.now();
        InterruptingClock interrupting(clock, start + 1s);
        const auto previous = std::signal(SIGINT, ignored ? SIG_IGN : SIG_DFL);
        std::ostringstream out;
        std::ostringstream err;
        const int exitCode = frame::runFdtFrame({"-q", "monitor", "pressure", "--seconds", "3"},
                                                interrupting, out, err, line.sharedLoop());
        const auto after = std::signal(SIGINT, previous);
        EXPECT_EQ(exitCode, 0) << err.str();
        EXPECT_TRUE(interrupting.raised());
        EXPECT_EQ(out.str(), "Pressure = 250.000 kPa\n");
        if (ignored)
            EXPECT_GE(clock.now() - start, 3s);
        else
            EXPECT_LT(clock.now() - start, 2s);
        EXPECT_EQ(after, ignored ? SIG_IGN : SIG_DFL) << "as it was before the run";
    }
}

TEST_F(MonitorCommandTest, ToolTakesLabelsAndAWholeNumberOfSeconds) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(frame::runFdtFrame({"monitor", "pressure", "--seconds", "2"}, clock, out, err), 0)
        << err.str();
    // The simulated process moves, so each read may show another pressure.
    EXPECT_THAT(out.str(), testing::MatchesRegex("(Pressure = [0-9]+\\.[0-9]{3} kPa\n)+"));

    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"monitor", "pressure", "--seconds"},
             {"monitor", "pressure", "--seconds", "0"},
             {"monitor", "pressure", "--seconds", "-3"},
             {"monitor", "pressure", "--seconds", "2.5"},
             {"monitor", "pressure", "--seconds", "99999999999"},
             {"monitor", "pressure", "--seconds", "1", "--seconds", "2"},
             {"monitor", "pressure", "--verbose"}}) {
        std::ostringstream usage;
        EXPECT_EQ(frame::runFdtFrame(arguments, clock, out, usage), 2);
        EXPECT_THAT(usage.str(), HasSubstr("usage: fdtframe monitor [LABEL...]"));
    }
}

} // namespace
