#include "Ctrl/message/frmModalMessage.h"

#include "Ctrl/container/API32Helpers.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/display/DisplayButton.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/message/clsMsgBox.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "Lib/common/_Tools.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/com/ScopeExit.h"
#include "platform/ui/Extender.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/MousePointer.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowHandles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace ctrl {

namespace {

constexpr std::int32_t kTimerIntervalMs = 100;
/// A delay below this many seconds (0 and 1) is counted as this many.
constexpr std::int32_t kShortestDelay = 2;
/// Client area in twips: the least the window takes.
constexpr double kClientWidth = 5100;
constexpr double kClientHeight = 3270;
/// A longer text widens the window up to this many pixels (and half the screen), then wraps.
constexpr int kWidestWindow = 640;

[[maybe_unused]] const bool kMakerInstalled = [] {
    ModalMessageWindow::installMaker([] { return std::make_unique<frmModalMessage>(); });
    return true;
}();

std::vector<frmModalMessage*>& waiting() {
    thread_local std::vector<frmModalMessage*> windows;
    return windows;
}

} // namespace

frmModalMessage::frmModalMessage()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("frmModalMessage");
    setFixedSize(platform::ui::Twips::toPixelsX(kClientWidth),
                 platform::ui::Twips::toPixelsY(kClientHeight));
    Timer1.setHandlers([this] { Timer1_Timer(); }, nullptr);
}

frmModalMessage::~frmModalMessage() {
    auto& windows = waiting();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    m_MsgBox.reset();
}

std::vector<frmModalMessage*> frmModalMessage::openWindows() {
    return waiting();
}

std::int32_t frmModalMessage::hWnd() {
    return platform::ui::WindowHandles::of(*this);
}

std::chrono::milliseconds frmModalMessage::now() const {
    return platform::async::Dispatcher::current().clock().now();
}

void frmModalMessage::CreateMsgBox(std::int32_t Icon, const std::string& Title,
                                   const std::string& Prompt, const std::string& HelpString,
                                   std::int32_t DelayTime,
                                   const std::shared_ptr<platform::hart::DDVariable>& InputVar) {
    Timer1.Start(kTimerIntervalMs);
    m_MsgBoxResult = kOpen;
    m_MsgBox = std::make_shared<clsMsgBox>();
    m_MsgBox->ButtonClick = [this](std::int32_t code) { MsgBox_ButtonClick(code); };
    m_icon = Icon;
    m_title = Title;
    m_prompt = Prompt;
    // What a screen reader, or a frame that cancels unanswered dialogs, tells of the window.
    setAccessibleDescription(QString::fromStdString(Prompt));
    m_help = HelpString;
    m_delay = DelayTime < 0 || DelayTime >= kShortestDelay ? DelayTime : kShortestDelay;
    m_inputVar = InputVar;
    if (m_Topmost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

    platform::ui::SetScreenMousePointer(platform::ui::vbArrow);
    waiting().push_back(this);
    const platform::com::ScopeExit ended([this] {
        auto& windows = waiting();
        windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
        platform::ui::SetScreenMousePointer(platform::ui::vbDefault);
    });
    platform::ui::runModal(*this);
}

void frmModalMessage::Activate() {
    trapErrors(
        [&] {
            if (m_Topmost && !windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                API32Helpers::SetTopMost(hWnd(), Variant(true));
            setWindowTitle(QString::fromStdString(ToolsModule::GetLangText(m_title, "")));
            if (!m_MsgBox)
                return;
            m_MsgBox->CreateMsgBox(m_controls, m_icon, m_title, m_prompt, m_help, m_delay,
                                   m_inputVar, /*Inplace=*/true);
            fitToMessage();
            m_startTime = now();
        },
        [&](const ComError&) { MsgBox_ButtonClick(clsMsgBox::kCancel); });
}

void frmModalMessage::fitToMessage() {
    platform::ui::Extender* site = m_controls.find(clsMsgBox::kDisplayName);
    DisplayContainer* page = m_MsgBox->page();
    if (!site || !site->window() || !page)
        return;
    QWidget& box = *site->window();
    auto* message = dynamic_cast<DisplayTextItem*>(
        &page->Items().Item(std::string_view(clsMsgBox::kMessageKey)));
    if (!message)
        return;
    message->SetWordWrap(true);
    const QSize least(platform::ui::Twips::toPixelsX(kClientWidth),
                      platform::ui::Twips::toPixelsY(kClientHeight));
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    const int widest = std::max(least.width(), std::min(screenArea.width() / 2, kWidestWindow));
    const int highest = std::max(least.height(), screenArea.height() * 4 / 5);

    // The text on one line decides the width, as far as the widest window allows; beyond it the
    // text wraps, and the window grows as high as its lines need. It never scrolls sideways.
    const auto settle = [&](int width, int height) {
        setFixedSize(width, height);
        m_MsgBox->SizeToParent();
        for (int round = 0; round < 3; ++round) {
            if (QLayout* column = box.layout())
                column->activate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    };
    settle(least.width(), least.height());
    const int beside = box.width() - message->width();
    const int width = std::clamp(message->unwrappedWidth() + beside, least.width(), widest);
    settle(width, least.height());
    const auto* items = box.findChild<QScrollArea*>("items");
    const auto* buttons = box.findChild<QWidget*>("buttons");
    const auto* title = box.findChild<QWidget*>("title");
    if (!items || !items->widget() || !buttons)
        return;
    const int needed = items->widget()->sizeHint().height() + buttons->sizeHint().height() +
                       (title && title->isVisible() ? title->sizeHint().height() : 0);
    if (needed > least.height())
        settle(width, std::min(needed, highest));
}

void frmModalMessage::Timer1_Timer() {
    if (!m_startTime || m_delay < 0)
        return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(now() - *m_startTime).count();
    DisplayButton* ok = m_MsgBox ? m_MsgBox->OkButton() : nullptr;
    if (elapsed > m_delay) {
        if (ok) {
            ok->SetEnabled(true);
            ignoreErrors([&] {
                ok->SetCaption(PlinthCtlCompat::TranslateDefault(
                    PlinthCtlCompat::ThreadTools()->AccessStandardString(lib::idSOK).toString()));
            });
        }
        m_MsgBoxResult = kAcknowledged;
        CloseMessage();
        return;
    }
    if (ok)
        ok->SetCaption(QLocale()
                           .toString(static_cast<double>(elapsed) * 100.0 / m_delay, 'f', 1)
                           .toStdString() +
                       "%");
}

void frmModalMessage::MsgBox_ButtonClick(std::int32_t ButtonCode) {
    m_MsgBoxResult = ButtonCode == clsMsgBox::kOk ? kAcknowledged : kCancelled;
    CloseMessage();
}

void frmModalMessage::removeBox() {
    if (m_MsgBox) {
        m_MsgBox->RemoveMsgBox(&m_controls);
        m_MsgBox.reset();
    }
}

void frmModalMessage::CloseMessage() {
    removeBox();
    Unload();
}

void frmModalMessage::Unload() {
    removeBox();
    Timer1.Stop();
    m_startTime.reset();
    m_Unloaded = true;
    if (isVisible())
        done(QDialog::Rejected);
}

bool frmModalMessage::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !m_Unloaded) {
        if (m_builtOnShow)
            m_builtOnShow = false;
        else
            Activate();
    }
    return QDialog::event(event);
}

void frmModalMessage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation may come late or, on some platforms, not at all: the first one is the showing.
    m_builtOnShow = true;
    Activate();
    // Centred at the size the message gave the window.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmModalMessage::closeEvent(QCloseEvent* event) {
    // Closed by its title bar: no answer, the result stays as it is.
    Unload();
    event->accept();
}

void frmModalMessage::keyPressEvent(QKeyEvent* event) {
    // Escape outside the box answers as the box's Escape does, never as a bare close.
    if (event->key() == Qt::Key_Escape) {
        MsgBox_ButtonClick(clsMsgBox::kCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ctrl
