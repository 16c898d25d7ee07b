/*
 * Runs a view in which the user drives a device's loop current from a bar graph slider and watches
 * the measured value and a fixed-current indicator. RefreshAllData finds the commands and
 * variables in the device description and remembers their names. CollectRefreshData then requests
 * the loop current, and ShowObject passes matching values to the bar or the indicator. The switch
 * and the slider both lead to SendFixedCurrent, and LifeSignal turns the device's answer into an
 * error line. m_LockUpdate keeps incoming objects out while the view itself is reading or writing,
 * and QueryClose takes the device out of a fixed current that was set here.
 */
#include "Ctrl/monitor/simulation/ctrlSimulation.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/monitor/modRangeCalc.h"
#include "Ctrl/monitor/observe/ViewContainer.h"
#include "Ctrl/monitor/widgets/ctrlBarGraph.h"
#include "Ctrl/monitor/widgets/ctrlBarGraphEvents.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "Lib/common/_Tools.h"
#include "Lib/common/interfaces/MethodOutcomes.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ScopeExit.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/DDTransactionDef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/WindowHandles.h"
#include "platform/win/MessageBox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ctrl {

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::IDDComponents;
using platform::hart::WorkerDBEntry;

const platform::com::ClassRegistration kClass(std::string(ctrlSimulation::ProgID),
                                              platform::com::factoryOf<ctrlSimulation>());

// Names the stored variable that showProgress reads and, for a non-empty text, fills before
// showing it.
constexpr char kProgressTitle[] = "__TSY__ProgressTitle";
// Method names looked up by runHook; a device description that does not define them runs without
// hooks.
constexpr char kPreHook[] = "__TSY__PreSimulationMethod";
constexpr char kPostHook[] = "__TSY__PostSimulationMethod";
// Dynamic property that holds a title's text number; UpdateTexts adds 4000 to it to get the
// resource id.
constexpr char kTagProperty[] = "tag";
// Pixels the content moves per scroll bar step; layOut divides by it for the range and multiplies
// by it for the offset, so both must use the same value.
constexpr int kScrollUnit = 4;
// Cell size shared by the picture strips, the windows onto them and the offsets; a change in just
// one of these would show parts of two cells.
constexpr int kSwitchWidth = 93;
constexpr int kCellHeight = 25;
constexpr int kSimulationFrameWidth = 110;
constexpr int kFixedCurrentFrameWidth = 137;
/// The caption the indicator shows while the device reports a fixed current.
constexpr char kCurrentFixed[] = "Current Fixed|de|Strom fixiert";

QFont titleFont() {
    QFont font("Sans Serif");
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

// The outline rectangle is one pixel smaller than the fill because drawRect with a one-pixel pen
// covers an extra pixel at the right and bottom. In a cell 93 wide both end at x 91.
void drawButton(QPainter& painter, const QRect& cell, const QColor& face, const QColor& text,
                const QString& caption) {
    painter.fillRect(cell.adjusted(1, 1, -1, -1), face);
    painter.setPen(face.darker(180));
    painter.drawRect(cell.adjusted(1, 1, -2, -2));
    painter.setPen(text);
    painter.drawText(cell, Qt::AlignCenter, caption);
}

/// Two columns (plain, with focus rectangle) by three rows (off, pressed, on).
QPixmap switchStrip() {
    QPixmap strip(2 * kSwitchWidth, 3 * kCellHeight);
    // The frame shows round the buttons, in whatever colour the palette gave it.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setFont(titleFont());
    // The column is chosen by keyboard focus and the row by switch state, so the window's x and y
    // offsets can be changed independently of each other.
    for (int column = 0; column < 2; ++column) {
        const int left = column * kSwitchWidth;
        drawButton(painter, QRect(left, 0, kSwitchWidth, kCellHeight), QColor(64, 64, 64),
                   QColor(200, 200, 200), "Simulation");
        drawButton(painter, QRect(left, kCellHeight, kSwitchWidth, kCellHeight),
                   QColor(150, 150, 150), Qt::black, {});
        drawButton(painter, QRect(left, 2 * kCellHeight, kSwitchWidth, kCellHeight),
                   QColor(0, 230, 0), Qt::black, "Simulation");
        // The dotted focus line runs from x 4 to 88 in a cell of 93 pixels, which leaves four
        // pixels on either side; the brush is switched off so that the caption stays visible.
        if (column == 1) {
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            for (int row = 0; row < 3; ++row)
                painter.drawRect(
                    QRect(left + 4, row * kCellHeight + 4, kSwitchWidth - 9, kCellHeight - 9));
        }
    }
    return strip;
}

/// Row 0 not fixed (dark red), row 1 fixed (bright red with the yellow `caption`).
QPixmap indicatorStrip(const QString& caption) {
    QPixmap strip(120, 2 * kCellHeight);
    // The buttons leave a pixel's ring round each cell: the frame shows there, not stale memory.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setFont(titleFont());
    // The caption is left out of the dark row, so the text appears just when the bright cell is
    // moved into the window.
    drawButton(painter, QRect(0, 0, 120, kCellHeight), QColor(96, 0, 0), QColor(96, 0, 0), {});
    drawButton(painter, QRect(0, kCellHeight, 120, kCellHeight), QColor(255, 0, 0),
               QColor(255, 255, 0), caption);
    return strip;
}

/// A frame in its design colour, or in a dark palette in the palette's colour of `darkRole`.
QWidget* frame(QWidget* parent, const char* name, int width, const QColor& colour,
               QPalette::ColorRole darkRole) {
    // The new widget belongs to its parent, which deletes it.
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->resize(width, 57);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window,
                     platform::ui::Contrast::designGround(colour, palette, darkRole));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

/// Widens `frame` where its title needs more room than the design width (the title font is
/// wider here than where the sizes were drawn, and translations are longer), and keeps the
/// picture in its middle.
void fitTitle(QWidget* frame, QLabel* title, QWidget* picture, int designWidth) {
    // Example: a title 150 pixels wide in a frame designed for 110 needs 158, so the frame grows
    // to 158 and a picture 93 wide moves to x 32. A shorter text later brings the frame back to
    // its design width, since the width is worked out afresh from designWidth.
    const int needed = title->fontMetrics().horizontalAdvance(title->text()) + 8;
    const int width = std::max(designWidth, needed);
    frame->resize(width, frame->height());
    title->setGeometry(0, 0, width, title->height());
    picture->move((width - picture->width()) / 2, picture->y());
}

// Creates a title across the top of the frame. The text colour is derived from the frame's window
// colour, so the frame must have its palette before this is called.
QLabel* title(QWidget* frame, const char* name, int tag) {
    auto* label = new QLabel(frame);
    label->setObjectName(name);
    label->setFont(titleFont());
    QPalette onFrame = label->palette();
    onFrame.setColor(QPalette::WindowText,
                     platform::ui::Contrast::readableOn(frame->palette().color(QPalette::Window),
                                                        frame->palette()));
    label->setPalette(onFrame);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(0, 0, frame->width(), 27);
    label->setProperty(kTagProperty, tag);
    return label;
}

} // namespace

/// A window onto one cell of a picture strip: the strip is moved inside the window, as an
/// image inside a picture box.
class SpriteWindow final : public QWidget {
public:
    SpriteWindow(QWidget* parent, QPixmap strip) : QWidget(parent), m_strip(std::move(strip)) {}
    /// Offset of the strip inside the window (zero or negative).
    QPoint offset() const { return m_offset; }
    // Moves the strip and schedules a repaint; the window itself stays in place.
    void setOffset(QPoint offset) {
        m_offset = offset;
        update();
    }
    void setOffsetX(int x) { setOffset(QPoint(x, m_offset.y())); }
    void setOffsetY(int y) { setOffset(QPoint(m_offset.x(), y)); }
    void setStrip(QPixmap strip) {
        m_strip = std::move(strip);
        update();
    }
    // Receives mouse button, focus and key press events before the normal widget handling; it may
    // stay empty, as it does for the indicator, which takes no input.
    std::function<void(QEvent&)> handler;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(m_offset, m_strip);
    }
    // The handler sees the event first and QWidget::event still runs afterwards, so the handler
    // adds to the default behaviour and cannot swallow an event. A ComError from the handler is
    // logged here, not passed on into Qt's event dispatch.
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::KeyPress:
            if (handler)
                trapErrors([&] { handler(*e); },
                           [](const ComError& error) { qWarning("switch: %s", error.what()); });
            break;
        default:
            break;
        }
        return QWidget::event(e);
    }

private:
    QPixmap m_strip;
    QPoint m_offset;
};

// Passes slider changes from the bar graph to the view. It holds a plain reference, so the view
// must outlive every call made through it.
class ctrlSimulation::BarGraphEvents final : public ctrlBarGraphEvents {
public:
    explicit BarGraphEvents(ctrlSimulation& view) : m_view(view) {}
    // The value arrives by reference but is handed on by value, so the view cannot alter what the
    // slider reports.
    void SliderValueChange(double& newValue) override {
        trapErrors([&] { m_view.SliderValueChange(newValue); },
                   [](const ComError& e) { qWarning("simulation slider: %s", e.what()); });
    }

private:
    ctrlSimulation& m_view;
};

// Builds the controls in dependency order: frames before their titles, titles before fitTitles,
// and the bar graph before anything that calls layOut. Names, texts and units from the device come
// later, through RefreshAllData.
ctrlSimulation::ctrlSimulation()
    : m_controls(*window(), platform::ui::ScaleMode::Pixels),
      m_events(std::make_shared<BarGraphEvents>(*this)) {
    QWidget* self = window();
    self->setObjectName("ctrlSimulation");
    picSimulationFrame =
        frame(self, "picSimulationFrame", kSimulationFrameWidth, Qt::white, QPalette::Base);
    lblSimulation = title(picSimulationFrame, "lblSimulation", 100);
    lblSimulation->setText("Simulation Switch");
    picSimulation = new SpriteWindow(picSimulationFrame, switchStrip());
    picSimulation->setObjectName("picSimulation");
    picSimulation->setGeometry(8, 27, kSwitchWidth, kCellHeight);
    picSimulation->setFocusPolicy(Qt::StrongFocus);
    picSimulation->handler = [this](QEvent& event) {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
            // Pressing only changes the picture; the switching happens at release, so the user can
            // still back out by moving off the switch.
            if (static_cast<QMouseEvent&>(event).button() == Qt::LeftButton)
                ShowSwitchState(true);
            break;
        case QEvent::MouseButtonRelease: {
            const auto& mouse = static_cast<QMouseEvent&>(event);
            // Taking the focus sends a FocusIn event, which moves the strip to the column with the
            // focus rectangle.
            picSimulation->setFocus();
            if (mouse.button() != Qt::LeftButton)
                break;
            const QPoint at = mouse.position().toPoint();
            // Qt delivers the release to the widget that was pressed even when the pointer has
            // left it, so the position decides whether this counts as a click. Outside, nothing is
            // toggled and the next call just removes the pressed look.
            if (at.x() >= 0 && at.x() <= picSimulation->width() && at.y() >= 0 &&
                at.y() <= picSimulation->height())
                ToggleSimulation();
            ShowSwitchState(false);
            break;
        }
        case QEvent::FocusIn:
            // An x offset of minus one cell width, here -93, brings the second column into view;
            // FocusOut returns to 0.
            picSimulation->setOffsetX(-picSimulation->width());
            break;
        case QEvent::FocusOut:
            picSimulation->setOffsetX(0);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent&>(event).key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                ToggleSimulation();
                ShowSwitchState(false);
            }
            break;
        }
        default:
            break;
        }
    };
    picFixedCurrentFrame = frame(self, "picFixedCurrentFrame", kFixedCurrentFrameWidth,
                                 QColor(224, 224, 224), QPalette::Button);
    lblFixedCurrent = title(picFixedCurrentFrame, "lblFixedCurrent", 101);
    lblFixedCurrent->setText("Fixed Current Out Status");
    picFixedCurrent = new SpriteWindow(
        picFixedCurrentFrame, indicatorStrip(QString::fromStdString(translated(kCurrentFixed))));
    picFixedCurrent->setObjectName("picFixedCurrent");
    picFixedCurrent->setGeometry(8, 27, 120, kCellHeight);
    // Only the titles are fitted at this point, since layOut needs the bar graph, which is created
    // further down.
    fitTitles();

    lblErrorReport = new QLabel(self);
    lblErrorReport->setObjectName("lblErrorReport");
    lblErrorReport->setTextFormat(Qt::PlainText);
    lblErrorReport->setStyleSheet("background: yellow; color: red; font-weight: bold;");
    lblErrorReport->resize(lblErrorReport->width(), 19);
    lblErrorReport->hide();

    VScroll = new QScrollBar(Qt::Vertical, self);
    VScroll->setObjectName("VScroll");
    VScroll->resize(17, VScroll->height());
    VScroll->setSingleStep(1);
    VScroll->hide();
    // Scrolling has no separate code path: layOut reads the scroll bar's value and places
    // everything anew. The scroll bar is also the connection's context object, so the connection
    // ends with it.
    QObject::connect(VScroll, &QScrollBar::valueChanged, VScroll, [this] { layOut(); });

    m_BarGraphHost = &m_controls.Add(ctrlBarGraph::ProgID, "ctrlBarGraph");
    m_BarGraphHost->SetVisible(true);
    m_BarGraphHost->ZOrder(0);
    // The host positions and shows the control, while this pointer gives access to its own
    // methods; both refer to the same bar graph.
    m_BarGraph = std::dynamic_pointer_cast<ctrlBarGraph>(m_BarGraphHost->Object());
    m_BarGraph->setSink(m_events);
    m_BarGraph->SetLargestSizeFactor(ctrlBarGraph::kLargestViewFactor);
    m_BarGraph->SetSliderVisible(true);
    // The slider stays locked until ToggleSimulation switches the simulation on.
    m_BarGraph->SetSliderEnabled(false);
    m_BarGraph->SetBorderStyle(0);
    m_BarGraph->SetBarColor(OleColor::kYellow);
    m_BarGraph->SetScaleInteractive(false);
    m_BarGraph->SetRange(0, 22);

    // The handle is stored so that the hook can be removed later under the same value, without
    // asking the window again.
    m_hwnd = platform::ui::WindowHandles::of(*self);
    MouseWheelHook::HookMouseWheel(m_hwnd, *this);
}

// The hook was given a reference to this object, so it must be gone before the object is.
// QueryClose and onTerminate remove it earlier on their paths; this covers a view that is
// destroyed without them.
ctrlSimulation::~ctrlSimulation() {
    MouseWheelHook::UnhookMouseWheel(m_hwnd);
}

// Gives up this object's share of the bar graph. Methods that lay out or show values use that
// pointer and must not be called afterwards.
void ctrlSimulation::onTerminate() {
    MouseWheelHook::UnhookMouseWheel(m_hwnd);
    m_BarGraph.reset();
}

// The result depends on m_ViewLanguage at the time of the call, so a change of language must be
// followed by UpdateTexts.
std::string ctrlSimulation::translated(const std::string& text) const {
    return ToolsModule::GetLangText(text, m_ViewLanguage);
}

void ctrlSimulation::SetLanguageID(const std::string& Language) {
    m_ViewLanguage = Language;
    UpdateTexts();
}

// The argument is ignored: the language comes from the parent view, or is "en" when the parent has
// none.
void ctrlSimulation::SetStartMenu(const std::string& /*vNewValue*/) {
    m_ViewLanguage = ViewContainer::ParentLanguage(window()).value_or("en");
    UpdateTexts();
}

// Reloads both titles and the indicator picture in the current language. With tags 100 and 101 the
// resource numbers are 4100 and 4101; a title whose resource text is empty keeps the text it has.
void ctrlSimulation::UpdateTexts() {
    for (QLabel* label : {lblSimulation, lblFixedCurrent}) {
        bool isNumber = false;
        const int tag = label->property(kTagProperty).toInt(&isNumber);
        if (!isNumber || tag == 0)
            continue;
        if (const std::string text = LoadResString(tag + 4000); !text.empty())
            label->setText(QString::fromStdString(translated(text)));
    }
    // The caption is drawn into the indicator's picture; its name tells it to a screen reader.
    const QString caption = QString::fromStdString(translated(kCurrentFixed));
    picFixedCurrent->setStrip(indicatorStrip(caption));
    picFixedCurrent->setAccessibleName(caption);
    // The frames get their final widths first, because layOut adds up those widths to find how
    // wide the window must be.
    fitTitles();
    layOut();
}

void ctrlSimulation::fitTitles() {
    fitTitle(picSimulationFrame, lblSimulation, picSimulation, kSimulationFrameWidth);
    fitTitle(picFixedCurrentFrame, lblFixedCurrent, picFixedCurrent, kFixedCurrentFrameWidth);
}

// Requests the loop current for the cyclic refresh. Nothing is added before RefreshAllData has
// found the variable's name or while the view is busy with the database itself.
void ctrlSimulation::CollectRefreshData(platform::hart::DDObjectList& DynData) {
    if (!m_LockUpdate && !m_LoopCurrentVariable.empty())
        DynData.Add(DDObjectRef(m_LoopCurrentVariable, DDObjectKind::Variable));
}

// Walks through the command objects and returns the first with the given number, or nothing. The
// search resumes at index + 1, so it begins at 1, and -1 ends it. Entries for which the kernel
// yields no command are skipped.
std::optional<platform::hart::DDCommand>
ctrlSimulation::FindCommandByNumber(IDDComponents& set, std::int16_t number) const {
    const auto workerDB = set.DDWorkerDB();
    const auto kernel = set.DDKernelExtension();
    std::int32_t index = 0;
    while ((index = workerDB->FindNextObject(index + 1, DDObjectKind::Command)) != -1) {
        const WorkerDBEntry entry = workerDB->Object(index);
        const auto command = kernel->GetSafeCommand(entry.MakeCommand().Definition());
        if (command && command->Number() == number)
            return command;
    }
    return std::nullopt;
}

namespace {

/// Shows `text` (or, when empty, the stored title) as progress through the GUI bridge's active
/// control; failures are ignored.
void showProgress(IDDComponents& set, const std::string& text) {
    ignoreErrors([&] {
        const auto model = set.DDKernel()->ComponentModel();
        auto entry =
            model->DDWorkerDB()->ReadObject(DDObjectRef(kProgressTitle, DDObjectKind::Variable));
        const auto bridge = std::dynamic_pointer_cast<lib::CDDDTMGUI>(model->DDGUI());
        if (!entry || !bridge)
            return;
        // An empty text leaves the stored value in the entry, so the title itself is shown.
        if (!text.empty())
            entry->MakeVariable().SetValue(Variant(text));
        if (const auto active = bridge->ActiveControl())
            active->ShowObject(*entry);
    });
}

// Looks at the command's first transaction only. Positions count from 1, and one beyond the last
// item gives nullptr. The result points to an item of the command, so the command must stay alive
// while it is used.
const platform::hart::DDDataItem* itemOf(const platform::hart::DDCommand& command, bool reply,
                                         std::int32_t position) {
    const platform::hart::DDTransaction* transaction = command.Transactions().First();
    if (!transaction)
        return nullptr;
    const auto& items = reply ? transaction->ReplyItems() : transaction->RequestItems();
    return position <= items.Count() ? &items.Item(position) : nullptr;
}

// Gives an empty name for a missing item or one without a reference; the other methods treat an
// empty name as "not found" and skip the work that needs it.
std::string referenceName(const platform::hart::DDDataItem* item) {
    return item && item->Reference() ? item->Reference()->Name() : std::string();
}

} // namespace

// Runs a hook method of the device description if there is one. False means that the run was
// reported as cancelled; a missing hook returns true, so its absence never blocks the caller.
bool ctrlSimulation::runHook(IDDComponents& set, const std::string& method) {
    const DDObjectRef reference(method, DDObjectKind::Method);
    std::optional<WorkerDBEntry> entry;
    ignoreErrors([&] {
        entry = set.DDWorkerDB()->ReadObject(reference);
        if (entry)
            entry->MakeMethod();
    });
    // The entry must carry the requested name; an entry for some other object counts as a missing
    // hook.
    if (!entry || entry->ObjectDefinition().Name() != method)
        return true;
    const auto kernel = set.DDKernelExtension();
    if (!kernel->GetMethod(reference))
        return true;
    // The method's body returns normally when the user cancels one of its questions; the
    // kernel tells how its run ended.
    if (const auto outcomes = std::dynamic_pointer_cast<lib::MethodOutcomes>(kernel))
        return !outcomes->RunMethod(reference, *entry);
    // A kernel without MethodOutcomes cannot report a cancel through this route, so the run counts
    // as completed.
    bool inAbort = false;
    kernel->ExecuteMethod(reference, *entry, inAbort);
    return true;
}

// Looks up what the view needs from the device description. Each step ignores its own errors, so a
// device without command 40, for example, still gets its loop current label, format and unit.
void ctrlSimulation::RefreshAllData() {
    // ShowObject and CollectRefreshData do nothing while this is set; the scope guard clears it on
    // every way out, including the early return.
    m_LockUpdate = true;
    const platform::com::ScopeExit unlock([this] { m_LockUpdate = false; });
    const auto set = ViewContainer::ComponentSet(window());
    if (!set)
        return;
    showProgress(*set, "Start ...");
    ignoreErrors([&] {
        m_FixedCurrentCommand = FindCommandByNumber(*set, 40);
        // The first request item of command 40 names the variable that SendFixedCurrent fills
        // before sending.
        if (m_FixedCurrentCommand)
            m_FixedCurrentVariable = referenceName(itemOf(*m_FixedCurrentCommand, false, 1));
    });
    std::optional<DDObjectRef> loopCurrent;
    ignoreErrors([&] {
        const auto command2 = FindCommandByNumber(*set, 2);
        if (!command2)
            return;
        // Reply positions include the response code at 1, which LifeSignal reads; the device
        // status follows at 2 and the loop current at 3.
        const auto* current = itemOf(*command2, true, 3);
        m_LoopCurrentVariable = referenceName(current);
        m_DeviceStatusVariable = referenceName(itemOf(*command2, true, 2));
        // The reference is stored outside because command2 ends with this block, while the next
        // one still needs the variable.
        if (current && current->Reference())
            loopCurrent = current->Reference();
    });
    ignoreErrors([&] {
        if (!loopCurrent)
            return;
        const auto variable = set->DDKernelExtension()->GetVariable(*loopCurrent);
        if (!variable)
            return;
        m_BarGraph->SetLabel(translated(variable->Label()));
        if (const std::string& format = variable->TypeInfo().DisplayFormat(); !format.empty())
            m_BarGraph->SetValueFormat(ToolsModule::ThreadTools()->CFormatToDisplayPattern(format));
        // The variable's current unit text takes precedence; the constant unit is used when that
        // is empty, and with neither the bar keeps its unit.
        if (!variable->UnitText().empty())
            m_BarGraph->SetUnit(translated(variable->UnitText()));
        else if (!variable->ConstantUnit().empty())
            m_BarGraph->SetUnit(translated(variable->ConstantUnit()));
    });
    ignoreErrors([&] {
        m_ViewLanguage = set->DDGUI()->LanguageID();
        UpdateTexts();
    });
    // Ends the "Start ..." message by showing the stored title again.
    showProgress(*set, {});
}

// Accepts the two variables found by RefreshAllData and ignores all other objects. The empty-name
// checks keep an unnamed object from matching a variable that was not found.
void ctrlSimulation::ShowObject(const WorkerDBEntry& DDObject) {
    if (m_LockUpdate)
        return;
    const std::string& name = DDObject.ObjectDefinition().Name();
    const bool loopCurrent = !m_LoopCurrentVariable.empty() && name == m_LoopCurrentVariable;
    const bool status = !m_DeviceStatusVariable.empty() && name == m_DeviceStatusVariable;
    if (!loopCurrent && !status)
        return;
    const auto& variable = DDObject.MakeVariable();
    // A value that is unavailable or still waiting to be written is not a reading from the device,
    // so the display keeps its last state.
    if (!variable.Available() || variable.ToBeWritten())
        return;
    if (loopCurrent) {
        m_BarGraph->SetValue(variable.Value().toDouble());
    } else {
        // Bit 3 of the status byte drives the indicator, so it follows what the device reports and
        // not what this view has sent.
        m_CurrentFixed = modRangeCalc::GetBit(variable.Value().toByte(), 3) != 0;
        ShowFixedCurrentState();
    }
}

// Switches the simulation on or off. Switching on runs the preparation hook first and then sends
// the last current the user set, if any; switching off sends 0 if this view fixed the current.
void ctrlSimulation::ToggleSimulation() {
    // The DD's preparation (typically asking to take the loop out of automatic control) belongs
    // to the moment the user starts a simulation: opening the view to watch the loop current
    // asks nothing. A cancel there ends the start: the switch stays off and nothing is sent.
    if (!m_SimulationOn && !m_preHookRun)
        if (const auto set = ViewContainer::ComponentSet(window())) {
            bool wentThrough = true;
            // An error in the hook leaves wentThrough true, so a failing hook does not block the
            // simulation; only a reported cancel does.
            ignoreErrors([&] { wentThrough = runHook(*set, kPreHook); });
            if (!wentThrough) {
                ShowSwitchState(false);
                return;
            }
            // The hook runs once, however often the switch is used, until QueryClose clears the
            // flag. It is also set when the device has no such hook, and it is what makes
            // QueryClose look for the closing hook.
            m_preHookRun = true;
        }
    m_SimulationOn = !m_SimulationOn;
    if (m_SimulationOn) {
        m_BarGraph->SetSliderEnabled(true);
        // The slider's position counts only once the user has set it: its starting value is
        // no current anybody asked for.
        if (m_userCurrent)
            m_currentFixedByView = SendFixedCurrent(*m_userCurrent, /*asynchronous=*/true);
    } else {
        m_BarGraph->SetSliderEnabled(false);
        // The 0 is sent only if this view had sent a current; switching on and off without
        // touching the slider sends the device nothing.
        if (m_currentFixedByView)
            SendFixedCurrent(0, /*asynchronous=*/true);
        m_currentFixedByView = false;
    }
    // The switch shows what the user chose, whichever way it was switched.
    ShowSwitchState(false);
}

// The value is remembered even if it is not sent, so the next start can use it. A failed send
// leaves m_currentFixedByView as it was, because a current sent earlier may still be in force and
// must be ended later.
void ctrlSimulation::SliderValueChange(double newValue) {
    m_userCurrent = newValue;
    if (m_SimulationOn && SendFixedCurrent(newValue, /*asynchronous=*/true))
        m_currentFixedByView = true;
}

// Writes the value into the command's request variable and runs its first transaction. True means
// that the command was started or executed, not that the device accepted the value: a refusal is
// shown by LifeSignal. False means that something needed was missing.
bool ctrlSimulation::SendFixedCurrent(double value, bool asynchronous) {
    const auto set = ViewContainer::ComponentSet(window());
    if (!set)
        return false;
    m_LockUpdate = true;
    // The guard clears the lock unconditionally, even if the caller had set it, so a caller that
    // still needs it must set it again.
    const platform::com::ScopeExit unlock([this] { m_LockUpdate = false; });
    if (!m_FixedCurrentCommand || m_FixedCurrentVariable.empty())
        return false;
    const auto kernel = set->DDKernelExtension();
    const auto command = kernel->GetCommand(m_FixedCurrentCommand->Definition());
    if (!command)
        return false;
    // The write must come before the command runs, as the request takes its value from this
    // variable.
    set->DDWorkerDB()->WriteValue(DDObjectRef(m_FixedCurrentVariable, DDObjectKind::Variable),
                                  Variant(value));
    const platform::hart::DDTransaction* first = m_FixedCurrentCommand->Transactions().First();
    if (!first)
        return false;
    const std::int16_t transaction = first->Number();
    // Switch and slider use this path so that the window stays responsive; QueryClose waits for
    // the command instead, because its closing hook may only follow once the command has run.
    if (asynchronous) {
        kernel->AsyncExecuteCommandStart(
            std::make_shared<platform::hart::DDTransactionDef>(*command, transaction));
        return true;
    }
    // The stored command is replaced by one fetched from the kernel. If that yields none, the
    // member is empty and later sends return false.
    m_FixedCurrentCommand = set->DDKernel()->GetCommand(m_FixedCurrentCommand->Definition());
    if (!m_FixedCurrentCommand)
        return false;
    kernel->ExecuteCommand(*m_FixedCurrentCommand, transaction);
    return true;
}

// Handles signal code 3 for the fixed-current command and ignores the rest, then updates the error
// line from the reply's response code.
void ctrlSimulation::LifeSignal(std::int32_t LifeSignalCode, const Variant& SignalObject) {
    if (LifeSignalCode != 3 || !m_FixedCurrentCommand)
        return;
    std::shared_ptr<platform::hart::DDTransactionDef> definition;
    ignoreErrors(
        [&] { definition = SignalObject.toInterface<platform::hart::DDTransactionDef>(); });
    if (!definition ||
        !definition->Command().Definition().Compare(m_FixedCurrentCommand->Definition()))
        return;
    // Stays empty unless an error is found, so a later successful command clears the earlier
    // message.
    std::string text;
    ignoreErrors([&] {
        const platform::hart::DDTransaction* transaction = definition->Transaction();
        if (!transaction || transaction->ReplyItems().Count() < 1)
            return;
        const auto& item = transaction->ReplyItems().Item(1);
        if (!item.Variable())
            return;
        const std::int32_t rc = item.Variable()->Value().toInt32();
        // The command's own response codes are searched first, and the transaction's only if the
        // code is not among them.
        const auto* response = definition->Command().ResponseCodes().ItemByCode(rc);
        if (!response)
            response = transaction->ResponseCodes().ItemByCode(rc);
        // Types 3 to 6 are shown as errors; a code of another type, or one with no description,
        // leaves the line empty.
        if (response && response->Type() >= 3 && response->Type() <= 6)
            text = translated(response->Description());
    });
    // The error line takes part in the height of the content, so the view is laid out again, but
    // only when the text has changed.
    if (QString::fromStdString(text) != lblErrorReport->text()) {
        lblErrorReport->setText(QString::fromStdString(text));
        layOut();
    }
    if (const auto set = ViewContainer::ComponentSet(window()))
        ignoreErrors([&] {
            // Marks the stored loop current as outdated after the command: ShowObject skips it
            // until a value is available again.
            set->DDWorkerDB()->SetVariableAvailable(
                DDObjectRef(m_LoopCurrentVariable, DDObjectKind::Variable), false);
        });
}

// Ends the view's effect on the device: sends 0 and waits for it, then runs the closing hook if
// the preparation step was passed. The return value is false in every case, also after a trapped
// error.
bool ctrlSimulation::QueryClose() {
    MouseWheelHook::UnhookMouseWheel(m_hwnd);
    m_LockUpdate = true;
    const platform::com::ScopeExit unlock([this] { m_LockUpdate = false; });
    trapErrors(
        [&] {
            // A device left in fixed-current mode no longer shows the process on its loop:
            // the user must hear when it could not be ended.
            if (m_SimulationOn && m_currentFixedByView && m_FixedCurrentCommand &&
                !SendFixedCurrent(0, /*asynchronous=*/false))
                platform::win::MessageBox::show(
                    "TSYHKV_H__301Ctrl",
                    "The device could not be told to leave fixed-current mode; its loop current "
                    "may still be fixed.",
                    platform::win::MB_OK | platform::win::MB_ICONWARNING);
            // SendFixedCurrent has cleared the lock on its way out, so it is set again for the
            // closing hook.
            m_LockUpdate = true;
            const auto set = ViewContainer::ComponentSet(window());
            if (!set || !m_preHookRun)
                return;
            // Cleared before the hook runs, so a second close does not repeat it even if it fails;
            // a new start would run the preparation hook again.
            m_preHookRun = false;
            runHook(*set, kPostHook);
        },
        [](const ComError& e) { qWarning("simulation close: %s", e.what()); });
    return false;
}

std::string ctrlSimulation::errorReport() const {
    return lblErrorReport->text().toStdString();
}

// Selects the row of the strip: 0 for off, -25 while pressed, -50 for on. Pressed takes precedence
// over the switch state.
void ctrlSimulation::ShowSwitchState(bool pressed) {
    picSimulation->setOffsetY(pressed ? -kCellHeight : m_SimulationOn ? -2 * kCellHeight : 0);
}

void ctrlSimulation::ShowFixedCurrentState() {
    picFixedCurrent->setOffsetY(m_CurrentFixed ? -kCellHeight : 0);
}

// A change of the scroll bar's value reaches layOut through the valueChanged connection, so
// nothing needs to be moved here.
std::int32_t ctrlSimulation::OnMouseWheel(std::int32_t /*message*/, std::int32_t wParam,
                                          std::int32_t /*lParam*/) {
    return MouseWheelHook::ScrollOneUnit(*VScroll, *window(), wParam);
}

// Places all controls for the current window size, texts and scroll position, widening the window
// if the frames do not fit and scrolling if the height is too small.
void ctrlSimulation::layOut() {
    QWidget* self = window();
    // Resizing the window or moving the bar graph can lead back here, so a nested call returns at
    // once and the outer one finishes the layout.
    if (!self || m_layingOut)
        return;
    m_layingOut = true;
    const platform::com::ScopeExit done([this] { m_layingOut = false; });
    // At design widths this is 110 + 137 + 12 + 17 = 276 plus twice the bar inset. The scroll
    // bar's width is counted even while it is hidden, so its appearance does not push the frames
    // together. The window is widened but not narrowed.
    const int need = picSimulationFrame->width() + picFixedCurrentFrame->width() + 12 +
                     2 * m_BarGraph->barInset() + VScroll->width();
    if (need > self->width())
        self->resize(need, self->height());
    const bool hasError = !lblErrorReport->text().isEmpty();
    int height = picFixedCurrentFrame->height() + 12 + static_cast<int>(m_BarGraphHost->Height());
    if (hasError)
        height += 4 + lblErrorReport->height();
    int offset = 0;
    int right = self->width();
    // Example: content 200 high in a window of 140 overflows by 60, which makes 15 steps of 4
    // pixels; at the last step the offset is -60 and the lower end is in view.
    if (self->height() < height) {
        // Changing the range or value would otherwise emit valueChanged and ask for another layout
        // in the middle of this one.
        const QSignalBlocker quiet(VScroll);
        VScroll->setGeometry(self->width() - VScroll->width(), 0, VScroll->width(), self->height());
        VScroll->setMinimum(0);
        VScroll->setMaximum(static_cast<int>(platform::com::roundHalfEven(
            static_cast<double>(height - self->height()) / kScrollUnit)));
        VScroll->setValue(std::clamp(VScroll->value(), 0, VScroll->maximum()));
        VScroll->show();
        offset = -kScrollUnit * VScroll->value();
        // The content now ends at the scroll bar's left edge, so neither bar graph nor error line
        // runs beneath it.
        right = VScroll->x();
    } else {
        const QSignalBlocker quiet(VScroll);
        VScroll->hide();
        // Back to the top, so that the content is not shifted when the scroll bar appears the next
        // time.
        VScroll->setValue(0);
    }
    m_BarGraphHost->Move(4, offset + 4 + picSimulationFrame->height() + 4, right - 8);
    // The frames line up with the ends of the bar below them.
    const int inset = m_BarGraph->barInset();
    picFixedCurrentFrame->move(right - 4 - inset - picFixedCurrentFrame->width(), offset + 4);
    picSimulationFrame->move(4 + inset, offset + 4);
    if (hasError) {
        // Uses the bar graph's position after the Move above, which already contains the scroll
        // offset, so the error line scrolls along with it.
        lblErrorReport->setGeometry(
            4, static_cast<int>(m_BarGraphHost->Top() + m_BarGraphHost->Height()) + 4, right - 8,
            lblErrorReport->height());
        lblErrorReport->show();
    } else {
        lblErrorReport->hide();
    }
}

} // namespace ctrl
