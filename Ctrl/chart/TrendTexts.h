#pragma once

#include <cstdint>
#include <string>

namespace ctrl {

/// The trend chart's own texts (buttons, ruler, settings dialog) in its three languages.
class TrendTexts {
public:
    enum Id {
        Follow,
        Settings,
        Curves,
        Scales,
        Name,
        Color,
        ScaleNumber,
        Text,
        RangeMin,
        RangeMax,
        ShownMin,
        ShownMax,
        Fit,
        NotANumber,
        NoValue,
        Ok,
        Cancel,
        Curve, ///< the name of a curve nobody named, before its number
        Data,  ///< the text of a value scale nobody named, before its number
    };

    /// The text in the chart language `language` (7 German, 12 French, else English).
    static std::string text(Id id, std::int32_t language);
};

} // namespace ctrl
