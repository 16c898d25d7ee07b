#pragma once

#include "Ctrl/container/ctrlGUIContainer.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/ui/Controls.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/support/OnlineSession.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SimulatedFrameChannel.h"

#include <QWidget>

#include <memory>
#include <string>

namespace monitortest {

/// The user-interface container, bound to the sample DD's online set connected to the simulated
/// device, in a shown host window. What the DD's methods tell the user is recorded.
class MonitorViewTest : public ctrltest::CtrlTest {
protected:
    MonitorViewTest() {
        host->resize(640, 480);
        session = testsupport::OnlineSession::open(line.communication());
        bridge()->SetLanguageID("en");
        bridge()->SetMessageControl(messages);
        site = &controls.Add(ctrl::ctrlGUIContainer::ProgID, "container");
        site->Move(0, 0, 640, 480);
        site->SetVisible(true);
        container = std::dynamic_pointer_cast<ctrl::ctrlGUIContainer>(site->Object());
        container->SetComponentModel(session->components());
    }
    ~MonitorViewTest() override {
        container.reset();
        controls.Remove("container");
        settle();
        session.reset();
    }

    std::shared_ptr<lib::CDDDTMGUI> bridge() const {
        return std::dynamic_pointer_cast<lib::CDDDTMGUI>(session->components()->DDGUI());
    }

    /// Starts the view of class `View` for `menu` in the container, and fills it as the
    /// container's refresh does.
    template <class View> std::shared_ptr<View> open(const std::string& menu) {
        std::string title = menu;
        std::string progId(View::ProgID);
        lib::enumGuiActions action = lib::gatUDW;
        EXPECT_TRUE(container->StartMenu(menu, title, action, progId));
        settle();
        std::shared_ptr<View> view;
        for (QWidget* widget : host->findChildren<QWidget*>())
            if (const auto found =
                    std::dynamic_pointer_cast<View>(platform::ui::Control::ofWindow(widget)))
                view = found;
        EXPECT_TRUE(view);
        if (view)
            view->RefreshAllData();
        settle();
        return view;
    }

    testsupport::SampleDDRegistry registry;
    testsupport::SimulatedFrameChannel line{clock};
    std::unique_ptr<testsupport::OnlineSession> session;
    std::shared_ptr<testsupport::RecordingGuiBridge> messages =
        std::make_shared<testsupport::RecordingGuiBridge>();
    platform::ui::Controls controls{*host, platform::ui::ScaleMode::Pixels};
    platform::ui::Extender* site = nullptr;
    std::shared_ptr<ctrl::ctrlGUIContainer> container;
};

} // namespace monitortest
