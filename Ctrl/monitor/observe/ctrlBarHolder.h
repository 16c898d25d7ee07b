#pragma once

#include "Ctrl/PlatformNames.h"
#include "platform/hart/DDVariable.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ctrl {

class ctrlBarGraph;

/// Binds one DD variable to one bar graph in the observe view: label, unit and help text in the
/// view's language, a default range given once (at the first refresh with a value), the value,
/// and minimum/maximum markers. Collapses to nothing while hidden or while its variable is
/// invalid. A private control that the observe view creates by ProgID, one per observed
/// variable, named after it; the window's parent must be the observe view's window, whose
/// language the texts follow.
class ctrlBarHolder final : public platform::ui::Control {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Ctrl.ctrlBarHolder";

    ctrlBarHolder();
    ~ctrlBarHolder() override;

    /// Shows `NewVar`: sets the default range at the first call with an available variable,
    /// keeps the variable, and shows its label, value (when present), unit and help. A value
    /// that is no number raises the conversion's ComError after label and range were set.
    void RefreshVariable(const platform::hart::DDVariable& NewVar);

    /// The bar graph's label.
    std::string Caption() const;
    void GetRange(double& min, double& max) const;
    /// The bar's shown range, bounds in either order; equal bounds change nothing.
    void SetRange(double min, double max);
    /// 0x00BBGGRR.
    std::int32_t BarColor() const;
    void SetBarColor(std::int32_t newCol);
    /// The variable last shown; none before the first refresh.
    const std::optional<platform::hart::DDVariable>& CurrentVariable() const {
        return m_CurrentVariable;
    }
    void SetCurrentVariable(const platform::hart::DDVariable& vNewValue) {
        RefreshVariable(vNewValue);
    }
    bool BarVisible() const { return m_BarVisible; }
    void SetBarVisible(bool vNewValue);
    /// DD name of the variable: the holder's key and control name in the view.
    const std::string& Index() const { return m_Index; }
    void SetIndex(const std::string& vNewValue) { m_Index = vNewValue; }
    /// The variable's help text in the view's language.
    const std::string& Help() const { return m_Help; }
    void SetHelp(const std::string& vNewValue) { m_Help = vNewValue; }

    /// Whether the bar takes room: visible and its variable (if any) valid.
    bool shown() const;
    /// Fits the bar graph to the holder's width and the holder to the bar graph's size (0 x 0
    /// while not shown).
    void UserControl_Resize();

    ctrlBarGraph& barGraph() const { return *m_barGraph; }

protected:
    void onResize() override { UserControl_Resize(); }

private:
    std::string translated(const std::string& text) const;

    platform::ui::Controls m_controls;
    std::shared_ptr<ctrlBarGraph> m_barGraph;
    platform::ui::Extender* m_barGraphHost = nullptr;
    std::string m_Index;
    std::string m_Help;
    bool m_BarVisible = true;
    bool m_rangeSet = false;
    std::optional<platform::hart::DDVariable> m_CurrentVariable;
    bool m_layingOut = false;
};

} // namespace ctrl
