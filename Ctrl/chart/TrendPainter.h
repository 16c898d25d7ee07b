#pragma once

class QPainter;

namespace ctrl {

class Trend;
class TrendCurve;
class TrendLayout;

/// Draws one picture of the trend chart into a painter along a layout. Curves are thinned to
/// the pixel columns of the plot (first, smallest, largest and last value of each column), so
/// that a picture costs about the same for a thousand points as for a hundred thousand.
class TrendPainter {
public:
    TrendPainter(const Trend& chart, QPainter& painter, const TrendLayout& layout);

    void background();
    /// Border, curve buttons, follow-mode button, axes and captions.
    void frame();
    /// Grid, curves and ruler, clipped to the plot.
    void plot();

private:
    void curveButtons();
    void followButton();
    void timeAxis();
    void scaleAxis(int scale);
    void grid();
    void curve(const TrendCurve& curve);
    void ruler();

    const Trend& m_chart;
    QPainter& m_painter;
    const TrendLayout& m_layout;
};

} // namespace ctrl
