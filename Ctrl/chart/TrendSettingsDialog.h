#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ctrl {

class Trend;

/// The trend chart's settings dialog: name, colour and value scale of each curve; text, colour,
/// scale range, shown range and fit of each value scale. The fields start from the chart's
/// settings; OK stays disabled while a range field holds no number. Texts follow the chart's
/// `UserLanguage`. The chart creates it for one showing and applies it when it closes with OK.
///
/// Each field is named for tests and tools: "curveName<c>", "curveColor<c>", "curveScale<c>",
/// "scaleText<s>", "scaleColor<s>", "scaleRangeMin<s>", "scaleRangeMax<s>", "scaleShownMin<s>",
/// "scaleShownMax<s>", "scaleFit<s>"; a colour button holds its colour in the property "color".
class TrendSettingsDialog final : public QDialog {
public:
    explicit TrendSettingsDialog(Trend& chart);
    ~TrendSettingsDialog() override;

    struct Changes {
        std::vector<int> curveColors; ///< curves whose colour the user changed
        std::vector<int> scaleColors; ///< scales whose colour the user changed
    };
    /// Writes every field into the chart; answers which colours changed.
    Changes apply();

private:
    struct CurveRow {
        QLineEdit* name;
        QPushButton* color;
        QSpinBox* scale;
    };
    struct ScaleRow {
        QLineEdit* text;
        QPushButton* color;
        QLineEdit* rangeMin;
        QLineEdit* rangeMax;
        QLineEdit* shownMin;
        QLineEdit* shownMax;
        QCheckBox* fit;
    };

    QPushButton* colorButton(const QString& name, std::int32_t color, QWidget* parent);
    QLineEdit* textField(const QString& name, const std::string& value, QWidget* parent);
    QLineEdit* numberField(const QString& name, double value, QWidget* parent);
    void chooseColor(QPushButton& button);
    void checkNumbers();

    Trend& m_chart;
    std::array<CurveRow, 12> m_curves{};
    std::array<ScaleRow, 6> m_scales{};
    QPushButton* m_ok = nullptr;
};

} // namespace ctrl
