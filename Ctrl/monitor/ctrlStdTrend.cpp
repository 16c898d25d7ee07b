#include "Ctrl/monitor/ctrlStdTrend.h"

#include "Ctrl/chart/Trend.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/container/PictureButton.h"
#include "Ctrl/monitor/CurveScale.h"
#include "Ctrl/monitor/EnhancedMetafile.h"
#include "Ctrl/monitor/TrendPictures.h"
#include "Ctrl/monitor/frmCurveAssignment.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "Lib/common/Tools.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "Lib/common/interfaces/IGuiManager.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/ui/Twips.h"
#include "platform/win/Files.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

namespace ctrl {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::IDDComponents;
using platform::hart::WorkerDBEntry;
using TrendPictures::Picture;

const platform::com::ClassRegistration kClass(std::string(ctrlStdTrend::ProgID),
                                              platform::com::factoryOf<ctrlStdTrend>());

constexpr double kButtonTwips = 300;
constexpr std::int32_t kTimeCaption = 2100;
constexpr char kPrivateDialogs[] = "__TSY__PRIVATEDIALOGENABLED";
constexpr char kProgressTitle[] = "__TSY__ProgressTitle";

/// The buttons in the order of m_buttons, with their pictures and tooltip string ids.
struct ButtonSpec {
    const char* name;
    Picture picture;
    std::int32_t tooltip;
};
constexpr ButtonSpec kButtonSpecs[] = {
    {"cmdConfig", Picture::Config, 2109},      {"cmdAssignment", Picture::Assignment, 2110},
    {"cmdYScOpti", Picture::FitYScales, 2111}, {"cmdVOptimize", Picture::FitValues, 2101},
    {"cmdVHOptimize", Picture::FitAll, 2103},  {"cmdHOptimize", Picture::FitTime, 2102},
    {"cmdZoomM5", Picture::ZoomOut5, 2108},    {"cmdZoomM2", Picture::ZoomOut2, 2107},
    {"cmdZoomP2", Picture::ZoomIn2, 2106},     {"cmdZoomP5", Picture::ZoomIn5, 2105},
    {"chkLoop", Picture::Loupe, 2104},
};
enum Button {
    cmdConfig,
    cmdAssignment,
    cmdYScOpti,
    cmdVOptimize,
    cmdVHOptimize,
    cmdHOptimize,
    cmdZoomM5,
    cmdZoomM2,
    cmdZoomP2,
    cmdZoomP5,
    chkLoop,
};

std::string text(std::int32_t id) {
    return ToolsModule::GetLangText(LoadResString(id), "");
}

ComError notFound(const std::string& name) {
    return ComError(E_NOTIMPL, "OCX", "DD-Object " + name + " not found");
}

DDObjectRef menuRef(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Menu);
}

/// Holds the chart's drawing back for the life of the object.
class ChartUpdateLock {
public:
    explicit ChartUpdateLock(Trend& chart) : m_chart(chart) { m_chart.SetLockUpdate(true); }
    ~ChartUpdateLock() { m_chart.SetLockUpdate(false); }
    ChartUpdateLock(const ChartUpdateLock&) = delete;
    ChartUpdateLock& operator=(const ChartUpdateLock&) = delete;

private:
    Trend& m_chart;
};

void scaleAbout(double& minimum, double& maximum, double factor) {
    const double half = (maximum - minimum) / 2;
    const double middle = (minimum + maximum) / 2;
    minimum = middle - half * factor;
    maximum = middle + half * factor;
}

} // namespace

ctrlStdTrend::ctrlStdTrend() {
    QWidget* view = window();
    view->setObjectName("ctrlStdTrend");
    m_Trend = new Trend(view);
    m_Trend->setObjectName("Trend");
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // Drawn at the screen's pixel ratio: sharp at a scale factor of 2 too.
        auto* button = new PictureButton(
            [icon = TrendPictures::icon(kButtonSpecs[i].picture)](const QColor&) { return icon; },
            view);
        button->setObjectName(kButtonSpecs[i].name);
        button->resize(platform::ui::Twips::toPixelsX(kButtonTwips),
                       platform::ui::Twips::toPixelsY(kButtonTwips));
        m_buttons[i] = button;
    }
    m_buttons[chkLoop]->setCheckable(true);

    const auto on = [this](Button which, auto work) {
        QObject::connect(m_buttons[which], &QAbstractButton::clicked, m_Trend,
                         [this, which, work] { clicked(kButtonSpecs[which].name, work); });
    };
    on(cmdConfig, [this] { cmdConfig_Click(); });
    on(cmdAssignment, [this] { cmdAssignment_Click(); });
    on(cmdYScOpti, [this] { cmdYScOpti_Click(); });
    on(cmdVOptimize, [this] { cmdVOptimize_Click(); });
    on(cmdVHOptimize, [this] { cmdVHOptimize_Click(); });
    on(cmdHOptimize, [this] { cmdHOptimize_Click(); });
    on(cmdZoomM5, [this] { zoom(5); });
    on(cmdZoomM2, [this] { zoom(2); });
    on(cmdZoomP2, [this] { zoom(0.5); });
    on(cmdZoomP5, [this] { zoom(0.2); });
    on(chkLoop, [this] { chkLoop_Click(); });
    QObject::connect(m_Trend, &Trend::curveColorChanged, m_Trend,
                     [this](int curve) { onCurveColorChanged(curve); });
    QObject::connect(m_Trend, &Trend::scaleColorChanged, m_Trend,
                     [this](int scale) { onScaleColorChanged(scale); });
    layOut();
}

ctrlStdTrend::~ctrlStdTrend() {
    for (const auto& file : m_printed)
        platform::win::deleteFile(file);
}

const std::optional<DDVariable>& ctrlStdTrend::curveVariable(int slot) const {
    return m_CurveVariables.at(static_cast<std::size_t>(slot));
}

QAbstractButton* ctrlStdTrend::button(std::string_view name) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (name == kButtonSpecs[i].name)
            return m_buttons[i];
    return nullptr;
}

// ---- the component set ----------------------------------------------------------------------

std::shared_ptr<lib::IGuiContainer> ctrlStdTrend::container() const {
    if (!window())
        return nullptr;
    for (const QWidget* widget = window()->parentWidget(); widget;
         widget = widget->parentWidget()) {
        if (auto found = std::dynamic_pointer_cast<lib::IGuiContainer>(Control::ofWindow(widget)))
            return found;
    }
    return nullptr;
}

std::shared_ptr<IDDComponents> ctrlStdTrend::guard() const {
    const auto host = container();
    return host ? host->GetComponentModel(true) : nullptr;
}

// ---- IGuiCtrl ---------------------------------------------------------------------------------

void ctrlStdTrend::SetStartMenu(const std::string& vNewValue) {
    const auto set = guard();
    if (!set)
        throw notFound(vNewValue);
    const auto reference = menuRef(vNewValue);
    const auto entry = set->DDWorkerDB()->ReadObject(reference);
    if (!entry || !entry->ObjectDefinition().Compare(reference))
        throw notFound(vNewValue);
    m_StartMenuName = vNewValue;
}

std::string ctrlStdTrend::Title() {
    const auto set = guard();
    if (!set)
        return "";
    std::string title = "\"" + m_StartMenuName + "\"";
    ignoreErrors([&] {
        if (const auto menu = set->DDKernelExtension()->GetMenu(menuRef(m_StartMenuName)))
            title = ToolsModule::GetLangText(menu->Label(), "");
    });
    return title;
}

void ctrlStdTrend::SetTitle(const std::string& /*value*/) {
    throw ComError(E_NOTIMPL, "", "");
}

bool ctrlStdTrend::Enabled() {
    return window() && window()->isEnabled();
}

void ctrlStdTrend::SetEnabled(bool value) {
    if (window())
        window()->setEnabled(value);
}

void ctrlStdTrend::CollectRefreshData(platform::hart::DDObjectList& DynData) {
    CollectCurveData(true, DynData);
}

void ctrlStdTrend::SetIsOnline(bool value) {
    const bool lost = m_IsOnline && !value;
    m_IsOnline = value;
    if (lost)
        markCurvesWithoutValue();
}

void ctrlStdTrend::CollectObservedData(platform::hart::DDObjectList& ObsData) {
    CollectCurveData(false, ObsData);
}

void ctrlStdTrend::CollectCurveData(bool unreadOnly, platform::hart::DDObjectList& list) {
    if (!m_IsOnline) {
        markCurvesWithoutValue();
        return;
    }
    for (const auto& variable : m_CurveVariables) {
        if (variable && (!unreadOnly || (variable->Valid() && !variable->Available())))
            list.Add(variable->Definition());
    }
}

void ctrlStdTrend::markCurvesWithoutValue() {
    const double now = chartNow();
    for (int curve = 0; curve < kSlots; ++curve) {
        if (m_Trend->curveScale(curve) == 0 || m_Trend->curveState(curve) == Trend::kNoValue)
            continue;
        m_Trend->setCurveState(curve, Trend::kNoValue);
        m_Trend->setCurveTime(curve, now);
    }
}

bool ctrlStdTrend::IsPrivateDialogEnabled(IDDComponents& set) const {
    bool enabled = true;
    ignoreErrors([&] {
        const auto variable =
            set.DDKernel()->GetVariable(DDObjectRef(kPrivateDialogs, DDObjectKind::Variable));
        if (variable)
            enabled = variable->Value().toDouble() != 0;
    });
    return enabled;
}

void ctrlStdTrend::setToolTips() {
    for (const Button which :
         {cmdHOptimize, cmdVOptimize, cmdVHOptimize, cmdYScOpti, chkLoop, cmdZoomP5, cmdZoomP2,
          cmdZoomM2, cmdZoomM5, cmdConfig, cmdAssignment})
        m_buttons[which]->setToolTip(QString::fromStdString(text(kButtonSpecs[which].tooltip)));
}

void ctrlStdTrend::setChartLanguage(IDDComponents& set) {
    std::string language;
    ignoreErrors([&] { language = set.DDGUI()->LanguageID(); });
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    m_Trend->SetUserLanguage(language == "DE"   ? Trend::kGerman
                             : language == "FR" ? Trend::kFrench
                                                : Trend::kEnglish);
    m_Trend->SetXScText(text(kTimeCaption));
}

void ctrlStdTrend::showProgressTitle(IDDComponents& set, const char* title) const {
    ignoreErrors([&] {
        auto entry =
            set.DDWorkerDB()->ReadObject(DDObjectRef(kProgressTitle, DDObjectKind::Variable));
        const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(set.DDGUI());
        if (!entry || !bridge || !bridge->ActiveControl())
            return;
        if (title) {
            entry->MakeVariable().SetValue(Variant(std::string(title)));
            set.DDWorkerDB()->WriteObject(*entry);
        }
        bridge->ActiveControl()->ShowObject(*entry);
    });
}

void ctrlStdTrend::takeStartMenuCurves(IDDComponents& set) {
    showProgressTitle(set, "Start ...");
    m_CurveVariables = {};
    const auto kernel = set.DDKernelExtension();
    const auto menu = kernel->GetMenu(menuRef(m_StartMenuName));
    std::size_t slot = 0;
    if (menu) {
        for (std::int32_t j = 1; j <= menu->Items().Count() && slot < m_CurveVariables.size();
             ++j) {
            const auto& reference = menu->Items().Item(j).Reference();
            if (reference.Kind() != DDObjectKind::Variable)
                continue;
            const auto variable = kernel->GetVariable(reference);
            if (variable && variable->Valid())
                m_CurveVariables[slot++] = variable->GetCopy();
        }
    }
    m_CurvesTaken = true;
    showProgressTitle(set, nullptr);
}

void ctrlStdTrend::nameCurve(int slot, const DDVariable& variable) {
    const std::string label = ToolsModule::GetLangText(variable.Label(), "");
    std::string unit = ToolsModule::GetLangText(variable.UnitText(), "");
    if (unit.empty())
        unit = ToolsModule::GetLangText(variable.ConstantUnit(), "");
    m_Trend->setCurveName(slot, label);
    m_Trend->setScaleText(slot + 1, unit.empty() ? label : label + " [" + unit + "]");
}

void ctrlStdTrend::RefreshAllData() {
    const auto set = guard();
    if (!set)
        return;
    m_PrivateDialogs = IsPrivateDialogEnabled(*set);
    m_buttons[cmdAssignment]->setEnabled(m_PrivateDialogs);
    m_buttons[cmdConfig]->setEnabled(m_PrivateDialogs);
    m_Trend->SetUserDialogEnabled(m_PrivateDialogs);
    setToolTips();
    setChartLanguage(*set);
    if (!m_StartMenuName.empty()) {
        if (!m_CurvesTaken)
            takeStartMenuCurves(*set);
        for (int i = 0; i < kSlots; ++i) {
            auto& variable = m_CurveVariables[static_cast<std::size_t>(i)];
            if (!variable || !variable->Valid()) {
                m_Trend->clearCurve(i);
                m_Trend->setCurveScale(i, 0);
                variable.reset();
                continue;
            }
            auto& shown = m_ShownVariables[static_cast<std::size_t>(i)];
            if (shown && !shown->Definition().Compare(variable->Definition()))
                m_Trend->clearCurve(i);
            shown = variable;
            m_Trend->setCurveScale(i, i + 1);
            nameCurve(i, *variable);
            if (variable->Available())
                ShowObject(variable->Entry());
        }
    }
    ignoreErrors([&] {
        if (const auto manager = std::dynamic_pointer_cast<lib::IGuiManager>(set->DDGUI()))
            manager->ObservedDataChangeEvent();
    });
}

// ---- IDDDTMGUI --------------------------------------------------------------------------------

void ctrlStdTrend::SetComponentModel(const std::shared_ptr<IDDComponents>& Model) {
    if (!Model)
        return;
    ignoreErrors([&] {
        if (const auto update =
                std::dynamic_pointer_cast<platform::hart::IDDDTMGUIUpdateControl>(Model->DDGUI()))
            m_LockUpdate = update->LockUpdate();
    });
}

std::string ctrlStdTrend::LanguageID() {
    throw ComError(E_NOTIMPL, "", "");
}

double ctrlStdTrend::chartNow() {
    // The local clock in whole seconds, as the chart stamps its points.
    const double serial = platform::async::Dispatcher::current().clock().localNow();
    return std::round(serial * 86400.0) / 86400.0;
}

void ctrlStdTrend::ShowObject(const WorkerDBEntry& DDObject) {
    if (m_LockUpdate || !m_IsOnline)
        return;
    const auto& reference = DDObject.ObjectDefinition();
    for (int i = 0; i < kSlots; ++i) {
        auto& slot = m_CurveVariables[static_cast<std::size_t>(i)];
        if (!slot || !slot->Definition().Compare(reference))
            continue;
        const DDVariable& variable = DDObject.MakeVariable();
        // The curve's first value is drawn although the slot took it with the variable: else a
        // trend opened on values read already would stay empty until they are read again, and
        // for ever where they never expire.
        const bool fresh = variable.TimeStamp() != slot->TimeStamp() || m_Trend->valueCount(i) == 0;
        if (fresh && variable.Available()) {
            m_Trend->setCurveValue(i, CurveScale::GetScaledValue(variable));
            m_Trend->setCurveTime(i, chartNow());
            nameCurve(i, variable);
            if (m_Trend->valueCount(i) == 1)
                CurveScale::SetCurveScale(*m_Trend, i, variable);
        }
        slot = variable.GetCopy();
    }
}

void ctrlStdTrend::HideObject(const WorkerDBEntry& DDObject) {
    if (m_LockUpdate)
        return;
    for (int i = 0; i < kSlots; ++i) {
        const auto& slot = m_CurveVariables[static_cast<std::size_t>(i)];
        if (slot && slot->Definition().Compare(DDObject.ObjectDefinition())) {
            m_Trend->setCurveScale(i, 0);
            m_Trend->clearCurve(i);
        }
    }
}

void ctrlStdTrend::ObjectError(const WorkerDBEntry& /*DDObject*/, std::int32_t /*ItemIndex*/) {
    throw ComError(E_NOTIMPL, "", "");
}

void ctrlStdTrend::ResponseCodeError(const platform::hart::StatusByteArray& /*StatusBytes*/,
                                     const platform::hart::DDTransactionDef& /*trans*/) {
    throw ComError(E_NOTIMPL, "", "");
}

void ctrlStdTrend::EvaluationError(const std::string& /*ErrorMessage*/) {
    throw ComError(E_NOTIMPL, "", "");
}

std::int32_t ctrlStdTrend::ShowUserMessage(std::int32_t& /*DisplayId*/, std::int32_t /*Icon*/,
                                           const std::string& /*Title*/,
                                           const std::string& /*Prompt*/,
                                           const std::string& /*HelpString*/,
                                           std::int32_t /*DelayTime*/,
                                           const std::shared_ptr<DDVariable>& /*InputVar*/) {
    throw ComError(E_NOTIMPL, "", "");
}

void ctrlStdTrend::HideUserMessage(std::int32_t /*DisplayId*/) {
    throw ComError(E_NOTIMPL, "", "");
}

void ctrlStdTrend::RefreshView() {
    RefreshAllData();
}

// ---- the buttons ------------------------------------------------------------------------------

template <class Work> void ctrlStdTrend::clicked(const char* what, Work&& work) {
    try {
        work();
    } catch (const std::exception& error) {
        qWarning("%s failed: %s", what, error.what());
    }
}

void ctrlStdTrend::cmdAssignment_Click() {
    auto set = guard();
    if (!set)
        return;
    std::optional<platform::hart::DDMenu> menu;
    const auto kernel = set->DDKernel();
    ignoreErrors([&] { menu = kernel->GetMenu(menuRef(m_StartMenuName)); });
    if (!menu)
        return;
    for (std::int32_t j = 1; j <= menu->Items().Count(); ++j) {
        auto& item = menu->Items().Item(j);
        if (item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        if (const auto variable = kernel->GetVariable(item.Reference()))
            item.SetEntry(variable->Entry());
    }
    frmCurveAssignment dialog(window());
    dialog.menu = std::move(*menu);
    for (int i = 0; i < kSlots; ++i)
        dialog.SetVarField(i, m_CurveVariables[static_cast<std::size_t>(i)]);
    dialog.ShowModal();
    if (!dialog.OkPressed())
        return;
    for (int i = 0; i < kSlots; ++i)
        m_CurveVariables[static_cast<std::size_t>(i)] = dialog.VarField(i);
    set.reset();
    RefreshAllData();
}

void ctrlStdTrend::cmdConfig_Click() {
    m_Trend->showSettingsDialog();
}

void ctrlStdTrend::cmdYScOpti_Click() {
    for (int i = 0; i < kSlots; ++i)
        if (const auto& variable = m_CurveVariables[static_cast<std::size_t>(i)])
            CurveScale::SetCurveScale(*m_Trend, i, *variable);
}

double ctrlStdTrend::EarliestCurveTime() const {
    double earliest = chartNow();
    for (int curve = 0; curve < kSlots; ++curve)
        if (m_Trend->pointCount(curve) > 0)
            earliest = std::min(earliest, m_Trend->pointTime(curve, 0));
    return earliest;
}

void ctrlStdTrend::fitTime() {
    m_Trend->SetXScActualRangeMax(m_Trend->XScDataRangeMax());
    m_Trend->SetXScActualRangeMin(EarliestCurveTime());
}

void ctrlStdTrend::fitValues() {
    for (int scale = 1; scale <= Trend::kScales; ++scale) {
        if (!m_Trend->scaleFits(scale))
            continue;
        m_Trend->setScaleShownMax(scale, m_Trend->scaleDataMax(scale));
        m_Trend->setScaleShownMin(scale, m_Trend->scaleDataMin(scale));
    }
}

void ctrlStdTrend::cmdHOptimize_Click() {
    ChartUpdateLock lock(*m_Trend);
    fitTime();
}

void ctrlStdTrend::cmdVOptimize_Click() {
    ChartUpdateLock lock(*m_Trend);
    fitValues();
}

void ctrlStdTrend::cmdVHOptimize_Click() {
    ChartUpdateLock lock(*m_Trend);
    fitTime();
    fitValues();
}

void ctrlStdTrend::zoom(double factor) {
    ChartUpdateLock lock(*m_Trend);
    for (int scale = 1; scale <= Trend::kScales; ++scale) {
        double minimum = m_Trend->scaleShownMin(scale);
        double maximum = m_Trend->scaleShownMax(scale);
        scaleAbout(minimum, maximum, factor);
        m_Trend->setScaleShownMin(scale, minimum);
        m_Trend->setScaleShownMax(scale, maximum);
    }
    double minimum = m_Trend->XScActualRangeMin();
    double maximum = m_Trend->XScActualRangeMax();
    scaleAbout(minimum, maximum, factor);
    m_Trend->SetXScActualRangeMin(minimum);
    m_Trend->SetXScActualRangeMax(maximum);
}

void ctrlStdTrend::chkLoop_Click() {
    m_Trend->SetZoomEnabled(m_buttons[chkLoop]->isChecked());
}

void ctrlStdTrend::onCurveColorChanged(int curve) {
    if (curve >= 0 && curve < Trend::kScales)
        m_Trend->setScaleColor(curve + 1, m_Trend->curveColor(curve));
}

void ctrlStdTrend::onScaleColorChanged(int scale) {
    if (scale >= 1 && scale <= Trend::kScales)
        m_Trend->setCurveColor(scale - 1, m_Trend->scaleColor(scale));
}

// ---- layout -----------------------------------------------------------------------------------

void ctrlStdTrend::onResize() {
    layOut();
}

void ctrlStdTrend::layOut() {
    QWidget* view = window();
    if (!view)
        return;
    const int width = view->width();
    const int height = view->height();
    const auto at = [this](Button which, int x, int y) { m_buttons[which]->move(x, y); };
    const auto& b = m_buttons;
    at(cmdConfig, 0, 0);
    at(cmdAssignment, 0, b[cmdConfig]->height());
    at(cmdVHOptimize, 0, height - b[cmdVHOptimize]->height());
    at(cmdVOptimize, 0, b[cmdVHOptimize]->y() - b[cmdVOptimize]->height());
    at(cmdYScOpti, 0, b[cmdVOptimize]->y() - b[cmdYScOpti]->height());
    const int row = b[cmdVHOptimize]->y();
    at(cmdHOptimize, b[cmdVHOptimize]->width(), row);
    at(chkLoop, (width - b[cmdVHOptimize]->width()) / 2, row);
    at(cmdZoomM2, b[chkLoop]->x() - b[cmdZoomM2]->width(), row);
    at(cmdZoomM5, b[cmdZoomM2]->x() - b[cmdZoomM5]->width(), row);
    at(cmdZoomP2, b[chkLoop]->x() + b[chkLoop]->width(), row);
    at(cmdZoomP5, b[cmdZoomP2]->x() + b[cmdZoomP5]->width(), row);
    const int left = b[cmdVHOptimize]->width();
    const int bottom = b[cmdVHOptimize]->height();
    if (width - left > 0 && height - bottom > 0) {
        m_Trend->setGeometry(left, 0, width - left, height - bottom);
        m_Trend->setVisible(true);
    } else {
        m_Trend->setVisible(false);
    }
}

// ---- IDDPrint ---------------------------------------------------------------------------------

bool ctrlStdTrend::DoPrint(const std::string& /*FunctionID*/, const std::string& PrintType,
                           Variant& PrintResult) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto comma = PrintType.find(',', start);
        parts.push_back(PrintType.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 3)
        return false;
    std::string kind = parts[0];
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const auto width = Variant(parts[1]).toInt32();
    const auto height = Variant(parts[2]).toInt32();
    // Only pictures the documentation can show, of a size that can be drawn; anything else is
    // left to another view, with the chart as it is.
    if ((kind != "EMF" && kind != "BMP") || width < 1 || height < 1 || width > kLargestPrintSide ||
        height > kLargestPrintSide)
        return false;
    std::optional<std::filesystem::path> path;
    std::string failure;
    m_Trend->SetLockUpdate(true);
    const std::int16_t state = m_Trend->saveState();
    trapErrors([&] { path = print(kind, width, height); },
               [&](const ComError& error) { failure = error.description(); });
    ignoreErrors([&] {
        // The print's plain look is the printer's alone: the screen gets the user's chart back.
        m_Trend->restoreState(state, true);
        m_Trend->SetLockUpdate(false);
    });
    if (!path) {
        // The documentation goes without the picture; the user learns why (a full disk, the
        // file size limit), as of any failure of a print.
        if (!failure.empty())
            ignoreErrors([&] {
                if (const auto set = guard())
                    set->DDGUI()->EvaluationError("Error On Printing: " +
                                                  lib::Tools().FilterCtrlChars(failure));
            });
        return false;
    }
    PrintResult = Variant(path->string());
    return true;
}

std::optional<std::filesystem::path> ctrlStdTrend::print(const std::string& kind,
                                                         std::int32_t width, std::int32_t height) {
    for (int curve = 0; curve < Trend::kCurves; ++curve)
        if (m_Trend->curveScale(curve) != 0 && m_Trend->curveNumber(curve) == -1)
            m_Trend->setCurveNumber(curve, curve);
    m_Trend->SetRuler(false);
    m_Trend->SetBorderStyle(0);
    m_Trend->SetCurveButtons(false);
    m_Trend->SetDockingScales(false);
    m_Trend->SetFollowModeButton(false);

    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        m_Trend->draw(painter, 0, 0, width, height, 0, 3);
    }
    std::string bytes;
    if (kind == "EMF") {
        bytes = EnhancedMetafile::fromPicture(picture, QSize(width, height),
                                              EnhancedMetafile::screen());
    } else {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "BMP"))
            throw ComError(platform::com::E_FAIL, "ctrlStdTrend", "cannot encode the bitmap");
        bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    }
    // Held locked while it lives, so that the next run that documents the trend can tell it
    // from a picture that a killed run left behind.
    auto path = platform::win::writeTempFile("TSY", "." + kind, bytes, {},
                                             platform::win::TempFileLock::Held);
    m_printed.push_back(path);
    return path;
}

} // namespace ctrl
