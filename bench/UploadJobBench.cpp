// The job engine's upload of the sample device (both component sets, the engine, the frame
// stand-in, its HART channel and the simulated device, all on virtual time): how many HART
// commands one upload sends against the fewest read commands that fetch the same variables, and
// the CPU time it takes.
//
// Counters: "commands" sent by one upload, "reads" among them (all but the reset of the
// configuration-changed flag), "fewest" read commands that cover the upload menu's variables.
//
// What the difference is made of (sample DD: 21 commands, 20 of them reads, against 19):
// - one read above the minimum, command 1, right after command 0: the kernel computes the
//   attributes of the special commands' reply variables, whose ranges depend on the pressure
//   unit, and reads that unit with the first command of the DD that carries it (1), not with
//   one the upload sends anyway (15 or 3);
// - 130 (when the start step takes the upload menu from the kernel, whose conditions depend on
//   it) and 14 (the sensor limits, with command 1) are read early for the same reason, but the
//   smallest cover needs both anyway, and their values stay available for the rest of the upload
//   (availability times -1), so the menu walk does not read them again;
// - 38 is no read: the configuration asks for the configuration-changed flag to be reset after
//   an upload without errors.
// The special commands (0, 15 and the three transactions of 150) all belong to the smallest
// cover, and the menu walk sends each of its read commands once: a reply makes all its variables
// available. The synchronous upload of the component set sends 23 (130, 1 and 14 twice).

#include "bench/ReadCommandCover.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "frame/FdtFrame.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "tests/support/EngineBusinessObject.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

/// A DTM instance of the sample DD as the business object builds it, with its job engine,
/// connected to the simulated device through the engine's connect job.
struct EngineSample {
    EngineSample() {
        auto offline = makeSet(0);
        auto online = makeSet(1);
        const auto channel = std::dynamic_pointer_cast<lib::CDDCommWrapper>(online->HARTComm());
        channel->SetFDTModelProvider(business);
        channel->SetFDTCommunication(link.communication());
        business->own(offline, online);
        run("CONNECT", lib::jkConnect);
    }

    static std::shared_ptr<lib::CDDComponents> makeSet(std::int32_t role) {
        auto set = std::make_shared<lib::CDDComponents>();
        set->SetDataModelClass("SamplePT7.DDDataModel");
        set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        set->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
        set->Initialize(true);
        std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB())->SetDataSetRole(role);
        std::dynamic_pointer_cast<lib::CHARTKernel>(set->DDKernel())->SetDataSetRole(role);
        return set;
    }
    /// Queues a job and turns the dispatcher until it has ended.
    void run(const std::string& invokeId, std::int32_t kind) {
        business->engine->StartJob(invokeId, kind);
        dispatcher.runUntil([&] { return !business->engine->HasJob(invokeId); }, 120s);
    }

    platform::async::VirtualClock clock;
    platform::async::Dispatcher dispatcher{clock};
    platform::async::ScopedDispatcher installed{dispatcher};
    testsupport::SampleDDRegistry registry;
    testsupport::SimulatedFrameChannel link{clock};
    std::shared_ptr<frame::FdtFrame> frame = frame::FdtFrame::create();
    std::shared_ptr<testsupport::EngineBusinessObject> business =
        testsupport::addEngineBusinessObject(*frame, "PT-101");
};

void BM_UploadJobOfTheSampleDevice(benchmark::State& state) {
    EngineSample sample;
    const auto figures = benchsupport::fewestReadCommands(*sample.business->onlineSet());
    std::size_t commands = 0;
    std::size_t reads = 0;
    int iteration = 0;
    for (auto _ : state) {
        sample.link.device().clearLog();
        sample.run("UP-" + std::to_string(++iteration), lib::jkUpload);
        commands = sample.link.device().requestLog().size();
        reads = commands - static_cast<std::size_t>(sample.link.device().requestCount(38));
    }
    std::cerr << "The upload job sent " << commands << " HART commands (" << reads
              << " reads); the fewest read commands that cover its " << figures.variables
              << " device variables: " << figures.fewest << ".\nCommands sent in order:";
    for (const auto& request : sample.link.device().requestLog())
        std::cerr << " " << request.command;
    std::cerr << "\nOne smallest cover:";
    for (const auto& choice : figures.cover)
        std::cerr << " [" << choice << "]";
    std::cerr << "\n";
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["reads"] = static_cast<double>(reads);
    state.counters["fewest"] = static_cast<double>(figures.fewest);
}
BENCHMARK(BM_UploadJobOfTheSampleDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
