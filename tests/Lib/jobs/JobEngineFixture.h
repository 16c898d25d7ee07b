#pragma once

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/DDConstants.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/GuiBridgeThreadState.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "frame/FdtFrame.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/EngineBusinessObject.h"
#include "tests/support/RecordingExternalTracer.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jobenginetest {

using platform::com::Variant;

inline constexpr const char* kTag = "PT-101";
inline constexpr const char* kTracerProgId = "JobEngineTest.Tracer";

/// The job engine of an instance of the sample DD: the engine business object (owner of the
/// engine and of both component sets, the online one with the frame's HART channel to the
/// simulated device) as one instance of the frame stand-in, whose log records every call made on
/// the frame, the channel's requests among them. Every GUI bridge connects to a recording
/// external tracer, so the job traces can be read back. `variant` selects a test variant of the
/// sample DD; `settings` are registry value lines (`"Name"=dword:00000001`, CR LF after each)
/// that replace the sample DD's own in its sub-key of the DTM key.
class JobEngineTest : public testsupport::VirtualTimeTest {
protected:
    explicit JobEngineTest(const std::string& variant = {}, const std::string& settings = {})
        : registry(platform::registry::Registry::loadFromText(
              testsupport::sampleDDRegistryText() +
                  "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Tracer]\r\n\"ClassName\"=\"" +
                  kTracerProgId +
                  "\"\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\"
                  "SamplePT7.DDDataModel]\r\n" +
                  settings + "\r\n",
              "SamplePT7.reg")) {
        lib::GuiBridgeThreadState::reset();
        lib::DDConstants::resetThreadCache();
        lib::modEventDispatcher::resetThreadState();
        if (!variant.empty())
            m_variant.emplace(variant);
        frame->watchChannel(kTag, link.channel());
        auto offline = makeSet(lib::kOfflineDataSet);
        auto online = makeSet(lib::kOnlineDataSet);
        const auto channel = std::dynamic_pointer_cast<lib::CDDCommWrapper>(online->HARTComm());
        channel->SetFDTModelProvider(business);
        channel->SetFDTCommunication(link.communication());
        for (const auto& set : {offline, online}) {
            // A user who may change the device (at level 0 every menu item is read-only), and
            // the instance language, as the business object sets them from the frame's Config.
            set->DDWorkerDB()->WriteValue(variableRef("__TSY__FDTUserLevel"),
                                          Variant(std::int32_t{3}));
            set->DDGUI()->SetLanguageID("en");
        }
        business->own(offline, online);
        business->dtmStates = {10};
        frame->log().clear();
    }
    ~JobEngineTest() override {
        if (business)
            business->PrepareTermination();
        lib::GuiBridgeThreadState::reset();
        lib::DDConstants::resetThreadCache();
        lib::modEventDispatcher::resetThreadState();
    }

    std::shared_ptr<lib::CAsnycDataHandler> engine() const { return business->engine; }
    std::shared_ptr<lib::CDDComponents> online() const { return business->onlineSet(); }
    std::shared_ptr<lib::CDDComponents> offline() const { return business->offlineSet(); }
    std::shared_ptr<lib::CDDCommWrapper> channel() const {
        return std::dynamic_pointer_cast<lib::CDDCommWrapper>(online()->HARTComm());
    }
    static std::shared_ptr<lib::CDDWorkerDB>
    workerDB(const std::shared_ptr<lib::CDDComponents>& set) {
        return std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB());
    }
    static platform::hart::DDObjectRef variableRef(const std::string& name) {
        return {name, platform::hart::DDObjectKind::Variable};
    }
    /// The stored copy of variable `name` in `set`.
    static platform::hart::DDVariable stored(const std::shared_ptr<lib::CDDComponents>& set,
                                             const std::string& name) {
        return set->DDWorkerDB()->ReadObject(variableRef(name))->MakeVariable();
    }
    std::int32_t onlineState() const {
        return stored(online(), "__TSY__DTMOnlineState").Value().toInt32();
    }

    /// Runs the dispatcher until the job `invokeId` has left the queue (at most `limit`).
    bool runUntilDone(const std::string& invokeId,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return dispatcher.runUntil([&] { return !engine()->HasJob(invokeId); }, limit);
    }
    /// Queues a connect and runs it to its end; true when the device is then connected.
    bool connect() {
        engine()->StartJob("CONNECT", lib::jkConnect);
        return runUntilDone("CONNECT") && onlineState() == 100;
    }

    /// The texts of the level-0 job traces ("Asynchronous ..."), in order, without the prefix.
    std::vector<std::string> jobTraces() const {
        std::vector<std::string> texts;
        for (const auto& tracer : tracers)
            for (const auto& call : tracer->callsOf("TraceText"))
                if (call.level == 0 && call.text.rfind("Asynchronous ", 0) == 0)
                    texts.push_back(call.text.substr(13));
        return texts;
    }
    void clearTraces() {
        for (const auto& tracer : tracers)
            tracer->calls.clear();
    }
    /// The members the frame took, in order, from the log.
    std::vector<std::string> frameCalls() const { return frame->log().members(); }
    /// The results the frame heard through `member` (OnUploadFinished, ...): "<id> <result>".
    std::vector<std::string> results(const std::string& member) const {
        std::vector<std::string> texts;
        for (const auto& call : frame->log().callsOf(member))
            texts.push_back(call.arguments[0] + " " + call.arguments[1]);
        return texts;
    }
    /// The texts of the frame's OnErrorMessage calls, in order.
    std::vector<std::string> errorMessages() const {
        std::vector<std::string> texts;
        for (const auto& call : frame->log().callsOf("OnErrorMessage"))
            texts.push_back(call.arguments[1]);
        return texts;
    }

    testsupport::RecordingTracerClass tracerClass{kTracerProgId};
    std::vector<std::shared_ptr<testsupport::RecordingExternalTracer>>& tracers =
        tracerClass.tracers;
    platform::registry::ScopedRegistry registry;
    testsupport::SimulatedFrameChannel link{clock};
    std::shared_ptr<frame::FdtFrame> frame = frame::FdtFrame::create();
    std::shared_ptr<testsupport::EngineBusinessObject> business =
        testsupport::addEngineBusinessObject(*frame, kTag);

private:
    std::shared_ptr<lib::CDDComponents> makeSet(std::int32_t role) {
        auto set = std::make_shared<lib::CDDComponents>();
        set->SetDataModelClass("SamplePT7.DDDataModel");
        set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        set->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
        set->Initialize(true);
        workerDB(set)->SetDataSetRole(role);
        std::dynamic_pointer_cast<lib::CHARTKernel>(set->DDKernel())->SetDataSetRole(role);
        return set;
    }

    std::optional<testsupport::ScopedSampleDDVariant> m_variant;
};

} // namespace jobenginetest
