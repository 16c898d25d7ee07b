#pragma once

#include "Lib/common/DDConstants.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/dtm/clsFDT12BusinessObject.h"
#include "Lib/jobs/GuiBridgeThreadState.h"
#include "frame/FdtFrame.h"
#include "frame/FrameDocuments.h"
#include "platform/com/ClassRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "platform/xml/SchemaCache.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/RecordingExternalTracer.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace dtmtest {

inline constexpr const char* kTag = "PT-101";
inline constexpr const char* kTracerProgId = "BusinessObjectTest.Tracer";

/// The DTM of the sample DD in the frame stand-in, with the sample DD's registry entries, a
/// recording external tracer behind every GUI bridge and recorded message boxes. The frame gives
/// the frame's own schema folder.
class BusinessObjectTest : public testsupport::VirtualTimeTest {
protected:
    BusinessObjectTest()
        : registry(platform::registry::Registry::loadFromText(
              testsupport::sampleDDRegistryText() +
                  "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Tracer]\r\n\"ClassName\"=\"" +
                  kTracerProgId + "\"\r\n",
              "SamplePT7.reg")) {
        resetThreadState();
        frame->settings().schemaPath = frame::installedSchemaFolder();
    }
    ~BusinessObjectTest() override {
        frame.reset();
        resetThreadState();
    }

    static void resetThreadState() {
        lib::GuiBridgeThreadState::reset();
        lib::DDConstants::resetThreadCache();
        lib::modEventDispatcher::resetThreadState();
        platform::xml::SchemaCache::resetForThread();
    }

    /// A new DTM by its ProgID, held only as the frame holds it; not started.
    static std::shared_ptr<platform::fdt::IDtm> createDtm() {
        return platform::com::CreateObjectAs<platform::fdt::IDtm>(
            lib::clsFDT12BusinessObject::ProgID);
    }
    /// Environment, InitNew with `deviceType` and Config with the frame's user, as the frame
    /// starts an instance; answers whether every step was accepted.
    bool start(platform::fdt::IDtm& dtm, const std::string& deviceType = "SamplePT7.DDDataModel",
               const std::string& tag = kTag) {
        return dtm.Environment(tag, frame->container(tag)) &&
               dtm.InitNew(frame::deviceTypeDocument(deviceType)) &&
               dtm.Config(frame::userInformationDocument(frame->settings().user));
    }
    static std::shared_ptr<lib::clsFDT12BusinessObject>
    business(const std::shared_ptr<platform::fdt::IDtm>& dtm) {
        return std::dynamic_pointer_cast<lib::clsFDT12BusinessObject>(dtm);
    }

    /// The texts of the FDT-call traces of every GUI bridge, without "FDT-Call: ".
    std::vector<std::string> fdtCalls() const {
        std::vector<std::string> texts;
        for (const auto& tracer : tracers)
            for (const auto& call : tracer->callsOf("TraceText"))
                if (call.level == 0 && call.text.starts_with("FDT-Call: "))
                    texts.push_back(call.text.substr(10));
        return texts;
    }

    testsupport::RecordingTracerClass tracerClass{kTracerProgId};
    std::vector<std::shared_ptr<testsupport::RecordingExternalTracer>>& tracers =
        tracerClass.tracers;
    platform::registry::ScopedRegistry registry;
    testsupport::RecordedMessageBoxes boxes;
    std::shared_ptr<frame::FdtFrame> frame = frame::FdtFrame::create();
};

/// The DTM of BusinessObjectTest started in the frame under kTag, with the simulated device at
/// the far end of the frame's HART channel.
class ConnectedBusinessObjectTest : public BusinessObjectTest {
protected:
    /// The DtmState of the instance `tag`; the fixture's own instance also after the frame
    /// dropped it.
    std::int32_t state(const std::string& tag = kTag) const {
        const auto instance = tag == kTag ? dtm : frame->dtm(tag);
        return instance ? business(instance)->DtmState() : 0;
    }
    /// Hands the instance `tag` the channel and runs until its connect job has connected it.
    bool connect(const std::string& tag = kTag) {
        using namespace std::chrono_literals;
        const bool set = frame->setCommunication(tag, link.communication());
        const bool done = set && dispatcher.runUntil([&] { return state(tag) == 7; }, 60s);
        if (!done) {
            std::string calls;
            for (const auto& call : frame->log().calls())
                calls += call.text() + "\n";
            ADD_FAILURE() << "set " << set << " state " << state(tag) << "\n" << calls;
        }
        return done;
    }

    testsupport::SimulatedFrameChannel link{clock};
    std::shared_ptr<platform::fdt::IDtm> dtm = frame->createInstance(kTag);
};

} // namespace dtmtest
