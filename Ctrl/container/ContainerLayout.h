#pragma once

#include "Lib/common/interfaces/HartEnums.h"

#include <vector>

class QWidget;

namespace platform::ui {
class Extender;
}

namespace ctrl {

class SmallBarControl;
class TabStrip;

/// How the container arranges its children: the header control on top, the bottom bar at the
/// bottom, the tab strip and the online-state panel in the rectangle between them, and every
/// view in the strip's client area (or over the whole strip when there is only one tab). The
/// container never gets smaller than its largest view plus the bar and the tab row.
namespace ContainerLayout {

/// What the layout moves; all of it belongs to the container. Sizes in twips.
struct Parts {
    QWidget& window; ///< the container's own window
    platform::ui::Extender& bar;
    SmallBarControl& barObject;
    platform::ui::Extender* header; ///< nullptr without a header control
    TabStrip& tabs;
    QWidget& panel;                             ///< the online-state panel
    std::vector<platform::ui::Extender*> views; ///< the views, then the SDK modules
    double minViewWidth = 0;
    double minViewHeight = 0;
};

/// Lays `parts` out for the bottom-bar style `style`, which every style but bbsSmall turns into
/// bbsNone (at once, so that a layout re-entered through the window's own resize sees it).
/// Growing the window to its minimum size re-enters the layout through the window's resize
/// before this run goes on. A failure ends the layout where it happened and reaches the caller.
void apply(const Parts& parts, lib::enumBottomBarStyle& style);

} // namespace ContainerLayout

} // namespace ctrl
