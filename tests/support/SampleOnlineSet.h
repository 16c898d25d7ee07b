#pragma once

// Header only: the support library does not link the business-object library; the suites that
// use this fixture do, and depend on the sample DD plug-in.
#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "devices/sim/SimHartDevice.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// The sample DD's online component set, built by ProgID from the library's own parts (kernel
/// and guard, worker database, GUI bridge, command channel) the way the business object builds
/// it, with the frame's HART channel set: its far end is the simulated device (`device()`).
/// The set is not connected until a test calls connect().
class SampleOnlineSetTest : public VirtualTimeTest {
protected:
    /// `extraRegistryKeys`: settings in .reg text that the set reads as it is built.
    explicit SampleOnlineSetTest(const std::string& extraRegistryKeys = {})
        : registry(extraRegistryKeys) {
        set->SetDataModelClass("SamplePT7.DDDataModel");
        set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        set->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
        set->Initialize(true);
        // The device image, as the business object marks it.
        workerDB()->SetDataSetRole(lib::kOnlineDataSet);
        kernel()->SetDataSetRole(lib::kOnlineDataSet);
        channel()->SetFDTCommunication(frame.communication());
    }
    ~SampleOnlineSetTest() override { set->PrepareTermination(); }

    /// Connects as the job engine does: Connect, IsConnecting until the frame has answered, then
    /// the identity check. True when the device was accepted; the device's log is cleared, so
    /// that it shows what the test sends after.
    bool connect() {
        using namespace std::chrono_literals;
        if (!channel()->Connect())
            return false;
        dispatcher.runUntil([&] { return !channel()->IsConnecting(); }, 5s);
        const bool accepted = channel()->CheckConnection();
        device().clearLog();
        return accepted;
    }

    std::shared_ptr<lib::CDDCommWrapper> channel() const {
        return std::dynamic_pointer_cast<lib::CDDCommWrapper>(set->HARTComm());
    }
    std::shared_ptr<lib::CHARTKernel> kernel() const {
        return std::dynamic_pointer_cast<lib::CHARTKernel>(set->DDKernel());
    }
    std::shared_ptr<lib::CDDWorkerDB> workerDB() const {
        return std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB());
    }
    std::shared_ptr<lib::CDDDTMGUI> gui() const {
        return std::dynamic_pointer_cast<lib::CDDDTMGUI>(set->DDGUI());
    }
    devices::sim::SimHartDevice& device() { return frame.device(); }

    static platform::hart::DDObjectRef variableRef(const std::string& name) {
        return {name, platform::hart::DDObjectKind::Variable};
    }
    /// The worker database's copy of variable `name`.
    platform::hart::DDVariable stored(const std::string& name) const {
        return workerDB()->ReadObject(variableRef(name))->MakeVariable();
    }
    /// The command numbers the device received since its log was last cleared, in order.
    std::vector<int> commandsSent() {
        std::vector<int> commands;
        for (const auto& request : device().requestLog())
            commands.push_back(request.command);
        return commands;
    }

    SampleDDRegistry registry;
    SimulatedFrameChannel frame{clock};
    std::shared_ptr<lib::CDDComponents> set = std::make_shared<lib::CDDComponents>();
};

} // namespace testsupport
