#include "Ctrl/container/SmallBarControl.h"

#include "Ctrl/container/CtrlPictures.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/container/PictureButton.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/container/SmallBarControlEvents.h"
#include "Ctrl/container/ctrlDTMStatus.h"
#include "Lib/common/Tools.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "platform/com/ClassRegistry.h"
#include "platform/ui/EventFilter.h"
#include "platform/ui/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QtGlobal>

#include <cmath>
#include <string>

namespace ctrl {

namespace {

using platform::ui::placeInTwips;
using platform::ui::placementInTwips;
using platform::ui::TwipsRect;

const platform::com::ClassRegistration kClass(std::string(SmallBarControl::ProgID),
                                              platform::com::factoryOf<SmallBarControl>());

/// Where a button's tooltip text comes from.
enum class TextSource { Standard, Library };

struct ButtonEntry {
    enumBarButtons type;
    const char* name;
    double width; // twips
    double height;
    TextSource source;
    std::int32_t textId;
};

constexpr ButtonEntry kButtons[] = {
    {buttonDownload, "cmdDownloadS", 690, 330, TextSource::Standard, lib::idButtonDownloadHelp},
    {buttonUpload, "cmdUploadS", 690, 330, TextSource::Standard, lib::idButtonUploadHelp},
    {buttonWrite, "cmdWriteS", 690, 330, TextSource::Standard, lib::idButtonWriteHelp},
    {buttonSetDefault, "cmdSetDefaultS", 690, 330, TextSource::Standard,
     lib::idButtonSetDefaultHelp},
    {buttonReconnect, "cmdReconnectS", 810, 330, TextSource::Library, 1370},
    {buttonRefresh, "cmdRefreshS", 690, 330, TextSource::Library, 1380},
    {buttonHelp, "cmdHelpS", 330, 330, TextSource::Standard, lib::idButtonHelpHelp},
    {buttonPrint, "cmdPrintS", 330, 330, TextSource::Standard, lib::idButtonPrintHelp},
};

// The left group in the order the layout places it.
constexpr enumBarButtons kLeftGroup[] = {buttonRefresh, buttonReconnect, buttonSetDefault,
                                         buttonUpload,  buttonDownload,  buttonWrite};

constexpr int kFramePixels = CtrlPictures::kIndicatorFrame;

std::int32_t wholeTwips(double twips) {
    return static_cast<std::int32_t>(std::lround(twips));
}

void moveInTwips(QWidget& widget, double left, double top) {
    TwipsRect placement = placementInTwips(widget);
    placement.left = left;
    placement.top = top;
    placeInTwips(widget, placement);
}

std::string buttonText(const ButtonEntry& entry) {
    if (entry.source == TextSource::Library)
        return LoadResString(entry.textId);
    return PlinthCtlCompat::ThreadTools()
        ->AccessStandardString(static_cast<lib::enumDDResourceIDs>(entry.textId))
        .toString();
}

} // namespace

SmallBarControl::SmallBarControl() : m_controls(*window(), platform::ui::ScaleMode::Twips) {
    QWidget* bar = window();
    bar->setAutoFillBackground(true);

    for (const ButtonEntry& entry : kButtons) {
        auto* button = new PictureButton(
            [type = entry.type](const QColor& face) {
                return CtrlPictures::barButtonPicture(type, face);
            },
            bar);
        button->setObjectName(entry.name);
        placeInTwips(*button, {0, 0, entry.width, entry.height});
        button->setVisible(entry.type == buttonHelp || entry.type == buttonPrint);
        const enumBarButtons type = entry.type;
        // The buttons are children of the window, which keeps this object alive: they cannot
        // call back into it after it is gone.
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, type] { raiseClick(type); });
        platform::ui::EventFilter::install(*button, [this, type](QObject&, QEvent& event) {
            if (event.type() != QEvent::KeyPress)
                return false;
            const auto& key = static_cast<const QKeyEvent&>(event);
            std::int16_t keyAscii = 0;
            if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
                keyAscii = 9; // Qt moves the focus on Tab before a widget sees the key
            else if (!key.text().isEmpty())
                keyAscii = static_cast<std::int16_t>(key.text().at(0).unicode());
            else
                return false;
            return raiseKeyPress(type, keyAscii);
        });
        m_buttons[static_cast<std::size_t>(entry.type - 1)] = button;
    }

    m_indicator = new QWidget(bar);
    m_indicator->setObjectName("IndicatorS");
    // The indicator shows one frame cut from the strip, never a part of its neighbours.
    m_indicatorStrip = new QLabel(m_indicator);
    m_indicatorStrip->setObjectName("imgIndicatorS");
    m_indicatorStrip->setGeometry(0, 0, kFramePixels, kFramePixels);
    platform::ui::EventFilter::install(*m_indicatorStrip, [this](QObject&, QEvent& event) {
        if (event.type() == QEvent::MouseButtonPress)
            indicatorPressed(static_cast<const QMouseEvent&>(event).button());
        return false;
    });

    m_statusCellHost = &m_controls.Add(ctrlDTMStatus::ProgID, "ctrlDTMStatus", bar);
    m_statusCell = std::dynamic_pointer_cast<ctrlDTMStatus>(m_statusCellHost->Object());
    m_statusCellHost->SetVisible(true);
    m_statusCellHost->ZOrder(0);
    m_indicatorToolTipShown = false;
    placeInTwips(*m_indicator, {0, 0, platform::ui::Twips::fromPixelsX(kFramePixels),
                                platform::ui::Twips::fromPixelsY(kFramePixels)});
}

SmallBarControl::~SmallBarControl() = default;

PictureButton& SmallBarControl::button(enumBarButtons ButtonType) const {
    if (ButtonType < 1 || ButtonType > buttonLastButton)
        throw ComError(kSubscriptOutOfRange, "SmallBarControl",
                       "no bar button of type " + std::to_string(ButtonType));
    if (!window())
        throw ComError(E_UNEXPECTED, "SmallBarControl", "the bar's window is gone");
    return *m_buttons[static_cast<std::size_t>(ButtonType - 1)];
}

void SmallBarControl::SetOnlineRequired(bool value) {
    m_onlineRequired = value;
}

bool SmallBarControl::ButtonVisible(enumBarButtons ButtonType) const {
    return !button(ButtonType).isHidden();
}

void SmallBarControl::SetButtonVisible(enumBarButtons ButtonType, bool value) {
    button(ButtonType).setVisible(value);
}

void SmallBarControl::SetButtonEnabled(enumBarButtons ButtonType, bool value) {
    button(ButtonType).setEnabled(value);
}

Variant SmallBarControl::SetFocusButton(enumBarButtons ButtonType) {
    button(ButtonType).setFocus(Qt::OtherFocusReason);
    return Variant();
}

void SmallBarControl::UpdateLanguageToolTips() {
    for (const ButtonEntry& entry : kButtons) {
        const std::string tip = PlinthCtlCompat::TranslateDefault(buttonText(entry));
        button(entry.type).setToolTip(QString::fromStdString(tip));
    }
}

void SmallBarControl::LifeSignal(std::int32_t LifeSignalCode, std::int32_t offset) {
    if (!window())
        return;
    // Codes 1 and 3 (database work, a finished transaction) show the column at the offset,
    // code 2 (waiting for a synchronous command) the column to its right.
    std::int32_t left = 0;
    if (LifeSignalCode == lib::kLifeSignalDatabaseProgress ||
        LifeSignalCode == lib::kLifeSignalTransactionFinished)
        left = -offset;
    else if (LifeSignalCode == lib::kLifeSignalWaitingForCommand)
        left = -offset - kFramePixels;
    else
        return;
    m_phase = (m_phase + 1) % 8;
    m_stripOffset = QPoint(left, -kFramePixels * m_phase);
    showIndicatorFrame();
}

void SmallBarControl::showIndicatorFrame() {
    if (!window())
        return;
    const qreal ratio = m_indicator->devicePixelRatioF();
    if (m_stripPicture.isNull() || m_stripPicture.devicePixelRatio() != ratio)
        m_stripPicture = CtrlPictures::indicatorStrip(ratio);
    // The frame under the window when the whole strip lies at the offset; an offset between
    // frames shows nothing, as the strip's transparent gaps would.
    const QRect frame(-m_stripOffset.x(), -m_stripOffset.y(), kFramePixels, kFramePixels);
    const bool inside =
        QRect(QPoint(0, 0), m_stripPicture.deviceIndependentSize().toSize()).contains(frame);
    m_indicatorStrip->setPixmap(inside ? CtrlPictures::cut(m_stripPicture, frame) : QPixmap());
}

void SmallBarControl::Resize() {
    layout();
}

void SmallBarControl::SetTabStop(bool value) {
    for (std::int32_t type = 1; type <= buttonLastButton; ++type)
        ignoreErrors([&] {
            button(static_cast<enumBarButtons>(type))
                .setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
        });
}

void SmallBarControl::SetIndicatorToolTip(const std::string& value) {
    m_indicatorToolTip = value;
    applyIndicatorToolTip();
}

void SmallBarControl::setSink(std::weak_ptr<SmallBarControlEvents> sink) {
    m_sink = std::move(sink);
}

void SmallBarControl::onResize() {
    layout();
}

void SmallBarControl::onShow() {
    layout();
}

bool SmallBarControl::onEvent(QEvent& event) {
    // On a screen of another pixel ratio the strip is drawn again for it.
    if (event.type() == QEvent::ScreenChangeInternal)
        showIndicatorFrame();
    return false;
}

void SmallBarControl::applyIndicatorToolTip() {
    if (window())
        m_indicatorStrip->setToolTip(
            m_indicatorToolTipShown ? QString::fromStdString(m_indicatorToolTip) : QString());
}

void SmallBarControl::indicatorPressed(Qt::MouseButton pressed) {
    if (pressed != Qt::RightButton)
        return;
    m_indicatorToolTipShown = !m_indicatorToolTipShown;
    applyIndicatorToolTip();
}

void SmallBarControl::raiseClick(enumBarButtons ButtonType) {
    if (const auto sink = m_sink.lock())
        trapErrors([&] { sink->OnBarButtonClick(ButtonType); },
                   [](const ComError& error) {
                       qWarning("bar button click handler failed: %s", error.what());
                   });
}

bool SmallBarControl::raiseKeyPress(enumBarButtons ButtonType, std::int16_t keyAscii) {
    const auto sink = m_sink.lock();
    if (!sink)
        return false;
    const QWidget* focusBefore = QApplication::focusWidget();
    trapErrors(
        [&] { sink->OnBarButtonKeyPress(ButtonType, keyAscii); },
        [](const ComError& error) { qWarning("bar button key handler failed: %s", error.what()); });
    // A swallowed key, or one whose handler moved the focus itself, goes no further.
    return keyAscii == 0 || QApplication::focusWidget() != focusBefore;
}

void SmallBarControl::layout() {
    QWidget* bar = window();
    if (!bar)
        return;
    // Positions are computed in 32 bits: a bar wider than 32767 twips (about 2200 pixels) is
    // an ordinary window on a large screen.
    const TwipsRect own = placementInTwips(*bar);
    const std::int32_t width = wholeTwips(own.width);
    m_stripPicture = QPixmap();
    showIndicatorFrame();
    const std::int32_t height = wholeTwips(placementInTwips(button(buttonUpload)).height);
    const TwipsRect indicator = placementInTwips(*m_indicator);
    const std::int32_t indicatorDrop = height - wholeTwips(indicator.height);
    if (wholeTwips(own.height) != height)
        placeInTwips(*bar, {own.left, own.top, own.width, double(height)});

    std::int32_t x = 0;
    for (const enumBarButtons type : kLeftGroup) {
        PictureButton& shown = button(type);
        if (shown.isHidden())
            continue;
        const std::int32_t buttonWidth = wholeTwips(placementInTwips(shown).width);
        if (type == buttonRefresh) {
            moveInTwips(shown, 0, 0);
            x = buttonWidth;
        } else {
            moveInTwips(shown, x + 1, 0);
            x += buttonWidth + 1;
        }
    }

    std::int32_t right = width;
    if (PictureButton& help = button(buttonHelp); !help.isHidden()) {
        const std::int32_t helpWidth = wholeTwips(placementInTwips(help).width);
        moveInTwips(help, width - 1 - helpWidth, 0);
        right -= 1 + helpWidth;
    }
    if (PictureButton& print = button(buttonPrint); !print.isHidden()) {
        const std::int32_t printWidth = wholeTwips(placementInTwips(print).width);
        moveInTwips(print, right - 1 - printWidth, 0);
        right -= 1 + printWidth;
    }
    if (!m_indicator->isHidden()) {
        const std::int32_t indicatorWidth = wholeTwips(indicator.width);
        moveInTwips(*m_indicator, right - indicatorWidth - 1, indicatorDrop / 2.0);
        right -= indicatorWidth + 1;
    }

    if (m_statusCellHost->Visible()) {
        m_statusCell->SetDoubleHeight(false);
        if (right - x > 0)
            m_statusCellHost->Move(x, 0, right - x);
    }
}

} // namespace ctrl
