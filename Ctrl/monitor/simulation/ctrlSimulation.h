#pragma once

#include "Ctrl/PlatformNames.h"
#include "Ctrl/monitor/observe/MouseWheelHook.h"
#include "Lib/common/QuietGuiControl.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QScrollBar;
class QWidget;

namespace platform::hart {
class IDDComponents;
}

namespace ctrl {

class ctrlBarGraph;
class SpriteWindow;

/// The simulation view: puts the device's loop current into fixed-current mode (HART command
/// 40) with the value of a slider, shows the measured loop current (command 2) on a bar and
/// whether the device reports a fixed current (device status bit 3). Created by ProgID by the
/// user-interface container for a menu that names it; asks the container for the component set
/// at each operation. Closing while simulating ends fixed-current mode before the DD's
/// post-simulation hook runs.
class ctrlSimulation final : public platform::ui::Control,
                             public lib::IGuiCtrl,
                             public lib::QuietGuiControl,
                             public platform::hart::IDDDTMGUIUpdateControl,
                             public MouseWheelView {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlSimulation";

    ctrlSimulation();
    ~ctrlSimulation() override;

    // IGuiCtrl
    void SetStartMenu(const std::string& vNewValue) override;
    std::string Title() override { return {}; }
    void SetTitle(const std::string&) override {}
    bool Enabled() override { return false; }
    void SetEnabled(bool) override {}
    /// Adds the measured loop current unless updates are locked.
    void CollectRefreshData(platform::hart::DDObjectList& DynData) override;
    /// Ends fixed-current mode (synchronously) when simulating, then runs the post-simulation
    /// hook; answers False.
    bool QueryClose() override;
    bool IsOnline() override { return false; }
    void SetIsOnline(bool) override {}
    lib::enumGuiActions ActionType() override { return lib::enumGuiActions(0); }
    void SetActionType(lib::enumGuiActions) override {}
    /// Finds commands 40 and 2 and their variables, and runs the pre-simulation hook.
    void RefreshAllData() override;
    bool SynchronousMode() override { return false; }
    void SetSynchronousMode(bool) override {}

    // IDDDTMGUI
    void SetLanguageID(const std::string& Language) override;
    std::string LanguageID() override { return m_ViewLanguage; }
    /// Shows the measured loop current and the device status' fixed-current bit.
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    /// A finished command 40 (code 3): shows the description of an error response, and has the
    /// loop current read again.
    void LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) override;

    // IDDDTMGUIUpdateControl
    bool LockUpdate() override { return m_LockUpdate; }
    void SetLockUpdate(bool Lock) override { m_LockUpdate = Lock; }
    void RefreshView() override { RefreshAllData(); }

    // MouseWheelView
    std::int32_t ViewHwnd() override { return m_hwnd; }
    std::intptr_t PrevWndProc() override { return m_PrevWndProc; }
    void SetPrevWndProc(std::intptr_t value) override { m_PrevWndProc = value; }
    std::int32_t OnMouseWheel(std::int32_t message, std::int32_t wParam,
                              std::int32_t lParam) override;

    /// The switch: on sends command 40 with the slider's value, off sends 0. The first switch
    /// on runs the DD's pre-simulation hook first.
    void ToggleSimulation();
    void SliderValueChange(double newValue);
    bool SimulationOn() const { return m_SimulationOn; }
    bool CurrentFixed() const { return m_CurrentFixed; }
    const std::string& FixedCurrentVariable() const { return m_FixedCurrentVariable; }
    const std::string& LoopCurrentVariable() const { return m_LoopCurrentVariable; }
    const std::string& DeviceStatusVariable() const { return m_DeviceStatusVariable; }
    ctrlBarGraph& barGraph() const { return *m_BarGraph; }
    /// The description of the last refused command 40; empty when it succeeded.
    std::string errorReport() const;

protected:
    void onResize() override { layOut(); }
    void onTerminate() override;

private:
    class BarGraphEvents;
    /// False when nothing could be sent (no component set, no command 40 in the DD).
    bool SendFixedCurrent(double value, bool asynchronous);
    std::optional<platform::hart::DDCommand> FindCommandByNumber(platform::hart::IDDComponents& set,
                                                                 std::int16_t number) const;
    /// Runs the DD's hook `method` when the DD has it. False when its run ended aborted, as when
    /// the user cancels one of its questions; true when it went through or the DD has none.
    bool runHook(platform::hart::IDDComponents& set, const std::string& method);
    void UpdateTexts();
    void ShowSwitchState(bool pressed);
    void ShowFixedCurrentState();
    void layOut();
    /// Gives the two title frames the width their titles need, at least their design width.
    void fitTitles();
    std::string translated(const std::string& text) const;

    std::string m_FixedCurrentVariable;
    std::string m_LoopCurrentVariable;
    std::string m_DeviceStatusVariable;
    std::optional<platform::hart::DDCommand> m_FixedCurrentCommand;
    bool m_LockUpdate = false;
    bool m_SimulationOn = false;
    // The pre-simulation hook has run: the view owes the DD its post-simulation hook.
    bool m_preHookRun = false;
    // The current the user last set with the slider; none until the user set one.
    std::optional<double> m_userCurrent;
    // A current was sent in this simulation: switching off or closing leaves fixed-current mode.
    bool m_currentFixedByView = false;
    bool m_CurrentFixed = false;
    std::string m_ViewLanguage = "en";
    std::intptr_t m_PrevWndProc = 0;
    std::int32_t m_hwnd = 0;

    platform::ui::Controls m_controls;
    std::shared_ptr<ctrlBarGraph> m_BarGraph;
    platform::ui::Extender* m_BarGraphHost = nullptr;
    std::shared_ptr<BarGraphEvents> m_events;
    QWidget* picSimulationFrame;
    QLabel* lblSimulation;
    SpriteWindow* picSimulation;
    QWidget* picFixedCurrentFrame;
    QLabel* lblFixedCurrent;
    SpriteWindow* picFixedCurrent;
    QLabel* lblErrorReport;
    QScrollBar* VScroll;
    bool m_layingOut = false;
};

} // namespace ctrl
