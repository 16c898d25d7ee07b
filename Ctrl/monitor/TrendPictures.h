#pragma once

#include <QIcon>

/// The 16 x 16 pictures of the trend view's buttons and check box, drawn in code on a
/// transparent ground.
namespace ctrl::TrendPictures {

enum class Picture {
    Config,     // the chart's settings
    Assignment, // which variable each curve shows
    FitYScales, // both ends of every value scale from the variables
    FitValues,  // value scales to the data
    FitAll,     // every axis to the data
    FitTime,    // the time axis to the data
    ZoomOut5,
    ZoomOut2,
    ZoomIn2,
    ZoomIn5,
    Loupe,
};

/// The picture, drawn afresh at every size and device pixel ratio it is shown at.
QIcon icon(Picture which);

} // namespace ctrl::TrendPictures
