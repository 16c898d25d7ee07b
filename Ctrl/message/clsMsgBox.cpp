#include "Ctrl/message/clsMsgBox.h"

#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayButtons.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayTooltip.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/display/TSYDisplay.h"
#include "Ctrl/display/TSYDisplayEvents.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "Lib/common/ValueRules.h"
#include "Lib/common/_Tools.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/WorkerDBEntry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DrawnPicture.h"
#include "platform/ui/WindowHandles.h"
#include "platform/win/MessageBox.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(clsMsgBox::ProgID),
                                              platform::com::factoryOf<clsMsgBox>());

constexpr std::int16_t kKeyEnter = 13;
constexpr std::int16_t kKeyEscape = 27;
constexpr std::int16_t kKeyF1 = 112;
/// The parameter item's state bits that tell a value which failed its check.
constexpr std::int32_t kCheckFailed = 0x30;
/// Tooltip style of the help: closes at the next key or click, at the top of the page.
constexpr std::int32_t kHelpTipStyle = 3;

/// A standard text of the control library in its default language.
std::string standardText(lib::enumDDResourceIDs id) {
    return ToolsModule::GetLangText(ToolsModule::ThreadTools()->AccessStandardString(id).toString(),
                                    "");
}

enum class Picture { Critical, Exclamation, Question, Information };

/// The picture of the message's icon code: critical, exclamation, question (also for input
/// messages), else information.
Picture pictureOf(std::int32_t icon) {
    if (icon == 16)
        return Picture::Critical;
    if (icon == 48)
        return Picture::Exclamation;
    if (icon == 80 || (icon & 0x20) != 0)
        return Picture::Question;
    return Picture::Information;
}

/// The message's picture, drawn on a 32 x 32 grid for whatever size and device pixel ratio it
/// is shown at: the style's own pictures are small images that turn blurred when scaled up. The
/// marks are white on a coloured ground (black on the yellow one), readable in any palette.
QIcon drawnPicture(Picture picture) {
    return platform::ui::DrawnPicture::icon(QSize(32, 32), [picture](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF disc(2, 2, 28, 28);
        QPen mark(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        switch (picture) {
        case Picture::Critical:
            painter.setBrush(QColor(200, 20, 20));
            painter.drawEllipse(disc);
            painter.setPen(mark);
            painter.drawLine(QPointF(11, 11), QPointF(21, 21));
            painter.drawLine(QPointF(21, 11), QPointF(11, 21));
            break;
        case Picture::Exclamation:
            painter.setPen(
                QPen(QColor(160, 120, 0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(QColor(245, 200, 20));
            painter.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(30, 28), QPointF(2, 28)}));
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRoundedRect(QRectF(14.5, 10, 3, 11), 1.5, 1.5);
            painter.drawEllipse(QRectF(14.4, 22.5, 3.2, 3.2));
            break;
        case Picture::Question: {
            painter.setBrush(QColor(0, 90, 200));
            painter.drawEllipse(disc);
            QPainterPath hook;
            const QRectF bend(11, 7, 10, 10);
            hook.arcMoveTo(bend, 160);
            hook.arcTo(bend, 160, -220);
            hook.lineTo(16, 18.5);
            hook.lineTo(16, 20);
            mark.setWidthF(3.5);
            painter.setPen(mark);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(hook);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(14, 22.5, 4, 4));
            break;
        }
        case Picture::Information:
            painter.setBrush(QColor(0, 90, 200));
            painter.drawEllipse(disc);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(14, 7, 4, 4));
            painter.drawRoundedRect(QRectF(14.25, 13, 3.5, 12), 1.5, 1.5);
            break;
        }
    });
}

} // namespace

/// Passes the display's events to the box, which it keeps alive for the time of each event: the
/// answer may make the box's owner let go of it.
class clsMsgBox::DisplaySink final : public TSYDisplayEvents {
public:
    explicit DisplaySink(std::weak_ptr<clsMsgBox> box) : m_box(std::move(box)) {}

    void ActionClick(std::int32_t item) override {
        if (const auto box = m_box.lock())
            box->handle([&] { box->displayActionClick(item); });
    }
    void ButtonClick(std::int32_t button) override {
        if (const auto box = m_box.lock())
            box->handle([&] { box->displayButtonClick(button); });
    }
    void KeyDown(std::int16_t& KeyCode, std::int16_t& /*Shift*/) override {
        if (const auto box = m_box.lock())
            box->handle([&] { box->displayKeyDown(KeyCode); });
    }
    void ParameterChange(std::int32_t item) override {
        if (const auto box = m_box.lock())
            box->handle([&] { box->displayParameterChange(item); });
    }
    void ParameterStatusChange(std::int32_t item) override {
        if (const auto box = m_box.lock())
            box->handle([&] { box->displayParameterStatusChange(item); });
    }

private:
    std::weak_ptr<clsMsgBox> m_box;
};

clsMsgBox::clsMsgBox() = default;
clsMsgBox::~clsMsgBox() = default;

// ---- the host's controls ----------------------------------------------------------------------

void clsMsgBox::DisableControls(platform::ui::Controls& ControlsCollection) {
    m_disabled.emplace();
    for (platform::ui::Extender* control : ControlsCollection.items())
        ignoreErrors([&] {
            QWidget* window = control->window();
            if (!window || !control->Visible() || !control->TabStop() ||
                (m_window && window == m_window.data()))
                return;
            if (window->isEnabled()) {
                window->setEnabled(false);
                m_disabled->push_back(control->Name());
            }
        });
}

void clsMsgBox::EnableControls(platform::ui::Controls* ControlsCollection) {
    if (!m_disabled)
        return;
    if (ControlsCollection)
        for (const auto& name : *m_disabled)
            ignoreErrors([&] {
                if (platform::ui::Extender* control = ControlsCollection->find(name))
                    if (control->window())
                        control->window()->setEnabled(true);
            });
    m_disabled.reset();
}

// ---- building ---------------------------------------------------------------------------------

void clsMsgBox::CreateMsgBox(platform::ui::Controls& ControlsCollection, std::int32_t Icon,
                             const std::string& Title, const std::string& Prompt,
                             std::string& HelpString, std::int32_t DelayTime,
                             const std::shared_ptr<platform::hart::DDVariable>& InputVar,
                             bool Inplace) {
    m_inputVar = InputVar;
    if (IsActive())
        RemoveMsgBox(m_host);
    m_host = &ControlsCollection;
    // A box an earlier builder left in the host goes first.
    if (ControlsCollection.find(kDisplayName))
        ignoreErrors([&] { ControlsCollection.Remove(kDisplayName); });

    platform::ui::Extender& control = ControlsCollection.Add(kDisplayClass, kDisplayName);
    m_window = control.window();
    m_cltMsgBoxDisp = std::dynamic_pointer_cast<TSYDisplay>(control.Object());
    if (!m_cltMsgBoxDisp)
        throw ComError(kTypeMismatch, "clsMsgBox",
                       std::string(kDisplayClass) + " is not the single display");
    if (!m_sink)
        m_sink = std::make_shared<DisplaySink>(weak_from_this());
    m_cltMsgBoxDisp->setSink(m_sink);

    DisplayContainer& box = m_cltMsgBoxDisp->Page();
    box.SetRedraw(false);
    box.SetCaption(ToolsModule::GetLangText(Title, ""));
    control.ZOrder(0);

    auto& message = dynamic_cast<DisplayTextItem&>(box.Items().AddActionItem(kMessageKey, 2));
    if (HelpString.empty() && InputVar)
        HelpString = ToolsModule::GetLangText(InputVar->Help(), "");
    message.SetTag(Variant(HelpString));
    m_hasHelp = !HelpString.empty();
    message.SetCaption(ToolsModule::DoubleAmpersands(Prompt));
    if (m_hasHelp)
        message.setToolTip(plainToolTip(standardText(lib::idInfo)));
    const int side = message.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    // Drawn for the screen the box is on, so that it is as sharp at a scale factor of 2 as at 1.
    message.SetIcon(
        drawnPicture(pictureOf(Icon)).pixmap(QSize(side, side), message.devicePixelRatioF()));

    if (InputVar) {
        DisplayItemPart& input =
            box.Items().AddParameterItem(InputVar->Definition().Name(), /*kind=*/2);
        ToolsModule::UpdateControl(input, platform::hart::WorkerDBEntry(*InputVar), nullptr,
                                   /*force=*/false);
        ToolsModule::SetStatusIconToolTips(input);
        // The value is asked for, whatever the variable's handling says.
        input.SetParamState(input.ParamState() & ~DisplayItemPart::kReadOnly);
    }

    DisplayButton& ok = box.Buttons().Add("", standardText(lib::idSOK));
    ok.SetTag(Variant(kOk));
    m_OkButton = &ok;
    // An input that offers no value leaves OK nothing to answer until the user enters one.
    if (DelayTime > 0 || (InputVar && !lib::offersValue(*InputVar)))
        ok.SetEnabled(false);
    ok.SetVisible(true);
    DisplayButton& cancel = box.Buttons().Add("", standardText(lib::idSCANCEL));
    cancel.SetTag(Variant(kCancel));
    cancel.SetVisible(true);

    box.Layout(/*fitWidth=*/true, /*columns=*/1, /*scroll=*/true, /*labelWidth=*/0.0);
    if (Inplace)
        SizeToParent();
    else
        SetPosition();
    box.SetRedraw(true);
    control.SetVisible(true);

    ignoreErrors([&] { ok.SetFocus(); });
    if (InputVar)
        ignoreErrors([&] {
            auto& input = dynamic_cast<DisplayItemPart&>(
                box.Items().Item(std::string_view(InputVar->Definition().Name())));
            input.SetFocus();
            input.SetSelection(0, -1);
        });
}

void clsMsgBox::RemoveMsgBox(platform::ui::Controls* ControlsCollection) {
    m_OkButton = nullptr;
    ignoreErrors([&] {
        if (!ControlsCollection || !display())
            return;
        // A button of the box may be what closes it: the window goes once its event is over.
        ControlsCollection->RemoveLater(kDisplayName);
    });
    if (m_cltMsgBoxDisp)
        m_cltMsgBoxDisp->setSink({});
    m_cltMsgBoxDisp.reset();
    m_window = nullptr;
    m_host = nullptr;
    EnableControls(ControlsCollection);
}

// ---- placement --------------------------------------------------------------------------------

void clsMsgBox::SizeToParent() {
    place(/*fill=*/true);
}

void clsMsgBox::SetPosition() {
    place(/*fill=*/false);
}

void clsMsgBox::place(bool fill) {
    platform::ui::Extender* control = display();
    if (!control || !m_cltMsgBoxDisp)
        return;
    const QWidget* host = control->Container();
    if (!host)
        return;
    const double W = host->width();
    const double H = host->height();
    const double T = host->fontMetrics().height();
    const double n = m_cltMsgBoxDisp->Page().Items().Count();
    const double needed = T * (8 * n + 6);
    double w = fill ? W : 0.75 * W;
    double h = fill ? std::max(needed, H) : needed;
    w = std::max(w, 16 * T);
    h = std::max(h, 8 * T);
    w = std::min(w, W);
    h = std::min(h, H);
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    control->window()->setGeometry(static_cast<int>((W - w) / 2), static_cast<int>((H - h) / 2),
                                   static_cast<int>(w), static_cast<int>(h));
}

bool clsMsgBox::IsActive() const {
    return m_cltMsgBoxDisp != nullptr;
}

std::int32_t clsMsgBox::Handle() const {
    return m_window ? platform::ui::WindowHandles::of(*m_window) : 0;
}

DisplayContainer* clsMsgBox::page() const {
    DisplayContainer* found = nullptr;
    if (m_cltMsgBoxDisp && m_window)
        ignoreErrors([&] { found = &m_cltMsgBoxDisp->Page(); });
    return found;
}

platform::ui::Extender* clsMsgBox::display() const {
    return m_host && m_window ? m_host->find(kDisplayName) : nullptr;
}

std::int32_t clsMsgBox::buttonTag(std::int32_t index) const {
    return page()->Buttons().Item(index).Tag().toInt32();
}

// ---- the user's answer ------------------------------------------------------------------------

void clsMsgBox::HandleButton(std::int32_t index) {
    if (m_inputVar) {
        bool refused = false;
        ignoreErrors([&] {
            DisplayContainer* box = page();
            const std::string& name = m_inputVar->Definition().Name();
            if (!box || box->Items().IndexOf(name) == 0)
                return;
            DisplayItem& item = box->Items().Item(std::string_view(name));
            const Variant value =
                ToolsModule::GetControlValue(&item, platform::hart::WorkerDBEntry(*m_inputVar));
            if (!value.isNull()) {
                m_inputVar->SetValue(value);
                return;
            }
            m_buttonCode = kOk;
            ignoreErrors([&] { m_buttonCode = buttonTag(index); });
            const auto* input = dynamic_cast<const DisplayItemPart*>(&item);
            const bool nothingShown =
                input && !input->ValueChanged() && !lib::offersValue(*m_inputVar);
            refused = input && ((input->ParamState() & kCheckFailed) != 0 || nothingShown) &&
                      m_buttonCode == kOk;
        });
        // OK takes what the box shows: not a value that failed its check, nor one the box never
        // showed. The box stays open.
        if (refused)
            return;
    }
    m_buttonCode = 0;
    ignoreErrors([&] { m_buttonCode = buttonTag(index); });
    if (m_buttonCode == 0)
        ignoreErrors([&] { m_buttonCode = buttonTag(1); });
    if (ButtonClick)
        ButtonClick(m_buttonCode);
}

void clsMsgBox::ShowHelpTip(std::int32_t item) {
    DisplayContainer* box = page();
    if (!box)
        return;
    const std::string help = box->Items().Item(item).Tag().toString();
    if (help.empty())
        return;
    DisplayTooltip& tip = box->DisplayToolTip(item, kHelpTipStyle);
    tip.SetParagraphAlignment(0);
    tip.SetFontName("Arial");
    tip.SetFontSize(8);
    tip.AddText(help);
}

void clsMsgBox::EnableOkButton(bool enable) {
    if (!m_inputVar)
        return;
    ignoreErrors([&] {
        DisplayContainer* box = page();
        if (!box)
            return;
        for (std::int32_t i = 1; i <= box->Buttons().Count(); ++i)
            ignoreErrors([&] {
                if (box->Buttons().Item(i).Tag().toInt32() == kOk)
                    box->Buttons().Item(i).SetEnabled(enable);
            });
    });
}

// ---- the display's events ---------------------------------------------------------------------

void clsMsgBox::handle(const std::function<void()>& handler) {
    trapErrors(handler, [](const ComError& error) {
        platform::win::MessageBox::show("",
                                        "Error " + std::to_string(error.number()) + " from " +
                                            error.source() + ": " + error.description(),
                                        platform::win::MB_ICONERROR);
    });
}

void clsMsgBox::displayActionClick(std::int32_t item) {
    if (m_hasHelp)
        ShowHelpTip(item);
}

void clsMsgBox::displayButtonClick(std::int32_t button) {
    HandleButton(button);
}

void clsMsgBox::displayKeyDown(std::int16_t& KeyCode) {
    switch (KeyCode) {
    case kKeyEnter:
        // Enter answers as the first button does, also while the countdown keeps it disabled.
        HandleButton(buttonTag(1));
        break;
    case kKeyEscape:
        HandleButton(kCancel);
        break;
    case kKeyF1:
        ShowHelpTip(1);
        break;
    default:
        return;
    }
    KeyCode = 0;
}

DisplayItemPart* clsMsgBox::inputItem(std::int32_t item) const {
    DisplayContainer* box = page();
    DisplayItemPart* input = nullptr;
    ignoreErrors([&] {
        if (box)
            input = dynamic_cast<DisplayItemPart*>(&box->Items().Item(item));
    });
    return input;
}

void clsMsgBox::updateOkButton(const DisplayItemPart& input) {
    // OK is there for a value the box shows: one the user entered that passes its check, or the
    // one offered while the user leaves it.
    EnableOkButton(input.ValueItem().InputCheckError() == 0 &&
                   (input.ValueChanged() || (m_inputVar && lib::offersValue(*m_inputVar))));
}

void clsMsgBox::displayParameterChange(std::int32_t item) {
    if (const DisplayItemPart* input = inputItem(item))
        updateOkButton(*input);
}

void clsMsgBox::displayParameterStatusChange(std::int32_t item) {
    DisplayItemPart* input = inputItem(item);
    if (!input)
        return;
    updateOkButton(*input);
    ToolsModule::SetStatusIconToolTips(*input);
}

} // namespace ctrl
