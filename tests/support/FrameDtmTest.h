#pragma once

#include "Lib/common/DDConstants.h"
#include "Lib/common/modEventDispatcher.h"
#include "Lib/jobs/GuiBridgeThreadState.h"
#include "frame/FdtFrame.h"
#include "platform/xml/SchemaCache.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"
#include "tests/support/VirtualTimeTest.h"

#include <memory>
#include <sstream>

namespace testsupport {

/// The frame stand-in hosting the DTM of the sample DD, with a HART channel to the simulated
/// device, all on virtual time: the sample DD's registry, the frame's own schema folder, and
/// the library's per-thread state fresh for each test. The frame shows the DTM's messages and
/// progress on `err`; commands print their results on `out`.
class FrameDtmTest : public VirtualTimeTest {
protected:
    FrameDtmTest() {
        resetLibraryThreadState();
        frameSide->settings().schemaPath = frame::installedSchemaFolder();
        frameSide->settings().messages = &err;
    }
    ~FrameDtmTest() override {
        frameSide.reset();
        resetLibraryThreadState();
    }

    static void resetLibraryThreadState() {
        lib::GuiBridgeThreadState::reset();
        lib::DDConstants::resetThreadCache();
        lib::modEventDispatcher::resetThreadState();
        platform::xml::SchemaCache::resetForThread();
    }

    SampleDDRegistry registry;
    SimulatedFrameChannel line{clock};
    std::ostringstream out;
    std::ostringstream err;
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
};

} // namespace testsupport
