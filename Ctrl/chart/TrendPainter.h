#pragma once

#include "platform/ui/Contrast.h"

#include <QColor>

class QPainter;
class QPalette;

namespace ctrl {

class Trend;
class TrendCurve;
class TrendLayout;

/// Draws one picture of the trend chart into a painter along a layout. Curves are thinned to
/// the pixel columns of the plot (first, smallest, largest and last value of each column), so
/// that a picture costs about the same for a thousand points as for a hundred thousand. Lines
/// are one logical pixel wide at any device pixel ratio; curves are antialiased.
class TrendPainter {
public:
    /// The colours of a picture. On screen they come from the user's palette, and curve and
    /// scale colours are moved as far as it takes to read on its ground; on paper the ground is
    /// white and every colour is drawn as given.
    struct Colours {
        QColor ground;
        QColor text;
        QColor frame;
        QColor grid;
        QColor buttonFace;
        QColor buttonText;
        QColor buttonOn;
        QColor hiddenText;
        bool fitToGround = false;

        static Colours screen(const QPalette& palette);
        static Colours paper();
    };

    TrendPainter(const Trend& chart, QPainter& painter, const TrendLayout& layout,
                 const Colours& colours);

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
    /// A curve's or a scale's colour (0x00BBGGRR) as this picture draws it on `ground`: for
    /// lines (`least` the contrast strokes need) or for text (Contrast::kReadable).
    QColor shown(std::int32_t color, const QColor& ground,
                 double least = platform::ui::Contrast::kDistinct) const;

    const Trend& m_chart;
    QPainter& m_painter;
    const TrendLayout& m_layout;
    Colours m_colours;
};

} // namespace ctrl
