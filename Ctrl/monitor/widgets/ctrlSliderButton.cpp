#include "Ctrl/monitor/widgets/ctrlSliderButton.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/monitor/widgets/ClockSeconds.h"
#include "Ctrl/monitor/widgets/ctrlSliderButtonEvents.h"
#include "platform/com/ClassRegistry.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/EventFilter.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOption>

#include <string>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlSliderButton::ProgID),
                                              platform::com::factoryOf<ctrlSliderButton>());

constexpr int kWidth = 61;
constexpr int kHeight = 51;
constexpr std::int32_t kTickMs = 200;
constexpr std::int64_t kCommitSeconds = 3;

std::int16_t buttonsOf(Qt::MouseButtons buttons) {
    std::int16_t bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= 1;
    if (buttons & Qt::RightButton)
        bits |= 2;
    if (buttons & Qt::MiddleButton)
        bits |= 4;
    return bits;
}

std::int16_t shiftOf(Qt::KeyboardModifiers modifiers) {
    std::int16_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= 1;
    if (modifiers & Qt::ControlModifier)
        bits |= 2;
    if (modifiers & Qt::AltModifier)
        bits |= 4;
    return bits;
}

} // namespace

ctrlSliderButton::ctrlSliderButton() {
    QWidget* face = window();
    face->resize(kWidth, kHeight);
    m_txtValue = new QLineEdit(face);
    m_txtValue->setObjectName("txtValue");
    m_txtValue->setGeometry(4, 4, 53, 19);
    m_txtValue->setFrame(true);
    m_txtValue->setAlignment(Qt::AlignCenter);
    QObject::connect(m_txtValue, &QLineEdit::textChanged, m_txtValue, [this] {
        trapErrors([&] { textChanged(); },
                   [](const ComError& e) { qWarning("slider button edit failed: %s", e.what()); });
    });

    m_lblTimer = new QLabel(QStringLiteral("0"), face);
    m_lblTimer->setObjectName("lblTimer");
    m_lblTimer->setGeometry(26, 20, 10, 16);
    m_lblTimer->setFont(QFont(QStringLiteral("Arial"), 8));
    m_lblTimer->setAlignment(Qt::AlignCenter);
    m_lblTimer->setForegroundRole(QPalette::ButtonText); // it stands on the button face
    m_lblTimer->hide();
    // Mouse events on the countdown act as on the face around it.
    platform::ui::EventFilter::install(*m_lblTimer, [this](QObject&, QEvent& event) {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            const auto& mouse = static_cast<const QMouseEvent&>(event);
            return raiseMouse(mouse, mouse.position() + m_lblTimer->pos());
        }
        default:
            return false;
        }
    });

    m_timer.setHandlers(
        [this] {
            trapErrors(
                [&] { timerTick(); },
                [](const ComError& e) { qWarning("slider button tick failed: %s", e.what()); });
        },
        nullptr);
    SetEnabled(false);
}

ctrlSliderButton::~ctrlSliderButton() = default;

bool ctrlSliderButton::Enabled() {
    m_pending = false;
    return m_txtValue->isEnabled();
}

void ctrlSliderButton::SetEnabled(bool value) {
    m_txtValue->setEnabled(value);
    if (value)
        m_timer.Start(kTickMs);
    else
        m_timer.Stop();
    UpdateColors();
}

std::string ctrlSliderButton::ValueText() const {
    return m_txtValue->text().toStdString();
}

void ctrlSliderButton::SetValueText(const std::string& value) {
    const QString text = QString::fromStdString(value);
    if (text != m_txtValue->text())
        m_txtValue->setText(text);
}

void ctrlSliderButton::SetValue(const std::string& text) {
    m_committed = text;
    m_pending = false;
    m_txtValue->setText(QString::fromStdString(text));
    colorText(OleColor::kBlack, OleColor::kYellow);
}

void ctrlSliderButton::setSink(std::weak_ptr<ctrlSliderButtonEvents> sink) {
    m_sink = std::move(sink);
}

void ctrlSliderButton::textChanged() {
    if (!m_txtValue->isEnabled())
        return;
    const std::string text = ValueText();
    if (text != m_committed) {
        bool correct = false;
        if (const auto sink = m_sink.lock())
            sink->ValidateValue(text, correct);
        m_pending = correct;
        m_invalid = !correct;
        if (correct)
            m_changeSecond = clockSeconds();
    } else {
        m_invalid = false;
        m_pending = false;
    }
    UpdateColors();
}

void ctrlSliderButton::timerTick() {
    if (!m_pending) {
        m_lblTimer->hide();
        return;
    }
    const std::int64_t elapsed = clockSeconds() - m_changeSecond;
    m_lblTimer->setText(QString::number(kCommitSeconds - elapsed));
    m_lblTimer->show();
    if (elapsed < kCommitSeconds)
        return;
    m_committed = ValueText();
    m_pending = false;
    UpdateColors();
    if (const auto sink = m_sink.lock())
        sink->ValueChange(m_committed);
}

void ctrlSliderButton::UpdateColors() {
    if (!m_txtValue->isEnabled())
        colorText(std::nullopt, std::nullopt);
    else if (m_pending)
        colorText(OleColor::kBlue, OleColor::kWhite);
    else if (m_invalid)
        colorText(OleColor::kRed, OleColor::kWhite);
    else
        colorText(OleColor::kBlack, OleColor::kYellow);
}

void ctrlSliderButton::colorText(std::optional<std::int32_t> foreground,
                                 std::optional<std::int32_t> background) {
    QPalette palette = m_txtValue->palette();
    // A disabled box keeps its text colour and shows the button face behind it; where the face
    // of a dark palette would swallow the kept colour, the text takes one that reads on it.
    const QColor face = window()->palette().color(QPalette::Button);
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (foreground)
            palette.setColor(group, QPalette::Text, OleColor::toQColor(*foreground));
        palette.setColor(group, QPalette::Base,
                         background ? OleColor::toQColor(*background) : face);
    }
    if (!background) {
        const QColor kept = palette.color(QPalette::Disabled, QPalette::Text);
        if (platform::ui::Contrast::ratio(kept, face) < platform::ui::Contrast::kReadable)
            palette.setColor(QPalette::Disabled, QPalette::Text,
                             platform::ui::Contrast::readableOn(face, window()->palette()));
    }
    m_txtValue->setPalette(palette);
}

bool ctrlSliderButton::raiseMouse(const QMouseEvent& event, const QPointF& position) {
    if (!m_txtValue->isEnabled())
        return false;
    const auto sink = m_sink.lock();
    if (!sink)
        return false;
    const auto x = static_cast<float>(position.x());
    const auto y = static_cast<float>(position.y());
    const std::int16_t shift = shiftOf(event.modifiers());
    trapErrors(
        [&] {
            switch (event.type()) {
            case QEvent::MouseButtonPress:
                sink->MouseDown(buttonsOf(event.button()), shift, x, y);
                break;
            case QEvent::MouseMove:
                sink->MouseMove(buttonsOf(event.buttons()), shift, x, y);
                break;
            default:
                sink->MouseUp(buttonsOf(event.button()), shift, x, y);
                break;
            }
        },
        [](const ComError& e) { qWarning("slider button mouse handler failed: %s", e.what()); });
    return true;
}

bool ctrlSliderButton::onEvent(QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        return raiseMouse(mouse, mouse.position());
    }
    default:
        return false;
    }
}

void ctrlSliderButton::onPaint(QPainter& painter) {
    // The style's button face, with a notch at the bottom that points at the value on the line
    // below.
    QWidget* face = window();
    QStyleOptionButton option;
    option.initFrom(face);
    option.rect = QRect(0, 0, kWidth, kHeight);
    option.state |= QStyle::State_Raised;
    face->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face->palette().color(QPalette::ButtonText));
    painter.drawPolygon(
        QPolygonF({QPointF(kWidth / 2.0 - 5.5, kHeight - 10),
                   QPointF(kWidth / 2.0 + 5.5, kHeight - 10), QPointF(kWidth / 2.0, kHeight - 4)}));
}

} // namespace ctrl
