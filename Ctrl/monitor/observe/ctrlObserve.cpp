/*
 * Shows the variables of one menu as a vertical list of bars and keeps that list in step with the
 * menu. RefreshAllData reads the menu, adds or removes bars and lays them out, while ShowObject
 * later carries new values to the bar found by the variable's name. Both the refresh and the
 * configuration dialog hold m_LockUpdate, and ShowObject drops what arrives in that time. Layout
 * goes through UserControl_Resize, which guards against its own resizes and repeats layOut until
 * the view's size stands still. The start menu has to be set before the first refresh, because the
 * refresh looks the menu up by that name.
 */
#include "Ctrl/monitor/observe/ctrlObserve.h"

#include "Ctrl/monitor/observe/ViewContainer.h"
#include "Ctrl/monitor/observe/ctrlBarHolder.h"
#include "Ctrl/monitor/observe/frmConfig.h"
#include "Ctrl/monitor/widgets/ctrlBarGraph.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/WindowHandles.h"

#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace ctrl {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;
using platform::hart::WorkerDBEntry;

// The constructor of this constant runs when the program loads, and that is what makes the view
// creatable by its ProgID; nothing else here refers to the constant.
const platform::com::ClassRegistration kClass(std::string(ctrlObserve::ProgID),
                                              platform::com::factoryOf<ctrlObserve>());

/// 300 twips at 96 dots per inch.
constexpr int kButtonSize = 20;

/// Bar colours by the number of bars after adding one, modulo 6: red, green, magenta, yellow,
/// cyan, blue.
constexpr std::int32_t kBarColours[6] = {0xFF0000, 0x0000FF, 0x00FF00,
                                         0xFF00FF, 0x00FFFF, 0xFFFF00};

/// To fit the view's height the bars shrink down to their design size; only below it the view
/// scrolls.
constexpr int kListTop = 1;
// layOut starts at the largest factor and goes down by the step, clamped here, so the factor never
// falls below 1.0 even when the steps do not meet it exactly.
constexpr double kSmallestBarFactor = 1.0;
constexpr double kBarFactorStep = 0.05;

/// Numeric and time types: the only kinds a later refresh adds bars for.
bool isNumericOrTime(platform::hart::DDVariableTypeCode code) {
    // Both ranges are closed: codes 4 to 10 and those above 15 get no bar on a later refresh. The
    // first build does not ask this test.
    return (code >= 0 && code <= 3) || (code >= 11 && code <= 15);
}

QPixmap configPicture() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QColor colours[] = {QColor(220, 0, 0), QColor(0, 170, 0), QColor(0, 0, 220)};
    const int lengths[] = {12, 8, 10};
    // The rows start at y 2, 7 and 12 and are 3 pixels high, so the last one ends at y 14, inside
    // the 16-pixel picture.
    for (int row = 0; row < 3; ++row) {
        painter.fillRect(QRect(2, 2 + row * 5, lengths[row], 3), colours[row]);
        painter.setPen(Qt::black);
        painter.drawLine(1, 1 + row * 5, 1, 5 + row * 5);
    }
    return picture;
}

int wholeRound(double value) {
    return static_cast<int>(platform::com::roundHalfEven(value));
}

} // namespace

ctrlObserve::ctrlObserve()
    : m_controls(*window(), platform::ui::ScaleMode::Pixels), m_btConfig(new QToolButton(window())),
      m_VScroll(new QScrollBar(Qt::Vertical, window())) {
    QWidget* self = window();
    self->setObjectName("ctrlObserve");
    self->setAutoFillBackground(true);
    m_btConfig->setObjectName("btConfig");
    m_btConfig->setIcon(configPicture());
    m_btConfig->setIconSize(QSize(16, 16));
    m_btConfig->setAutoRaise(false);
    m_btConfig->resize(kButtonSize, kButtonSize);
    m_btConfig->hide();
    // Qt does not allow an exception to leave a slot, so errors end here as a warning in the log.
    QObject::connect(m_btConfig, &QToolButton::clicked, m_btConfig, [this] {
        trapErrors([&] { btConfig_Click(); },
                   [](const ComError& e) { qWarning("observe configuration: %s", e.what()); });
    });
    m_VScroll->setObjectName("VScroll");
    m_VScroll->resize(kButtonSize, m_VScroll->height());
    m_VScroll->hide();
    // A scroll step runs the whole layout again; layOut reads the scroll bar's value and places
    // the bars from it.
    QObject::connect(m_VScroll, &QScrollBar::valueChanged, m_VScroll, [this] {
        trapErrors([&] { UserControl_Resize(); },
                   [](const ComError& e) { qWarning("observe layout: %s", e.what()); });
    });
    // The handle is taken once and kept, so that each later unhooking names the same window as
    // this hooking.
    m_hwnd = platform::ui::WindowHandles::of(*self);
    MouseWheelHook::HookMouseWheel(m_hwnd, *this);
}

ctrlObserve::~ctrlObserve() {
    MouseWheelHook::UnhookMouseWheel(m_hwnd);
}

void ctrlObserve::onTerminate() {
    MouseWheelHook::UnhookMouseWheel(m_hwnd);
    // Gives up this list's shared hold on the bar objects.
    m_Bars.clear();
}

std::int32_t ctrlObserve::ViewHwnd() {
    return m_hwnd;
}

void ctrlObserve::BarChanged(const std::string& /*Index*/) {}

// ---- IGuiCtrl -------------------------------------------------------------------------------

void ctrlObserve::SetStartMenu(const std::string& vNewValue) {
    m_startMenu = vNewValue;
    // The language comes from the surrounding container, with English when it names none.
    // SetLanguageID may replace it later.
    m_language = ViewContainer::ParentLanguage(window()).value_or("en");
}

bool ctrlObserve::QueryClose() {
    MouseWheelHook::UnhookMouseWheel(m_hwnd);
    return false;
}

void ctrlObserve::RefreshAllData() {
    // Values arriving through ShowObject during the refresh are dropped, since the bar list is
    // changing. The scope guard lifts the lock on the early returns too.
    m_LockUpdate = true;
    const platform::com::ScopeExit unlock([this] { m_LockUpdate = false; });
    const auto set = ViewContainer::ComponentSet(window());
    if (!set)
        return;
    // A failure ends the refresh early; what was built stays, and the view never raises from
    // here (the container refreshes all its views in a row).
    ignoreErrors([&] {
        const std::optional<platform::hart::DDMenu> menu = ToolsModule::StartMenuWithProgress(
            set->DDKernelExtension(), DDObjectRef(m_startMenu, DDObjectKind::Menu),
            /*showProgress=*/true);
        if (!menu)
            return;
        // The test is whether there are bars, not whether this is the first call: a refresh that
        // ended with no bars is followed by another full build. That build takes each variable
        // entry whatever its type.
        if (m_Bars.empty()) {
            for (const auto& item : menu->Items())
                if (item.Entry() &&
                    item.Entry()->ObjectDefinition().Kind() == DDObjectKind::Variable)
                    addBarFor(item.Entry()->MakeVariable());
        } else {
            for (const auto& item : menu->Items()) {
                if (!item.Entry() ||
                    item.Entry()->ObjectDefinition().Kind() != DDObjectKind::Variable)
                    continue;
                const DDVariable& variable = item.Entry()->MakeVariable();
                if (isNumericOrTime(variable.TypeInfo().TypeCode()) &&
                    !findBar(item.Entry()->ObjectDefinition().Name()))
                    addBarFor(variable);
            }
            // The names are copied first and the bars removed afterwards, because removeBar erases
            // from m_Bars and would invalidate the loop over it. The copies also keep the name
            // valid while its list entry is destroyed.
            std::vector<std::string> gone;
            for (const auto& [name, bar] : m_Bars) {
                const bool listed = std::any_of(
                    menu->Items().begin(), menu->Items().end(), [&name = name](const auto& item) {
                        return item.Entry() && item.Entry()->ObjectDefinition().Name() == name;
                    });
                if (!listed)
                    gone.push_back(name);
            }
            for (const auto& name : gone)
                removeBar(name);
        }
        // If no bar came out of the refresh, the layout on the next line hides the button again.
        m_btConfig->show();
        UserControl_Resize();
        ViewContainer::ObservedDataChanged(set);
    });
}

void ctrlObserve::addBarFor(const DDVariable& variable) {
    const std::string& name = variable.Definition().Name();
    if (!AddBar(name))
        return;
    // AddBar has just put the bar in the list, so findBar cannot answer null here. A failing
    // refresh of the bar is swallowed and only this bar is taken back.
    if (!ignoreErrors([&] { findBar(name)->RefreshVariable(variable); }))
        removeBar(name);
}

bool ctrlObserve::AddBar(const std::string& name) {
    platform::ui::Extender* site = nullptr;
    // A name used already (a variable listed twice) gets no second bar.
    if (!ignoreErrors([&] { site = &m_controls.Add(ctrlBarHolder::ProgID, name); }))
        return false;
    site->ZOrder(0);
    site->SetVisible(true);
    const auto holder = std::dynamic_pointer_cast<ctrlBarHolder>(site->Object());
    // An object of another type is removed at once, so that its name does not stay taken in
    // m_controls without an entry in m_Bars.
    if (!holder) {
        m_controls.Remove(name);
        return false;
    }
    holder->SetIndex(name);
    holder->SetBarVisible(true);
    m_Bars.emplace_back(name, holder);
    // The size already counts the new bar: the first bar takes index 1, the sixth index 0 and the
    // seventh index 1 again.
    holder->SetBarColor(kBarColours[m_Bars.size() % 6]);
    return true;
}

void ctrlObserve::removeBar(const std::string& name) {
    // m_controls and m_Bars hold the same bars under the same names, so a bar has to leave both.
    m_controls.Remove(name);
    m_Bars.erase(std::remove_if(m_Bars.begin(), m_Bars.end(),
                                [&](const auto& bar) { return bar.first == name; }),
                 m_Bars.end());
}

std::shared_ptr<ctrlBarHolder> ctrlObserve::findBar(const std::string& name) const {
    const auto found = std::find_if(m_Bars.begin(), m_Bars.end(),
                                    [&](const auto& bar) { return bar.first == name; });
    // Null means that no bar has this name; ShowObject relies on it to pass over variables of
    // other views.
    return found == m_Bars.end() ? nullptr : found->second;
}

// ---- IGuiCtrl2 ------------------------------------------------------------------------------

void ctrlObserve::CollectObservedData(platform::hart::DDObjectList& ObsData) {
    for (const auto& [name, bar] : m_Bars) {
        // A bar may have no variable yet, so its presence is tested before its validity. Hidden
        // bars are left out and so cause no cyclic reading.
        const auto& variable = bar->CurrentVariable();
        if (bar->BarVisible() && variable && variable->Valid())
            ObsData.Add(variable->Definition());
    }
}

// ---- IDDDTMGUI ------------------------------------------------------------------------------

void ctrlObserve::ShowObject(const WorkerDBEntry& DDObject) {
    if (m_LockUpdate)
        return;
    if (DDObject.ObjectDefinition().Kind() == DDObjectKind::Variable) {
        const DDVariable& variable = DDObject.MakeVariable();
        if (variable.Available() && !variable.ToBeWritten())
            if (const auto bar = findBar(DDObject.ObjectDefinition().Name()))
                bar->RefreshVariable(variable);
    }
    // Runs for each object that gets past the lock, even when no bar took a value from it.
    UserControl_Resize();
}

// ---- configuration and wheel ----------------------------------------------------------------

void ctrlObserve::btConfig_Click() {
    m_LockUpdate = true;
    {
        const platform::com::ScopeExit unlock([this] { m_LockUpdate = false; });
        // The dialog is built once and reused. The QPointer turns null if the dialog is destroyed
        // with its owner, and then a new one is made.
        if (!m_dialog)
            m_dialog = new frmConfig(window());
        m_dialog->SetParent(this);
        // Must follow SetParent, since Update reads the bars through the parent and returns at
        // once without one.
        m_dialog->Update();
        platform::ui::runModal(*m_dialog);
    }
    // The dialog can hide or show bars, which changes what CollectObservedData answers, so the
    // container is told once the lock is off.
    ViewContainer::ObservedDataChanged(ViewContainer::ComponentSet(window()));
}

std::int32_t ctrlObserve::OnMouseWheel(std::int32_t /*message*/, std::int32_t wParam,
                                       std::int32_t /*lParam*/) {
    return MouseWheelHook::ScrollOneUnit(*m_VScroll, *window(), wParam);
}

// ---- layout ---------------------------------------------------------------------------------

void ctrlObserve::UserControl_Resize() {
    if (m_layingOut || !window())
        return;
    // The view sets its own size below; the resize that causes must not lay it out halfway.
    m_layingOut = true;
    const platform::com::ScopeExit done([this] { m_layingOut = false; });
    // A size the view gives itself takes one more round; two more always settle it.
    for (int round = 0; round < 3; ++round) {
        // Equal sizes before and after mean that the layout was made for the size the view really
        // has.
        const QSize before = window()->size();
        layOut();
        if (window()->size() == before)
            break;
    }
}

void ctrlObserve::layOut() {
    QWidget* self = window();
    if (m_Bars.empty()) {
        m_btConfig->hide();
        return;
    }
    m_btConfig->show();
    m_btConfig->setEnabled(true);
    // The bars get what the button column and a one-pixel gap leave: a view 300 wide with a
    // 20-pixel button gives 279. In a very narrow view this is negative, hence the clamps to 0
    // below.
    int W = self->width() - m_btConfig->width() - 1;
    // The largest size at which every shown bar fits the view's height.
    const auto heightAt = [&](double factor) {
        int total = 0;
        for (const auto& [name, bar] : m_Bars)
            if (bar->shown())
                total += bar->barGraph().heightFor(std::max(W, 0), factor) + 1;
        return total;
    };
    double factor = ctrlBarGraph::kLargestViewFactor;
    while (factor > kSmallestBarFactor && heightAt(factor) > self->height())
        factor = std::max(kSmallestBarFactor, factor - kBarFactorStep);
    for (const auto& [name, bar] : m_Bars)
        bar->barGraph().SetLargestSizeFactor(factor);
    // The list begins one pixel below the top edge, as each bar does below the one before it,
    // so that the first bar's markers do not sit on the window's edge.
    int T = kListTop;
    // S becomes the height of the tallest bar and is the distance of one scroll step. Starting at
    // 1 keeps the divisions below from dividing by zero when each bar has height 0.
    int S = 1;
    for (const auto& [name, bar] : m_Bars) {
        QWidget* barWindow = bar->window();
        barWindow->resize(std::max(W, 0), barWindow->height());
        // The bar works out its own size from the width just given, so its height and width are
        // read only after this call.
        bar->UserControl_Resize();
        // Each shown bar takes its height and the one-pixel gap below it, so that the list
        // scrolled to its end shows the last bar whole above the bottom edge.
        if (barWindow->height() > 0)
            T += barWindow->height() + 1;
        W = std::max(W, barWindow->width());
        S = std::max(S, barWindow->height());
    }
    W += m_btConfig->width() + 1;
    const int scrollTop = m_btConfig->height() + 1;
    // The view must hold the button and a scroll bar at least as tall: with a 20-pixel button, 42
    // pixels. After growing, this pass stops and the next round lays out at the new height.
    if (2 * scrollTop > self->height()) {
        self->resize(self->width(), 2 * scrollTop);
        return;
    }
    if (self->width() != W)
        self->resize(W, self->height());
    m_btConfig->move(W - m_btConfig->width(), 0);
    const int innerHeight = self->height();
    if (innerHeight < T) {
        // The scroll bar's signal would ask for another layout, so it stays silent while this one
        // sets range and value.
        const QSignalBlocker quiet(m_VScroll);
        m_VScroll->show();
        m_VScroll->setMinimum(0);
        // Adding 0.5 before rounding makes a started step count. With six bars of 50 pixels T is 1
        // + 6 * 51 = 307; at a height of 200 this gives 107 / 50 + 0.5 = 2.64, so 3 steps.
        m_VScroll->setMaximum(wholeRound(static_cast<double>(T - innerHeight) / S + 0.5));
        m_VScroll->setSingleStep(1);
        m_VScroll->setPageStep(std::max(1, innerHeight / S));
        if (m_VScroll->value() > m_VScroll->maximum())
            m_VScroll->setValue(m_VScroll->maximum());
        m_VScroll->setGeometry(m_btConfig->x(), scrollTop, m_btConfig->width(),
                               innerHeight - scrollTop);
    } else {
        const QSignalBlocker quiet(m_VScroll);
        m_VScroll->hide();
        m_VScroll->setValue(0);
    }
    int Y = kListTop - m_VScroll->value() * S;
    // The last step may go past the end and is pulled back. With T 307, height 200, S 50 and value
    // 3, Y is 1 - 150 = -149; since 200 > -149 - 1 + 307 = 157, Y becomes 200 - 307 + 1 = -106 and
    // the list ends at the bottom edge.
    if (Y < kListTop && innerHeight > Y - kListTop + T)
        Y = innerHeight - T + kListTop;
    for (const auto& [name, bar] : m_Bars) {
        QWidget* barWindow = bar->window();
        barWindow->move(0, Y);
        // A bar of height 0 is hidden and takes neither room nor gap, just as in the sum for T
        // above.
        if (barWindow->height() > 0)
            Y += barWindow->height() + 1;
    }
}

} // namespace ctrl
