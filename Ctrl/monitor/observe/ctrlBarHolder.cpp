#include "Ctrl/monitor/observe/ctrlBarHolder.h"

#include "Ctrl/monitor/modRangeCalc.h"
#include "Ctrl/monitor/observe/ViewContainer.h"
#include "Ctrl/monitor/widgets/ctrlBarGraph.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "Lib/common/_Tools.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/DDVariableType.h"

#include <QWidget>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlBarHolder::ProgID),
                                              platform::com::factoryOf<ctrlBarHolder>());

} // namespace

ctrlBarHolder::ctrlBarHolder() : m_controls(*window(), platform::ui::ScaleMode::Pixels) {
    m_barGraphHost = &m_controls.Add(ctrlBarGraph::ProgID, "ctrlBarGraph");
    m_barGraph = std::dynamic_pointer_cast<ctrlBarGraph>(m_barGraphHost->Object());
    m_barGraphHost->SetVisible(true);
    m_barGraphHost->ZOrder(0);
    m_BarVisible = true;
    m_barGraph->SetLabel({});
    m_barGraph->SetUnit({});
    m_barGraph->SetIndicatorsVisible(true);
}

ctrlBarHolder::~ctrlBarHolder() = default;

std::string ctrlBarHolder::translated(const std::string& text) const {
    // The view's language at this moment: the user may switch it while the view lives.
    return ToolsModule::GetLangText(text, ViewContainer::ParentLanguage(window()).value_or(""));
}

void ctrlBarHolder::RefreshVariable(const platform::hart::DDVariable& NewVar) {
    if (NewVar.Available() && !m_rangeSet) {
        double defaultMin = 0;
        double defaultMax = 0;
        double rangeMin = 0;
        double rangeMax = 0;
        modRangeCalc::CalcDefaultRange(NewVar, defaultMin, defaultMax, rangeMin, rangeMax);
        m_barGraph->SetRange(defaultMin, defaultMax);
        m_rangeSet = true;
    }
    m_CurrentVariable = NewVar;
    m_barGraph->SetLabel(translated(NewVar.Label()));
    // One number of decimals for every value of the variable: its own display format.
    const std::string& format = NewVar.TypeInfo().DisplayFormat();
    m_barGraph->SetValueFormat(format.empty()
                                   ? std::string()
                                   : ToolsModule::ThreadTools()->CFormatToDisplayPattern(format));
    // A variable that has never been read holds no value; the bar keeps what it shows, which
    // is no value before the first read.
    if (const Variant& value = NewVar.Value(); !value.isEmpty() && !value.isNull())
        m_barGraph->SetValue(value.toDouble());
    m_barGraph->SetUnit(
        translated(NewVar.UnitText().empty() ? NewVar.ConstantUnit() : NewVar.UnitText()));
    m_Help = translated(NewVar.Help());
    m_barGraph->SetSliderVisible(false);
    UserControl_Resize();
}

std::string ctrlBarHolder::Caption() const {
    return m_barGraph->Label();
}

void ctrlBarHolder::GetRange(double& min, double& max) const {
    m_barGraph->GetRange(min, max);
}

void ctrlBarHolder::SetRange(double min, double max) {
    m_barGraph->SetRange(min, max);
}

std::int32_t ctrlBarHolder::BarColor() const {
    return m_barGraph->BarColor();
}

void ctrlBarHolder::SetBarColor(std::int32_t newCol) {
    m_barGraph->SetBarColor(newCol);
}

void ctrlBarHolder::SetBarVisible(bool vNewValue) {
    if (vNewValue == m_BarVisible)
        return;
    m_BarVisible = vNewValue;
    UserControl_Resize();
}

bool ctrlBarHolder::shown() const {
    return m_BarVisible && (!m_CurrentVariable || m_CurrentVariable->Valid());
}

void ctrlBarHolder::UserControl_Resize() {
    QWidget* self = window();
    if (!self || m_layingOut)
        return;
    // Each size change would lay the holder out again from its resize event; the loop below
    // does those rounds itself, and stops when the bar graph and the holder agree.
    m_layingOut = true;
    const platform::com::ScopeExit done([this] { m_layingOut = false; });
    for (int round = 0; round < 4; ++round) {
        int w = 0;
        int h = 0;
        if (shown()) {
            m_barGraphHost->SetWidth(self->width());
            w = static_cast<int>(m_barGraphHost->Width());
            h = static_cast<int>(m_barGraphHost->Height());
        }
        if (self->height() != h)
            self->resize(self->width(), h);
        else if (self->width() != w)
            self->resize(w, self->height());
        else
            break;
    }
}

} // namespace ctrl
