#pragma once

#include "Ctrl/PlatformNames.h"
#include "Ctrl/monitor/observe/MouseWheelHook.h"
#include "Lib/common/QuietGuiControl.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/IGuiCtrl2.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <QPointer>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QScrollBar;
class QToolButton;

namespace platform::hart {
class IDDComponents;
class DDVariable;
} // namespace platform::hart

namespace ctrl {

class ctrlBarHolder;
class frmConfig;

/// The observe view: the variables of one DD menu as a vertical list of bars, each with its
/// label, unit, scale and minimum/maximum markers, configurable through a dialog (range,
/// visibility, colour). Created by ProgID by the user-interface container for a menu that names
/// it; asks the container for the component set at each operation and keeps nothing between
/// openings. The GUI bridge reads the variables of visible valid bars in its cyclic refresh
/// (CollectObservedData) and brings their new values through ShowObject.
class ctrlObserve final : public platform::ui::Control,
                          public lib::IGuiCtrl,
                          public lib::IGuiCtrl2,
                          public lib::QuietGuiControl,
                          public platform::hart::IDDDTMGUIUpdateControl,
                          public MouseWheelView {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlObserve";
    /// The bars in screen order, each under its variable's DD name.
    using BarList = std::vector<std::pair<std::string, std::shared_ptr<ctrlBarHolder>>>;

    ctrlObserve();
    ~ctrlObserve() override;

    // _ctrlObserve
    /// Takes a bar's DD name; nothing to do.
    void BarChanged(const std::string& Index);
    const BarList& Bars() const { return m_Bars; }
    /// Lays the bars out again.
    void UpdateView() { UserControl_Resize(); }

    // IGuiCtrl
    void SetStartMenu(const std::string& vNewValue) override;
    std::string Title() override { return {}; }
    void SetTitle(const std::string&) override {}
    bool Enabled() override { return false; }
    void SetEnabled(bool) override {}
    void CollectRefreshData(platform::hart::DDObjectList&) override {}
    /// Unhooks the mouse wheel; answers False.
    bool QueryClose() override;
    bool IsOnline() override { return false; }
    void SetIsOnline(bool) override {}
    lib::enumGuiActions ActionType() override { return lib::enumGuiActions(0); }
    void SetActionType(lib::enumGuiActions) override {}
    /// Builds the bars from the start menu (first time) or brings them in line with it.
    void RefreshAllData() override;
    bool SynchronousMode() override { return false; }
    void SetSynchronousMode(bool) override {}

    // IGuiCtrl2
    /// Adds the variables of visible bars whose variable is valid.
    void CollectObservedData(platform::hart::DDObjectList& ObsData) override;

    // IDDDTMGUI
    void SetLanguageID(const std::string& Language) override { m_language = Language; }
    std::string LanguageID() override { return m_language; }
    /// Refreshes the bar of a variable that is available and not waiting to be written.
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;

    // IDDDTMGUIUpdateControl
    bool LockUpdate() override { return m_LockUpdate; }
    void SetLockUpdate(bool Lock) override { m_LockUpdate = Lock; }
    void RefreshView() override { RefreshAllData(); }

    // MouseWheelView
    std::int32_t ViewHwnd() override;
    std::intptr_t PrevWndProc() override { return m_PrevWndProc; }
    void SetPrevWndProc(std::intptr_t value) override { m_PrevWndProc = value; }
    /// One step of the scroll bar per message, while it is shown.
    std::int32_t OnMouseWheel(std::int32_t message, std::int32_t wParam,
                              std::int32_t lParam) override;

    /// Opens the configuration dialog modally, as a click on the configuration button does.
    void btConfig_Click();
    /// The configuration dialog; nullptr until it was first opened.
    frmConfig* configDialog() const { return m_dialog.data(); }
    /// Lays the bars out (also run by UpdateView, the scroll bar, ShowObject and the refresh).
    void UserControl_Resize();

protected:
    void onResize() override { UserControl_Resize(); }
    void onTerminate() override;

private:
    bool AddBar(const std::string& name);
    /// Creates the bar of `variable` and shows it; a bar that cannot show its variable is
    /// removed again, so that one odd variable costs only its own bar.
    void addBarFor(const platform::hart::DDVariable& variable);
    void removeBar(const std::string& name);
    std::shared_ptr<ctrlBarHolder> findBar(const std::string& name) const;
    void layOut();

    std::string m_startMenu;
    std::string m_language;
    BarList m_Bars;
    bool m_LockUpdate = false;
    std::intptr_t m_PrevWndProc = 0;
    std::int32_t m_hwnd = 0;
    platform::ui::Controls m_controls;
    QToolButton* m_btConfig;
    QScrollBar* m_VScroll;
    QPointer<frmConfig> m_dialog;
    bool m_layingOut = false;
};

} // namespace ctrl
