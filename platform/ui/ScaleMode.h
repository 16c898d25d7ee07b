#pragma once

namespace platform::ui {

/// The unit in which a host measures the placement of its controls.
enum class ScaleMode {
    Twips,  ///< 1/1440 inch, the classic forms' default
    Pixels, ///< screen pixels
};

} // namespace platform::ui
