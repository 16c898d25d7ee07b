#include "Ctrl/chart/TrendSettingsDialog.h"

#include "Ctrl/OleColor.h"
#include "Ctrl/chart/Trend.h"
#include "Ctrl/chart/TrendTexts.h"
#include "platform/com/Locale.h"
#include "platform/com/Variant.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/DrawnPicture.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/TextRoom.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <string>

namespace ctrl {

namespace {

const char* const kColorProperty = "color";

QColor colorOf(const QPushButton& button) {
    return button.property(kColorProperty).value<QColor>();
}

void showColor(QPushButton& button, const QColor& color) {
    button.setProperty(kColorProperty, color);
    const QSize swatch(24, 12);
    button.setIconSize(swatch);
    button.setIcon(platform::ui::DrawnPicture::icon(swatch, [color, swatch](QPainter& painter) {
        painter.fillRect(QRect({}, swatch), color);
    }));
}

std::optional<double> numberIn(const QLineEdit& field) {
    return platform::com::parseNumber(field.text().toStdString());
}

QString indexed(const char* stem, int index) {
    return QString::fromLatin1(stem) + QString::number(index);
}

} // namespace

TrendSettingsDialog::TrendSettingsDialog(Trend& chart) : QDialog(&chart), m_chart(chart) {
    const std::int32_t language = chart.UserLanguage();
    auto text = [language](TrendTexts::Id id) {
        return QString::fromStdString(TrendTexts::text(id, language));
    };
    setWindowTitle(text(TrendTexts::Settings));

    auto* curves = new QGroupBox(text(TrendTexts::Curves), this);
    auto* curveGrid = new QGridLayout(curves);
    curveGrid->addWidget(new QLabel(text(TrendTexts::Name), curves), 0, 1);
    curveGrid->addWidget(new QLabel(text(TrendTexts::Color), curves), 0, 2);
    curveGrid->addWidget(new QLabel(text(TrendTexts::ScaleNumber), curves), 0, 3);
    for (int curve = 0; curve < Trend::kCurves; ++curve) {
        CurveRow& row = m_curves[static_cast<std::size_t>(curve)];
        row.name = textField(indexed("curveName", curve), chart.curveName(curve), curves);
        row.color = colorButton(indexed("curveColor", curve), chart.curveColor(curve), curves);
        row.scale = new QSpinBox(curves);
        row.scale->setObjectName(indexed("curveScale", curve));
        row.scale->setRange(0, Trend::kScales);
        row.scale->setValue(chart.curveScale(curve));
        curveGrid->addWidget(new QLabel(QString::number(curve + 1), curves), curve + 1, 0);
        curveGrid->addWidget(row.name, curve + 1, 1);
        curveGrid->addWidget(row.color, curve + 1, 2);
        curveGrid->addWidget(row.scale, curve + 1, 3);
    }

    auto* scales = new QGroupBox(text(TrendTexts::Scales), this);
    auto* scaleGrid = new QGridLayout(scales);
    const TrendTexts::Id headings[] = {
        TrendTexts::Text,     TrendTexts::Color,    TrendTexts::RangeMin, TrendTexts::RangeMax,
        TrendTexts::ShownMin, TrendTexts::ShownMax, TrendTexts::Fit};
    for (int column = 0; column < 7; ++column)
        scaleGrid->addWidget(new QLabel(text(headings[column]), scales), 0, column + 1);
    for (int scale = 1; scale <= Trend::kScales; ++scale) {
        ScaleRow& row = m_scales[static_cast<std::size_t>(scale - 1)];
        row.text = textField(indexed("scaleText", scale), chart.scaleText(scale), scales);
        row.color = colorButton(indexed("scaleColor", scale), chart.scaleColor(scale), scales);
        row.rangeMin =
            numberField(indexed("scaleRangeMin", scale), chart.scaleRangeMin(scale), scales);
        row.rangeMax =
            numberField(indexed("scaleRangeMax", scale), chart.scaleRangeMax(scale), scales);
        row.shownMin =
            numberField(indexed("scaleShownMin", scale), chart.scaleShownMin(scale), scales);
        row.shownMax =
            numberField(indexed("scaleShownMax", scale), chart.scaleShownMax(scale), scales);
        row.fit = new QCheckBox(scales);
        row.fit->setObjectName(indexed("scaleFit", scale));
        row.fit->setChecked(chart.scaleFits(scale));
        QWidget* cells[] = {row.text,     row.color,    row.rangeMin, row.rangeMax,
                            row.shownMin, row.shownMax, row.fit};
        scaleGrid->addWidget(new QLabel(QString::number(scale), scales), scale, 0);
        for (int column = 0; column < 7; ++column)
            scaleGrid->addWidget(cells[column], scale, column + 1);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(text(TrendTexts::Ok));
    buttons->button(QDialogButtonBox::Cancel)->setText(text(TrendTexts::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(curves);
    layout->addWidget(scales);
    layout->addWidget(buttons);
}

TrendSettingsDialog::~TrendSettingsDialog() = default;

QPushButton* TrendSettingsDialog::colorButton(const QString& name, std::int32_t color,
                                              QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    showColor(*button, OleColor::toQColor(color));
    connect(button, &QPushButton::clicked, this, [this, button] { chooseColor(*button); });
    return button;
}

QLineEdit* TrendSettingsDialog::textField(const QString& name, const std::string& value,
                                          QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // A name is read from its start; the column is as wide as its longest name.
    platform::ui::TextRoom::showFromStart(*field, QString::fromStdString(value));
    field->setMinimumWidth(platform::ui::TextRoom::widthFor(*field, field->text()));
    return field;
}

QLineEdit* TrendSettingsDialog::numberField(const QString& name, double value, QWidget* parent) {
    auto* field = new QLineEdit(QString::fromStdString(platform::com::formatGeneralNumber(
                                    value, 15, platform::com::Locale::user().decimalSeparator)),
                                parent);
    field->setObjectName(name);
    field->setCursorPosition(0);
    connect(field, &QLineEdit::textChanged, this, [this] { checkNumbers(); });
    return field;
}

void TrendSettingsDialog::chooseColor(QPushButton& button) {
    QColorDialog chooser(colorOf(button), this);
    if (platform::ui::runModal(chooser) == QDialog::Accepted)
        showColor(button, chooser.selectedColor());
}

void TrendSettingsDialog::checkNumbers() {
    bool allNumbers = true;
    const QString refusal =
        QString::fromStdString(TrendTexts::text(TrendTexts::NotANumber, m_chart.UserLanguage()));
    for (const ScaleRow& row : m_scales)
        for (QLineEdit* field : {row.rangeMin, row.rangeMax, row.shownMin, row.shownMax}) {
            const bool number = numberIn(*field).has_value();
            allNumbers = allNumbers && number;
            // A light red ground, with a text that reads on it in any palette.
            const QColor refused(255, 192, 192);
            field->setStyleSheet(
                number ? QString()
                       : QStringLiteral("background: %1; color: %2")
                             .arg(refused.name(),
                                  platform::ui::Contrast::readableOn(refused, field->palette())
                                      .name()));
            field->setToolTip(number ? QString() : refusal);
        }
    m_ok->setEnabled(allNumbers);
}

TrendSettingsDialog::Changes TrendSettingsDialog::apply() {
    Changes changes;
    for (int curve = 0; curve < Trend::kCurves; ++curve) {
        const CurveRow& row = m_curves[static_cast<std::size_t>(curve)];
        // A name left as it was stays the chart's own, which follows the chart's language.
        if (row.name->text().toStdString() != m_chart.curveName(curve))
            m_chart.setCurveName(curve, row.name->text().toStdString());
        m_chart.setCurveScale(curve, row.scale->value());
        const std::int32_t color = OleColor::fromQColor(colorOf(*row.color));
        if (color != m_chart.curveColor(curve)) {
            m_chart.setCurveColor(curve, color);
            changes.curveColors.push_back(curve);
        }
    }
    for (int scale = 1; scale <= Trend::kScales; ++scale) {
        const ScaleRow& row = m_scales[static_cast<std::size_t>(scale - 1)];
        if (row.text->text().toStdString() != m_chart.scaleText(scale))
            m_chart.setScaleText(scale, row.text->text().toStdString());
        const std::int32_t color = OleColor::fromQColor(colorOf(*row.color));
        if (color != m_chart.scaleColor(scale)) {
            m_chart.setScaleColor(scale, color);
            changes.scaleColors.push_back(scale);
        }
        // OK is enabled only while every range field holds a number.
        m_chart.setScaleRangeMin(scale,
                                 numberIn(*row.rangeMin).value_or(m_chart.scaleRangeMin(scale)));
        m_chart.setScaleRangeMax(scale,
                                 numberIn(*row.rangeMax).value_or(m_chart.scaleRangeMax(scale)));
        m_chart.setScaleShownMin(scale,
                                 numberIn(*row.shownMin).value_or(m_chart.scaleShownMin(scale)));
        m_chart.setScaleShownMax(scale,
                                 numberIn(*row.shownMax).value_or(m_chart.scaleShownMax(scale)));
        m_chart.setScaleFits(scale, row.fit->isChecked());
    }
    return changes;
}

} // namespace ctrl
