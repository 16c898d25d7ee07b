#pragma once

#include "Ctrl/PlatformNames.h"
#include "Ctrl/display/DisplayContainerEvents.h"
#include "platform/ui/Control.h"

#include <QPointer>

#include <memory>
#include <string_view>

class QLabel;

namespace ctrl {

class DisplayContainer;
class TSYDisplayEvents;

/// The single display: one page of display items with its caption as title, for a message and
/// the value a user is asked for. Created by its ProgID.
class TSYDisplay final : public platform::ui::Control, private DisplayContainerEvents {
public:
    static constexpr std::string_view ProgID = "TSYControls.TSYDisplay";

    TSYDisplay();
    ~TSYDisplay() override;

    /// The display's page; its caption is the title. ComError E_UNEXPECTED once the window is
    /// gone.
    DisplayContainer& Page() const;

    /// Sends the display's events to `sink`, held weakly; replaces an earlier sink.
    void setSink(std::weak_ptr<TSYDisplayEvents> sink);

private:
    // DisplayContainerEvents
    void actionClick(DisplayContainer& page, std::int32_t item) override;
    void itemLayout(DisplayContainer&, std::int32_t, bool) override {}
    void buttonClick(DisplayContainer& page, std::int32_t button) override;
    void itemGotFocus(DisplayContainer&, std::int32_t&) override {}
    void itemKeyUp(DisplayContainer&, std::int32_t&, std::int32_t, std::int32_t) override {}
    void itemLostFocus(DisplayContainer&, std::int32_t) override {}
    void itemMenuClick(DisplayContainer&, std::int32_t, std::int32_t) override {}
    void keyDown(DisplayContainer& page, std::int16_t& key, std::int16_t& shift) override;
    void parameterChange(DisplayContainer& page, std::int32_t item) override;
    void parameterClick(DisplayContainer&, std::int32_t) override {}
    void parameterIcon2Click(DisplayContainer&, std::int32_t) override {}
    void parameterStatusChange(DisplayContainer& page, std::int32_t item) override;
    void pageChanged(DisplayContainer& page) override;

    QLabel* m_title;
    QPointer<DisplayContainer> m_page;
    std::weak_ptr<TSYDisplayEvents> m_sink;
};

} // namespace ctrl
