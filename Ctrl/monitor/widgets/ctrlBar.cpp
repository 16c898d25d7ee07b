#include "Ctrl/monitor/widgets/ctrlBar.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/monitor/modRangeCalc.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/PropertyBag.h"
#include "platform/format/DisplayPattern.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <string>

namespace ctrl {

namespace {

const platform::com::ClassRegistration kClass(std::string(ctrlBar::ProgID),
                                              platform::com::factoryOf<ctrlBar>());

constexpr double kDefaultValue = 50;
constexpr int kLeastHeight = 6; // a bar this low or lower is not laid out

std::int32_t contrastOf(std::int32_t color) {
    return ~color & 0xFFFFFF;
}

void paintBox(QWidget& box, std::int32_t color) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Window, OleColor::toQColor(color));
    box.setPalette(palette);
    box.setAutoFillBackground(true);
}

void paintText(QLabel& label, std::int32_t color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, OleColor::toQColor(color));
    label.setPalette(palette);
}

QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(QFont(QStringLiteral("Arial"), 8));
    return label;
}

/// The format that shows a value with about four significant digits.
std::string automaticFormat(double value) {
    if (value == 0)
        return "0.0";
    const double e = std::floor(std::log(std::fabs(value)) / std::log(10.0));
    if (e >= 5 || e <= -5)
        return "0.0E+00";
    if (e >= 1)
        return "0.0#";
    return "0.0#" + std::string(static_cast<std::size_t>(1 - e), '#');
}

std::string ieeeText(double value) {
    if (std::isnan(value))
        return "IEEE#: NOT A NUMBER";
    return value < 0 ? "IEEE#: -INFINITE" : "IEEE#: +INFINITE";
}

std::int32_t toPixels(double value) {
    return static_cast<std::int32_t>(platform::com::roundHalfEven(value));
}

} // namespace

ctrlBar::ctrlBar() {
    QWidget* surface = window();
    m_picBarBgnd = new QFrame(surface);
    m_picBarBgnd->setObjectName("picBarBgnd");
    m_picBarBgnd->setFrameStyle(QFrame::NoFrame);
    m_client = new QWidget(m_picBarBgnd);
    m_lblValue = valueLabel(m_client, "lblValue");
    m_picBar = new QWidget(m_client);
    m_picBar->setObjectName("picBar");
    m_lblValue2 = valueLabel(m_picBar, "lblValue2");

    paintBox(*m_picBarBgnd, m_backColor);
    paintBox(*m_client, m_backColor);
    paintBox(*m_picBar, OleColor::kWhite);
    paintText(*m_lblValue, contrastOf(m_backColor));
    paintText(*m_lblValue2, contrastOf(OleColor::kWhite));
    m_picBar->hide();
}

ctrlBar::~ctrlBar() = default;

void ctrlBar::SetMinValue(double value) {
    if (value == m_min)
        return;
    m_min = value;
    RedrawBar();
}

void ctrlBar::SetMaxValue(double value) {
    if (value == m_max)
        return;
    m_max = value;
    RedrawBar();
}

void ctrlBar::SetValue(double value) {
    if (m_hasValue && !modRangeCalc::IsNotFinite(value) && value == m_value)
        return;
    m_value = value;
    m_hasValue = true;
    UpdateValueText();
    RedrawBar();
}

void ctrlBar::ClearValue() {
    if (!m_hasValue)
        return;
    m_hasValue = false;
    UpdateValueText();
    RedrawBar();
}

void ctrlBar::SetBarColor(std::int32_t value) {
    m_barColor = value;
    paintBox(*m_picBar, value);
    paintText(*m_lblValue2, contrastOf(value));
}

void ctrlBar::SetBackColor(std::int32_t value) {
    m_backColor = value;
    paintBox(*m_picBarBgnd, value);
    paintBox(*m_client, value);
    paintText(*m_lblValue, contrastOf(value));
}

std::int32_t ctrlBar::Alignment() const {
    const Qt::Alignment alignment = m_lblValue->alignment() & Qt::AlignHorizontal_Mask;
    if (alignment == Qt::AlignLeft)
        return 0;
    return alignment == Qt::AlignRight ? 1 : 2;
}

void ctrlBar::SetAlignment(std::int32_t value) {
    const Qt::Alignment horizontal = value == 0   ? Qt::AlignLeft
                                     : value == 1 ? Qt::AlignRight
                                                  : Qt::AlignHCenter;
    m_lblValue->setAlignment(horizontal | Qt::AlignVCenter);
    m_lblValue2->setAlignment(horizontal | Qt::AlignVCenter);
}

void ctrlBar::SetLabelStyle(std::int32_t value) {
    m_labelStyle = value;
    UpdateValueText();
}

void ctrlBar::SetCaption(const std::string& value) {
    m_caption = value;
    UpdateValueText();
}

bool ctrlBar::FontBold() const {
    return m_lblValue->font().bold();
}

void ctrlBar::SetFontBold(bool value) {
    for (QLabel* label : {m_lblValue, m_lblValue2}) {
        QFont font = label->font();
        font.setBold(value);
        label->setFont(font);
    }
}

std::int32_t ctrlBar::BorderStyle() const {
    if (m_picBarBgnd->frameShape() == QFrame::NoFrame)
        return 0;
    return m_picBarBgnd->frameShadow() == QFrame::Sunken ? 2 : 1;
}

void ctrlBar::SetBorderStyle(std::int32_t value) {
    if (value == 0)
        m_picBarBgnd->setFrameStyle(QFrame::NoFrame);
    else if (value == 1)
        m_picBarBgnd->setFrameStyle(QFrame::Box | QFrame::Plain);
    else
        m_picBarBgnd->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The three-dimensional border is two pixels wide, the flat one one pixel.
    m_picBarBgnd->setLineWidth(value == 0 ? 0 : value == 1 ? 1 : 2);
    m_client->setGeometry(m_picBarBgnd->contentsRect());
    RedrawBar();
}

void ctrlBar::UpdateValueText() {
    std::string text;
    if (!m_hasValue && m_labelStyle != 2) {
        text.clear();
    } else if (m_labelStyle == 2) {
        text = m_caption;
    } else if (m_labelStyle == 1 && modRangeCalc::IsNotFinite(m_value)) {
        m_currentFormat.clear();
        text = ieeeText(m_value);
    } else if (m_labelStyle == 1) {
        if (m_autoCalcFormat)
            m_currentFormat = automaticFormat(m_value);
        text = platform::format::formatPattern(m_value, m_currentFormat);
    }
    m_lblValue->setText(QString::fromStdString(text));
    m_lblValue2->setText(m_lblValue->text());
}

void ctrlBar::RedrawBar() {
    const QRect inner = m_client->rect();
    const int W = inner.width();
    const int H = inner.height();
    const int controlWidth = window() ? window()->width() : W;
    int labelOffset = 0;
    if (!m_hasValue || modRangeCalc::IsNotFinite(m_value)) {
        m_picBar->hide();
    } else {
        if (W <= 0)
            return;
        const double span = m_max - m_min;
        if (span > 0) {
            std::int32_t w = 0;
            if (m_value > m_max)
                w = controlWidth;
            else if (m_value >= m_min)
                w = toPixels((m_value - m_min) * W / span);
            if (w < 1) {
                m_picBar->hide();
            } else {
                m_picBar->setGeometry(0, 0, std::min(w, controlWidth), H);
                m_picBar->show();
            }
        } else if (span < 0) {
            // A reversed range fills from the right edge.
            const std::int32_t p = std::max(toPixels((m_value - m_max) * W / (m_min - m_max)), 0);
            if (W - p < 1) {
                m_picBar->hide();
            } else {
                m_picBar->setGeometry(p, 0, W, H);
                m_picBar->show();
            }
            labelOffset = p;
        }
    }
    m_lblValue->setGeometry(0, 0, W, H);
    m_lblValue2->setGeometry(-labelOffset, 0, W, H);
    const int dpi = window() ? window()->logicalDpiY() : 96;
    const double points = 0.9 * H * 72.0 / dpi;
    if (points > 0)
        for (QLabel* label : {m_lblValue, m_lblValue2}) {
            QFont font = label->font();
            font.setPointSizeF(static_cast<float>(points));
            label->setFont(font);
        }
}

void ctrlBar::onResize() {
    QWidget* surface = window();
    if (surface->height() <= kLeastHeight)
        return;
    m_picBarBgnd->setGeometry(surface->rect());
    m_client->setGeometry(m_picBarBgnd->contentsRect());
    RedrawBar();
}

void ctrlBar::ReadProperties(const platform::com::PropertyBag& bag) {
    SetCaption(bag.Read("Caption", std::string()).toString());
    SetLabelStyle(bag.Read("LabelStyle", 1).toInt32());
    SetAlignment(bag.Read("Alignment", 2).toInt32());
    SetBorderStyle(bag.Read("Border", BorderStyle()).toInt32());
    SetBackColor(bag.Read("BarBackColor", m_backColor).toInt32());
    // The same default as when writing: a bar saved in that colour comes back in it.
    SetBarColor(bag.Read("BarColor", OleColor::kBlue).toInt32());
    SetValue(bag.Read("Value", kDefaultValue).toDouble());
    SetMaxValue(bag.Read("MaxValue", 100.0).toDouble());
    SetMinValue(bag.Read("MinValue", 0.0).toDouble());
    SetFontBold(bag.Read("FontBold", false).toBool());
    SetCurrentFormat(bag.Read("CurrentFormat", std::string()).toString());
    SetAutoCalcFormat(bag.Read("AutoCalcFormat", true).toBool());
}

void ctrlBar::WriteProperties(platform::com::PropertyBag& bag) const {
    auto write = [&bag](std::string_view name, const Variant& value, const Variant& omitted) {
        if (!(value == omitted))
            bag.Write(name, value);
    };
    write("Caption", m_caption, std::string());
    write("LabelStyle", m_labelStyle, 1);
    write("Alignment", static_cast<std::int16_t>(Alignment()), std::int16_t{2});
    write("BarBackColor", m_backColor, 0);
    write("BarColor", m_barColor, OleColor::kBlue);
    bag.Write("Border", BorderStyle());
    write("Value", m_value, kDefaultValue);
    write("MaxValue", m_max, 100.0);
    write("MinValue", m_min, 0.0);
    write("FontBold", FontBold(), false);
    write("CurrentFormat", m_currentFormat, std::string());
    write("AutoCalcFormat", m_autoCalcFormat, true);
}

} // namespace ctrl
