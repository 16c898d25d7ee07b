#pragma once

#include "Ctrl/PlatformNames.h"
#include "Lib/common/QuietGuiControl.h"
#include "Lib/common/interfaces/IGuiCtrl.h"
#include "Lib/common/interfaces/IGuiCtrl2.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDDTMGUIUpdateControl.h"
#include "platform/hart/IDDPrint.h"
#include "platform/ui/Control.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;

namespace lib {
class IGuiContainer;
}

namespace platform::hart {
class DDObjectList;
class IDDComponents;
} // namespace platform::hart

namespace ctrl {

class PictureButton;
class Trend;

/// The trend view: up to six DD variables drawn over time in the trend chart, one curve each,
/// with buttons that zoom and fit the axes, a loupe switch, the curve assignment dialog and the
/// chart's settings dialog. The first six valid variables of the start menu become the curves
/// (once; the user reassigns them later); while the device is online each new value the GUI
/// bridge shows appends a point at the current whole second, and a lost connection appends one
/// point without value to each curve. It renders the chart into a bitmap or metafile file for
/// the documentation (DoPrint).
///
/// A user-interface container creates it by its ProgID as a control of its own and drives it
/// through IGuiCtrl; the bridge's notifications reach it through IDDDTMGUI. The view never keeps
/// the component set: each operation that needs it asks the container (GetComponentModel(True)
/// of the nearest host control that offers IGuiContainer) and lets the guard go at its end.
/// While the container refuses, RefreshAllData, the curve assignment and Title do nothing.
///
/// The picture files it prints are its own: they are removed when the view ends, so whoever
/// keeps one longer copies it.
class ctrlStdTrend final : public platform::ui::Control,
                           public lib::IGuiCtrl,
                           public lib::IGuiCtrl2,
                           public lib::QuietGuiControl,
                           public platform::hart::IDDDTMGUIUpdateControl,
                           public platform::hart::IDDPrint {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlStdTrend";
    static constexpr int kSlots = 6;
    /// The largest width and height a print may ask for, in pixels or 0.01 mm.
    static constexpr std::int32_t kLargestPrintSide = 10000;

    ctrlStdTrend();
    ~ctrlStdTrend() override;

    /// The chart; the view owns it.
    Trend& chart() const { return *m_Trend; }
    /// The variable of curve `slot` (0 to 5); nullopt for a free curve.
    const std::optional<platform::hart::DDVariable>& curveVariable(int slot) const;
    /// The button (or the check box "chkLoop") of that name; nullptr for another name.
    QAbstractButton* button(std::string_view name) const;

    // ---- IGuiCtrl ----

    /// Makes `vNewValue` the start menu when the worker database knows a menu of that name.
    /// Raises E_NOTIMPL with source "OCX" and "DD-Object <name> not found" otherwise, and the
    /// container's refusal (E_NOTIMPL likewise) or the database's failure as it comes; the start
    /// menu then stays as it was.
    void SetStartMenu(const std::string& vNewValue) override;
    /// The start menu's label; the name in double quotes when it cannot be had, "" while the
    /// container refuses the component set.
    std::string Title() override;
    /// Raises E_NOTIMPL.
    void SetTitle(const std::string& value) override;
    bool Enabled() override;
    void SetEnabled(bool value) override;
    /// Online: the valid curve variables whose values are missing. Offline: nothing, and a
    /// point without value on each shown curve that has a value still.
    void CollectRefreshData(platform::hart::DDObjectList& DynData) override;
    /// Answers true: nothing to save.
    bool QueryClose() override { return true; }
    bool IsOnline() override { return m_IsOnline; }
    /// A connection lost (true to false) gives each shown curve a point without value at once.
    void SetIsOnline(bool value) override;
    lib::enumGuiActions ActionType() override { return m_ActionType; }
    void SetActionType(lib::enumGuiActions value) override { m_ActionType = value; }
    /// Takes the start menu's curves the first time, then names, scales and shows each curve,
    /// sets the chart's language and texts and tells the GUI bridge what the view observes.
    void RefreshAllData() override;
    bool SynchronousMode() override { return false; }
    void SetSynchronousMode(bool /*value*/) override {}

    // ---- IGuiCtrl2 ----

    /// Online: every curve variable. Offline as CollectRefreshData.
    void CollectObservedData(platform::hart::DDObjectList& ObsData) override;

    // ---- IDDDTMGUI ----

    /// Copies the LockUpdate of the set's GUI bridge (failures ignored); the set is not kept.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    /// Raises E_NOTIMPL.
    std::string LanguageID() override;
    /// Online and not locked: a curve variable with a new time stamp, or the first value of a
    /// curve that has none yet, appends a point with its scaled value at the current whole
    /// second. A value that is no number raises.
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;
    /// Unless locked: the curves of that variable are emptied and hidden.
    void HideObject(const platform::hart::WorkerDBEntry& DDObject) override;
    /// The error members raise E_NOTIMPL.
    void ObjectError(const platform::hart::WorkerDBEntry& DDObject,
                     std::int32_t ItemIndex) override;
    void ResponseCodeError(const platform::hart::StatusByteArray& StatusBytes,
                           const platform::hart::DDTransactionDef& trans) override;
    void EvaluationError(const std::string& ErrorMessage) override;
    /// Raise E_NOTIMPL.
    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;
    void HideUserMessage(std::int32_t DisplayId) override;

    // ---- IDDDTMGUIUpdateControl ----

    bool LockUpdate() override { return m_LockUpdate; }
    void SetLockUpdate(bool Lock) override { m_LockUpdate = Lock; }
    /// RefreshAllData; its failure reaches the caller.
    void RefreshView() override;

    // ---- IDDPrint ----

    /// Draws the chart into a new temporary file: "EMF,w,h" an enhanced metafile whose frame is
    /// w x h in 0.01 mm and whose drawing is w x h units, "BMP,w,h" a w x h Windows bitmap on
    /// white (the kind in any case). The file is "TSY", hexadecimal digits and ".EMF" or ".BMP"
    /// in the temporary folder; its path goes into PrintResult and the answer is true.
    /// A print type of other than three parts, another kind, or a side outside 1 to
    /// kLargestPrintSide answers false and leaves the chart and PrintResult alone; a side that
    /// is no number raises kTypeMismatch. A failure while drawing or writing answers false.
    /// In every case the chart looks as before. `FunctionID` is not used.
    bool DoPrint(const std::string& FunctionID, const std::string& PrintType,
                 Variant& PrintResult) override;

    // ---- the buttons, as the user clicks them ----

    /// Opens the curve assignment dialog on the start menu's variables and, after OK, takes the
    /// chosen variables as the curves and refreshes. The container's component set stays held
    /// while the dialog is open.
    void cmdAssignment_Click();
    void cmdConfig_Click();
    void cmdYScOpti_Click();
    void cmdHOptimize_Click();
    void cmdVOptimize_Click();
    void cmdVHOptimize_Click();
    /// Widens (factor > 1) or narrows (< 1) every value scale and the time axis about their
    /// middles.
    void zoom(double factor);
    void chkLoop_Click();

protected:
    void onResize() override;

private:
    /// The host control that hands out the component set, or nullptr.
    std::shared_ptr<lib::IGuiContainer> container() const;
    /// The container's guard over the component set; nullptr while it refuses.
    std::shared_ptr<platform::hart::IDDComponents> guard() const;

    void CollectCurveData(bool unreadOnly, platform::hart::DDObjectList& list);
    /// One point without value on each shown curve that has a value still.
    void markCurvesWithoutValue();
    bool IsPrivateDialogEnabled(platform::hart::IDDComponents& set) const;
    void setToolTips();
    void setChartLanguage(platform::hart::IDDComponents& set);
    void takeStartMenuCurves(platform::hart::IDDComponents& set);
    void showProgressTitle(platform::hart::IDDComponents& set, const char* title) const;
    /// The curve's name and its scale's text from the variable's label and unit.
    void nameCurve(int slot, const platform::hart::DDVariable& variable);
    /// The chart time of the current whole second.
    static double chartNow();
    double EarliestCurveTime() const;
    void fitTime();
    void fitValues();
    void onCurveColorChanged(int curve);
    void onScaleColorChanged(int scale);
    /// Runs a button's work; a failure is shown to the user, never thrown into the toolkit.
    template <class Work> void clicked(const char* what, Work&& work);
    PictureButton* addButton(const char* name, int picture);
    void layOut();
    std::optional<std::filesystem::path> print(const std::string& kind, std::int32_t width,
                                               std::int32_t height);

    Trend* m_Trend = nullptr;
    std::array<PictureButton*, 11> m_buttons{};

    std::string m_StartMenuName;
    bool m_IsOnline = false;
    bool m_CurvesTaken = false;
    lib::enumGuiActions m_ActionType = lib::enumGuiActions(0);
    bool m_LockUpdate = false;
    bool m_PrivateDialogs = false;
    std::array<std::optional<platform::hart::DDVariable>, kSlots> m_CurveVariables;
    std::array<std::optional<platform::hart::DDVariable>, kSlots> m_ShownVariables;
    std::vector<std::filesystem::path> m_printed;
};

} // namespace ctrl
