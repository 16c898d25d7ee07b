#pragma once

#include <QColor>
#include <QPalette>

namespace platform::ui {

/// How well one colour reads on another, by the relative luminance of both (sRGB): 1 for the
/// same luminance up to 21 for black on white. Text needs 4.5 to be read comfortably.
class Contrast {
public:
    static constexpr double kReadable = 4.5;
    /// What the strokes of a picture need to stand out from their ground.
    static constexpr double kDistinct = 3.0;

    /// The contrast ratio of `a` and `b`, 1 to 21; the order does not matter.
    static double ratio(const QColor& a, const QColor& b);

    /// A text colour for a ground that the control fixes whatever the user's palette: the
    /// palette's own text colour where it reads well on `ground`, else the palette colour of
    /// the window or base that does (in a dark palette these are dark), else black or white.
    static QColor readableOn(const QColor& ground, const QPalette& palette);

    /// `colour` where it stands out from `ground` by at least `least`; else the same hue made
    /// lighter on a dark ground or darker on a light one, just as far as it takes (black or
    /// white at most). For pictures whose colours carry meaning on a ground the user chooses.
    static QColor distinctOn(const QColor& colour, const QColor& ground, double least = kDistinct);

    /// Whether `palette` is a dark one: its window darker than the text on it.
    static bool isDark(const QPalette& palette);
    /// A ground the control's design fixes (a light grey panel, a white frame): `design` in a
    /// light palette; in a dark one the palette's colour of `role`, so that no light patch
    /// stands out of the user's dark colours.
    static QColor designGround(const QColor& design, const QPalette& palette,
                               QPalette::ColorRole role = QPalette::Window);
};

} // namespace platform::ui
