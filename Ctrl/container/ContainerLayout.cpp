#include "Ctrl/container/ContainerLayout.h"

#include "Ctrl/container/SmallBarControl.h"
#include "Ctrl/container/TabStrip.h"
#include "platform/ui/Extender.h"
#include "platform/ui/Twips.h"

#include <QWidget>

namespace ctrl::ContainerLayout {

namespace {

using platform::ui::Twips;
using platform::ui::TwipsRect;

void place(platform::ui::Extender& site, const TwipsRect& rect) {
    site.Move(rect.left, rect.top, rect.width, rect.height);
}

} // namespace

void apply(const Parts& parts, lib::enumBottomBarStyle& style) {
    QWidget& window = parts.window;

    double reservedHeight = 0;
    if (style == lib::bbsSmall)
        reservedHeight = parts.bar.Height();
    else if (style != lib::bbsNone)
        style = lib::bbsNone;
    double reservedWidth = 0;
    if (parts.tabs.count() > 1) {
        const TwipsRect strip = platform::ui::placementInTwips(parts.tabs);
        const TwipsRect client = parts.tabs.ClientArea();
        reservedHeight += strip.height - client.height;
        reservedWidth = strip.width - client.width;
    }

    const auto scaleWidth = [&] { return Twips::fromPixelsX(window.width()); };
    const auto scaleHeight = [&] { return Twips::fromPixelsY(window.height()); };

    double headerBottom = 0;
    if (parts.header) {
        parts.header->SetVisible(true);
        parts.header->SetTabStop(false);
        parts.header->Move(0, 0, scaleWidth());
        headerBottom = parts.header->Height();
    }

    // The header does not count: a view must fit below the tab row and above the bar.
    const double minHeight = parts.minViewHeight + reservedHeight;
    const double minWidth = parts.minViewWidth + reservedWidth;
    if (scaleWidth() < minWidth)
        window.resize(Twips::toPixelsX(minWidth), window.height());
    if (scaleHeight() < minHeight)
        window.resize(window.width(), Twips::toPixelsY(minHeight));

    double barTop = scaleHeight();
    if (style == lib::bbsNone) {
        parts.bar.SetVisible(false);
        parts.barObject.StatusCellHost().SetVisible(false);
    } else {
        parts.bar.SetVisible(true);
        parts.bar.Move(0, scaleHeight() - parts.bar.Height(), scaleWidth());
        barTop = parts.bar.Top();
        parts.barObject.SetButtonVisible(buttonUpload, false);
        parts.barObject.SetButtonVisible(buttonDownload, false);
        parts.barObject.SetButtonVisible(buttonWrite, false);
    }

    // One unit of room stays free above the bar.
    const double middleHeight = barTop - headerBottom >= 1 ? barTop - headerBottom - 1 : 0;
    const TwipsRect middle{0, headerBottom, scaleWidth(), middleHeight};
    platform::ui::placeInTwips(parts.tabs, middle);
    platform::ui::placeInTwips(parts.panel, middle);
    parts.tabs.lower();

    if (parts.tabs.count() > 1) {
        parts.tabs.setVisible(true);
        const TwipsRect client = parts.tabs.ClientArea();
        for (platform::ui::Extender* view : parts.views)
            place(*view, client);
    } else {
        parts.tabs.setVisible(false);
        const TwipsRect strip = platform::ui::placementInTwips(parts.tabs);
        for (platform::ui::Extender* view : parts.views)
            place(*view, strip);
    }
}

} // namespace ctrl::ContainerLayout
