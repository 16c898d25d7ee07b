#include "platform/ui/Extender.h"

#include "platform/com/ComError.h"
#include "platform/ui/Control.h"
#include "platform/ui/Twips.h"

#include <utility>

namespace platform::ui {

using platform::com::ComError;

Extender::Extender(std::string name, std::shared_ptr<Control> object, ScaleMode scale)
    : m_name(std::move(name)), m_object(std::move(object)), m_window(m_object->window()),
      m_scale(scale) {}

QWidget& Extender::liveWindow() const {
    if (!m_window)
        throw ComError(platform::com::E_UNEXPECTED, "Extender",
                       "the window of control '" + m_name + "' is gone");
    return *m_window;
}

bool Extender::Visible() const {
    return !liveWindow().isHidden();
}

void Extender::SetVisible(bool value) {
    liveWindow().setVisible(value);
}

Extender::Placement Extender::placement() const {
    const QWidget& window = liveWindow();
    if (m_scale == ScaleMode::Pixels) {
        const QRect pixels = window.geometry();
        return {double(pixels.x()), double(pixels.y()), double(pixels.width()),
                double(pixels.height())};
    }
    const TwipsRect twips = placementInTwips(window);
    return {twips.left, twips.top, twips.width, twips.height};
}

void Extender::place(const Placement& placement) {
    QWidget& window = liveWindow();
    if (m_scale == ScaleMode::Pixels) {
        window.setGeometry(static_cast<int>(placement.left), static_cast<int>(placement.top),
                           std::max(0, static_cast<int>(placement.width)),
                           std::max(0, static_cast<int>(placement.height)));
        return;
    }
    placeInTwips(window, {placement.left, placement.top, placement.width, placement.height});
}

double Extender::Left() const {
    return placement().left;
}

double Extender::Top() const {
    return placement().top;
}

double Extender::Width() const {
    return placement().width;
}

double Extender::Height() const {
    return placement().height;
}

void Extender::SetLeft(double value) {
    Move(value);
}

void Extender::SetTop(double value) {
    Move(Left(), value);
}

void Extender::SetWidth(double value) {
    Move(Left(), std::nullopt, value);
}

void Extender::SetHeight(double value) {
    Move(Left(), std::nullopt, std::nullopt, value);
}

void Extender::Move(double left, std::optional<double> top, std::optional<double> width,
                    std::optional<double> height) {
    Placement p = placement();
    p.left = left;
    p.top = top.value_or(p.top);
    p.width = width.value_or(p.width);
    p.height = height.value_or(p.height);
    place(p);
}

bool Extender::TabStop() const {
    return (liveWindow().focusPolicy() & Qt::TabFocus) != 0;
}

void Extender::SetTabStop(bool value) {
    QWidget& window = liveWindow();
    const Qt::FocusPolicy policy = window.focusPolicy();
    window.setFocusPolicy(value ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                : Qt::FocusPolicy(policy & ~Qt::TabFocus));
}

void Extender::ZOrder(int position) {
    if (position == 0)
        liveWindow().raise();
    else
        liveWindow().lower();
}

std::string Extender::ToolTipText() const {
    return liveWindow().toolTip().toStdString();
}

void Extender::SetToolTipText(const std::string& value) {
    liveWindow().setToolTip(QString::fromStdString(value));
}

QWidget* Extender::Container() const {
    return liveWindow().parentWidget();
}

} // namespace platform::ui
