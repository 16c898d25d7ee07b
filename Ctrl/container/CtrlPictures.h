#pragma once

#include "Ctrl/container/CtrlEnums.h"

#include <QColor>
#include <QImage>

/// The pictures of the bottom bar and the status cell, drawn in code. Each has the size and
/// arrangement its control expects; transparent where the control's background shows through.
namespace ctrl::CtrlPictures {

/// Screen colours of the connection icons, in the order of enumConnectionStatusIcon, and the
/// ground of the communication-error icon.
inline const QColor kIconScreens[] = {QColor(0, 128, 255), QColor(255, 255, 255), QColor(255, 0, 0),
                                      QColor(0, 200, 0), QColor(255, 255, 0)};
inline const QColor kIconErrorGround(255, 0, 0);
/// Where an icon's computer screen is, inside its 32 x 16 cell.
inline constexpr int kIconScreenX = 6;
inline constexpr int kIconScreenY = 8;

/// The strong end of the auto-progress gradient and its light end.
inline const QColor kSweepStrong(0, 0, 255);
inline const QColor kSweepLight(224, 224, 224);

/// Disc and sector colours of the indicator strip's columns 0 to 3.
inline const QColor kIndicatorDiscs[] = {QColor(0, 0, 0), QColor(0, 0, 0), QColor(255, 0, 0),
                                         QColor(255, 0, 0)};
inline const QColor kIndicatorSectors[] = {QColor(0, 255, 0), QColor(255, 255, 0),
                                           QColor(0, 255, 0), QColor(255, 255, 0)};

/// The five 32 x 16 connection icons stacked top to bottom in the order of
/// enumConnectionStatusIcon (32 x 80): a computer alone; computer and device with empty screens;
/// with red screens; with green screens; with yellow screens on a red ground. Each icon's
/// drawing keeps to its lower 12 rows.
QImage statusIconStrip();

/// The auto-progress block (32 x 32): a 32 x 16 gradient from light grey to blue with the strong
/// end on the right, above its mirror image.
QImage autoProgressBlock();

/// The life-signal strip (64 x 128): four columns by eight rows of 16 x 16 frames, each a disc
/// with two opposite sectors turned one eighth further per row; column by column the colours
/// above. The frames' cyan mask colour is transparent.
QImage indicatorStrip();

/// The picture of a bottom-bar button: 40 x 16 (computer, arrow, device), 16 x 16 for Help (a
/// question mark) and Print (a printer); transparent background.
QImage barButtonPicture(enumBarButtons button);

} // namespace ctrl::CtrlPictures
