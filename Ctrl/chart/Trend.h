#pragma once

#include "Ctrl/PlatformNames.h"
#include "Ctrl/chart/TrendCurve.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QMouseEvent;
class QPaintEvent;
class QPainter;
class QRubberBand;

namespace ctrl {

class TrendLayout;

/// The trend chart: twelve curves (0 to 11) of values over time, drawn against six value scales
/// (1 to 6) and one time axis, on screen or into any paint device. A sample is recorded by
/// setting a curve's latest value (and state) and then writing its time; a point whose state is
/// kNoValue (-1) has no value and breaks the curve's line. Times are date serials (days since
/// 1899-12-30) in local time, as chartTime() makes them.
///
/// On screen the chart offers curve buttons (show or hide a curve), a follow-mode button (the
/// time axis follows the newest point), scale columns that the user moves to the other side of
/// the plot by a double click (docking scales), a loupe zoom (drag a rectangle), a ruler (click:
/// the values at that time) and its settings dialog (double click in the plot). Curve and scale
/// indexes outside 0 to 11 and 1 to 6 raise ComError kSubscriptOutOfRange (9). On screen it takes
/// its ground, text and frame colours from the palette.
class Trend : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCurves = 12;
    static constexpr int kScales = 6;
    static constexpr std::int32_t kNoValue = TrendCurve::kNoValue;
    /// Languages of the chart's own texts (`UserLanguage`).
    static constexpr std::int32_t kGerman = 7;
    static constexpr std::int32_t kEnglish = 9;
    static constexpr std::int32_t kFrench = 12;

    explicit Trend(QWidget* parent = nullptr);
    ~Trend() override;

    /// True holds drawing back (1): the screen keeps the last picture until it turns False.
    bool LockUpdate() const { return m_lockUpdate; }
    void SetLockUpdate(bool value);
    /// Whether the strip of curve buttons is shown (17).
    bool CurveButtons() const { return m_curveButtons; }
    void SetCurveButtons(bool value);
    /// Whether the follow-mode button is shown (18).
    bool FollowModeButton() const { return m_followModeButton; }
    void SetFollowModeButton(bool value);
    /// Whether the user may move scale columns to the other side of the plot (19); off puts
    /// every scale at the left.
    bool DockingScales() const { return m_dockingScales; }
    void SetDockingScales(bool value);
    /// Whether the loupe zoom is on (20).
    bool ZoomEnabled() const { return m_zoomEnabled; }
    void SetZoomEnabled(bool value);
    /// Whether a click in the plot shows the ruler (22); off removes it.
    bool Ruler() const { return m_ruler; }
    void SetRuler(bool value);
    /// Whether the user may open the settings dialog from the plot (27).
    bool UserDialogEnabled() const { return m_userDialogEnabled; }
    void SetUserDialogEnabled(bool value);
    /// The caption of the time axis (42).
    std::string XScText() const { return m_xText; }
    void SetXScText(const std::string& value);
    /// The shown time range (47, 48).
    double XScActualRangeMin() const { return m_xMin; }
    void SetXScActualRangeMin(double value);
    double XScActualRangeMax() const { return m_xMax; }
    void SetXScActualRangeMax(double value);
    /// The newest time of any curve (50); the shown maximum while there is no point.
    double XScDataRangeMax() const;
    /// The language of the chart's own texts (61): 7 German, 12 French, anything else English.
    /// Curves and scales that nobody has named ("Curve 1", "Data 1") take their names in it.
    std::int32_t UserLanguage() const { return m_userLanguage; }
    void SetUserLanguage(std::int32_t value);
    /// 0 no border, 1 a single line; other values count as 1.
    std::int32_t BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(std::int32_t value);
    /// The window handle of the chart.
    std::int32_t hWnd();

    /// Removes every point of the curve (67).
    void clearCurve(int curve);
    /// The number of points (68), and of points with a value (69).
    std::int32_t pointCount(int curve) const;
    std::int32_t valueCount(int curve) const;
    /// The time of a point, 0 the oldest (74); kSubscriptOutOfRange for a point it has not.
    double pointTime(int curve, std::int32_t point) const;
    /// The first and last time and the smallest and largest value of the curve's points with a
    /// value (78); kInvalidProcedureCall (5) when it has none.
    TrendCurve::Extent dataExtent(int curve) const;
    /// The chart time of a moment (87); months, days and times beyond their ranges carry over.
    static double chartTime(int year, int month, int day, int hour, int minute, int second,
                            int millisecond);

    /// The chart's switches (93): ruler, border, curve buttons, docking scales, follow-mode
    /// button, loupe zoom and follow mode, for a caller that changes them to draw into a device
    /// and hands them back with restoreState() (94), redrawing when `redraw` is true.
    std::int16_t saveState() const;
    void restoreState(std::int16_t state, bool redraw);
    /// Draws the chart into the rectangle (x, y, width, height) of the painter's device (95), as
    /// on paper: black on white, every colour as given, whatever the screen's palette.
    /// `background` 0 fills it white first, any other value draws on what is there; `parts`
    /// bit 1 draws the plot (grid, curves, ruler), bit 2 the frame around it (border, buttons,
    /// axes, captions); 3 draws all.
    void draw(QPainter& painter, int x, int y, int width, int height, int background = 0,
              int parts = 3) const;
    /// Opens the settings dialog (96), modal; closing it with OK applies it and raises
    /// curveColorChanged() and scaleColorChanged() for each colour the user changed.
    void showSettingsDialog();

    /// The text of a value scale (98).
    std::string scaleText(int scale) const;
    void setScaleText(int scale, const std::string& value);
    /// The colour of a value scale (99), 0x00BBGGRR.
    std::int32_t scaleColor(int scale) const;
    void setScaleColor(int scale, std::int32_t value);
    /// The scale range (100, 101): the values the scale's curves may take.
    double scaleRangeMin(int scale) const;
    void setScaleRangeMin(int scale, double value);
    double scaleRangeMax(int scale) const;
    void setScaleRangeMax(int scale, double value);
    /// The shown range (103, 104).
    double scaleShownMin(int scale) const;
    void setScaleShownMin(int scale, double value);
    double scaleShownMax(int scale) const;
    void setScaleShownMax(int scale, double value);
    /// The smallest and largest value of the scale's curves' points (105, 106); the shown
    /// bounds while they have none.
    double scaleDataMin(int scale) const;
    double scaleDataMax(int scale) const;
    /// Whether the scale takes part in a fit (111); true at creation.
    bool scaleFits(int scale) const;
    void setScaleFits(int scale, bool value);

    /// The name of a curve (119).
    std::string curveName(int curve) const;
    void setCurveName(int curve, const std::string& value);
    /// The colour of a curve (120), 0x00BBGGRR.
    std::int32_t curveColor(int curve) const;
    void setCurveColor(int curve, std::int32_t value);
    /// The time of the newest point (125), 0 when there is none; writing it records a point at
    /// that time with the latest value and state.
    double curveTime(int curve) const;
    void setCurveTime(int curve, double time);
    /// The latest value (126); writing it gives a curve in state kNoValue the state 0.
    double curveValue(int curve) const;
    void setCurveValue(int curve, double value);
    /// The latest state (127); kNoValue (-1) means no value.
    std::int32_t curveState(int curve) const;
    void setCurveState(int curve, std::int32_t value);
    /// The value scale of a curve (130), 0 to 6; 0 hides the curve.
    std::int32_t curveScale(int curve) const;
    void setCurveScale(int curve, std::int32_t value);
    /// The curve's place among the curve buttons (132); -1, unset, places it after the curves
    /// that have one, in curve order.
    std::int32_t curveNumber(int curve) const;
    void setCurveNumber(int curve, std::int32_t value);

    /// The most points each curve keeps; the oldest go beyond it (100000 at creation).
    void setPointCapacity(std::size_t capacity);
    /// Where the plot lies when the chart is drawn into `area`.
    QRect plotArea(const QRect& area) const;
    /// The pixel at which a point of `time` and `value` on `scale` is drawn when the chart is
    /// drawn into `area` (outside the plot for a point outside the shown ranges).
    QPoint mapToArea(const QRect& area, int scale, double time, double value) const;

signals:
    /// The user changed the colour of a curve (19) or of a scale (20) in the settings dialog.
    void curveColorChanged(int curve);
    void scaleColorChanged(int scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TrendLayout;
    friend class TrendPainter;
    friend class TrendSettingsDialog;

    struct ScaleSettings {
        std::string text;
        std::int32_t color = 0;
        double rangeMin = 0;
        double rangeMax = 100;
        double shownMin = 0;
        double shownMax = 100;
        bool fits = true;
        bool onRight = false; // docked at the right of the plot
        bool named = false;   // text set by a caller: no longer the chart's own name
    };

    TrendCurve& curveAt(int curve);
    const TrendCurve& curveAt(int curve) const;
    ScaleSettings& scaleAt(int scale);
    const ScaleSettings& scaleAt(int scale) const;
    bool scaleInUse(int scale) const;
    std::optional<TrendCurve::Extent> scaleExtent(int scale) const;
    /// The chart's own name of curve or scale `number`: the TrendTexts text `text` and the number.
    std::string designName(int text, int number) const;
    void follow(double time);
    void drawIn(QPainter& painter, const QRect& area, bool background, int parts,
                bool onScreen) const;
    void zoomTo(const QRect& band);
    void redraw();

    std::array<TrendCurve, kCurves> m_curves;
    std::array<ScaleSettings, kScales> m_scales;
    std::array<bool, kCurves> m_curveNamed{}; // name set by a caller
    bool m_lockUpdate = false;
    bool m_curveButtons = true;
    bool m_followModeButton = true;
    bool m_dockingScales = true;
    bool m_zoomEnabled = false;
    bool m_ruler = false;
    bool m_userDialogEnabled = true;
    bool m_following = true;
    std::int32_t m_borderStyle = 1;
    std::int32_t m_userLanguage = kEnglish;
    std::string m_xText;
    double m_xMin = 0;
    double m_xMax;
    std::optional<double> m_rulerTime;

    QPixmap m_frame; // the last picture, shown while updates are locked
    QRubberBand* m_band = nullptr;
    std::optional<QPoint> m_pressedAt;
};

} // namespace ctrl
