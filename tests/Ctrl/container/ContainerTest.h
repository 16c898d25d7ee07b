#pragma once

#include "Ctrl/container/TabStrip.h"
#include "Ctrl/container/ctrlGUIContainer.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/RecordingExternalTracer.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/qt/StubViews.h"

#include "platform/ui/Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace ctrltest {

/// A container created by its ProgID in the host window, the sample DD's online set with its real
/// GUI bridge, and stub views under test ProgIDs that log what the container calls on them. The
/// bridge's message object is a recorder (what the bridge shows the user lands there) and its
/// trace goes to a recording tracer.
class ContainerTest : public CtrlTest {
protected:
    /// An observing view (as the parameter view), a printing one (as the trend view), one that
    /// takes update locks only (as the simulation view), one with IGuiCtrl alone, a header
    /// control, an SDK module and a control that is no view.
    static constexpr const char* kView = "ContainerTest.View";
    static constexpr const char* kTrend = "ContainerTest.Trend";
    static constexpr const char* kSimulation = "ContainerTest.Simulation";
    static constexpr const char* kPlain = "ContainerTest.Plain";
    static constexpr const char* kHeader = "ContainerTest.Header";
    static constexpr const char* kModule = "ContainerTest.Module";
    static constexpr const char* kNoView = "ContainerTest.NoView";

    /// `registryKeys`: .reg text laid over the sample DD's registry for the whole test.
    explicit ContainerTest(const std::string& registryKeys = {});
    ~ContainerTest() override;

    /// Binds the container to the online set.
    void bind();
    /// StartMenu of `menu` in a view of `progId`, titled `title`, with `actionType`.
    bool start(const std::string& menu, const std::string& progId = kView,
               const std::string& title = "Title", lib::enumGuiActions actionType = lib::gatUDW);
    /// The key of `menu` in a view of `progId` ("." turned into "_").
    static std::string keyOf(const std::string& menu, const std::string& progId = kView);

    ctrl::TabStrip& tabs() const;
    QWidget& window() const { return *site->window(); }
    /// The hosted control named `name`; nullptr when there is none.
    QWidget* child(const std::string& name) const;
    /// The log lines of the view with `key`, without the key.
    std::vector<std::string> callsOf(const std::string& key) const;
    /// Lines the recording tracer got at level -1.
    std::vector<std::string> refusals() const;
    std::shared_ptr<lib::CDDDTMGUI> bridge() const;

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    testsupport::RecordingTracerClass tracerClass{"ContainerTest.Tracer"};
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CDDComponents> set;
    std::shared_ptr<testsupport::RecordingGuiBridge> messages =
        std::make_shared<testsupport::RecordingGuiBridge>();

    using Kind = testsupport::StubViewClass::Kind;
    testsupport::StubViewClass views{kView, Kind::Observing, log};
    testsupport::StubViewClass trends{kTrend, Kind::Printing, log};
    testsupport::StubViewClass simulations{kSimulation, Kind::Updating, log};
    testsupport::StubViewClass plains{kPlain, Kind::Plain, log};
    testsupport::StubViewClass headers{kHeader, Kind::Plain, log};
    testsupport::ScopedClassRegistration modules;
    testsupport::ScopedClassRegistration noViews;

    platform::ui::Controls controls{*host};
    platform::ui::Extender* site = nullptr;
    std::shared_ptr<ctrl::ctrlGUIContainer> container;
};

} // namespace ctrltest
