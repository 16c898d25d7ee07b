#pragma once

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QMouseEvent;
class QPaintEvent;
class QWheelEvent;

namespace ctrl {

/// A horizontal value scale: an axis line with ticks and numbers along the top of the control
/// and its caption below them. Two ranges govern it: the shown range (`ActualRangeMin` to
/// `ActualRangeMax`), which the axis spans between its two margins, and the scale range
/// (`RangeMin` to `RangeMax`), within which an interactive scale lets the user zoom (mouse
/// wheel) and shift (drag) the shown range in steps of the resolution `RangeRes`. Forms hold it
/// as a child widget: the bar graph and the slider place their bar and button along its axis.
///
/// Ranges are kept exactly as given, one bound at a time, so that a caller can set the new
/// maximum before the new minimum whatever the old range was; a shown range of zero width or
/// reversed bounds is drawn without ticks and maps no value.
class Scale : public QWidget {
    Q_OBJECT
public:
    explicit Scale(QWidget* parent = nullptr);
    ~Scale() override;

    /// The text under the numbers.
    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& value);
    /// The font of numbers and caption.
    QFont Font() const { return font(); }
    void SetFont(const QFont& value);
    /// Length in pixels of the numbered ticks (9); the others are half as long.
    std::int32_t TicksHeight() const { return m_ticksHeight; }
    void SetTicksHeight(std::int32_t value);
    /// Pixels kept free at the left (13) and right (14) end of the axis; negative values count
    /// as 0.
    std::int32_t MarginLow() const { return m_marginLow; }
    void SetMarginLow(std::int32_t value);
    std::int32_t MarginHeight() const { return m_marginHeight; }
    void SetMarginHeight(std::int32_t value);

    /// The scale range (15, 16): the bounds of interactive zooming and shifting.
    double RangeMin() const { return m_rangeMin; }
    void SetRangeMin(double value);
    double RangeMax() const { return m_rangeMax; }
    void SetRangeMax(double value);
    /// The resolution (17): the step to which interactive changes round the shown range, and
    /// its least width; 0 or less for none.
    double RangeRes() const { return m_rangeRes; }
    void SetRangeRes(double value);
    /// The shown range (18, 19).
    double ActualRangeMin() const { return m_actualMin; }
    void SetActualRangeMin(double value);
    double ActualRangeMax() const { return m_actualMax; }
    void SetActualRangeMax(double value);
    /// Whether the user may zoom and shift the shown range (27); off at creation.
    bool Interactive() const { return m_interactive; }
    void SetInteractive(bool value);

    /// Where `value` stands on the axis (43): answers true and sets `x` to its horizontal
    /// position in pixels from the scale's left edge (outside the axis for a value outside the
    /// shown range) and `y` to the axis line's row, when the value is finite, lies within the
    /// scale range and the shown range has a width; otherwise answers false and leaves both.
    bool valueToPixel(double value, double& x, double& y) const;

signals:
    /// The user changed the shown range (20); never raised for changes made by the program.
    void rangeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double axisLength() const;
    bool hasShownRange() const;
    /// Applies a shown range the user asked for, kept inside the scale range, rounded to the
    /// resolution and at least one resolution step wide; raises rangeChanged() when it moved.
    void userRange(double low, double high);

    std::string m_caption;
    std::int32_t m_ticksHeight = 8;
    std::int32_t m_marginLow = 10;
    std::int32_t m_marginHeight = 10;
    double m_rangeMin = 0;
    double m_rangeMax = 100;
    double m_rangeRes = 0.01;
    double m_actualMin = 0;
    double m_actualMax = 100;
    bool m_interactive = false;
    std::optional<double> m_dragFrom; // the value under the mouse when the drag began
};

} // namespace ctrl
