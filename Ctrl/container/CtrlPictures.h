#pragma once

#include "Ctrl/container/CtrlEnums.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>

/// The pictures of the bottom bar and the status cell, drawn in code at the device pixel ratio
/// they are shown at. Each has the size and arrangement its control expects; transparent where
/// the control's background shows through.
namespace ctrl::CtrlPictures {

/// Screen colours of the connection icons, in the order of enumConnectionStatusIcon, and the
/// ground of the communication-error icon.
inline const QColor kIconScreens[] = {QColor(0, 128, 255), QColor(255, 255, 255), QColor(255, 0, 0),
                                      QColor(0, 200, 0), QColor(255, 255, 0)};
inline const QColor kIconErrorGround(255, 0, 0);
/// The size of one connection icon, and where its computer screen is inside it.
inline constexpr int kIconWidth = 32;
inline constexpr int kIconHeight = 16;
inline constexpr int kIconScreenX = 6;
inline constexpr int kIconScreenY = 8;

/// The strong end of the auto-progress gradient and its light end. A light blue, so that the
/// status text stays readable over it.
inline const QColor kSweepStrong(64, 128, 255);
inline const QColor kSweepLight(224, 224, 224);

/// Disc and sector colours of the indicator strip's columns 0 to 3; one frame's size.
inline const QColor kIndicatorDiscs[] = {QColor(0, 0, 0), QColor(0, 0, 0), QColor(255, 0, 0),
                                         QColor(255, 0, 0)};
inline const QColor kIndicatorSectors[] = {QColor(0, 255, 0), QColor(255, 255, 0),
                                           QColor(0, 255, 0), QColor(255, 255, 0)};
inline constexpr int kIndicatorFrame = 16;

/// The five connection icons stacked top to bottom in the order of enumConnectionStatusIcon
/// (32 x 80): a computer alone; computer and device with empty screens; with red screens; with
/// green screens; with yellow screens on a red ground. Each icon keeps to its own 32 x 16 cell.
QPixmap statusIconStrip(qreal ratio);

/// The auto-progress block, 32 wide and two halves of `halfHeight` high: a gradient from light
/// grey to blue with the strong end on the right, above its mirror image.
QPixmap autoProgressBlock(int halfHeight, qreal ratio);

/// The life-signal strip (64 x 128): four columns by eight rows of 16 x 16 frames, each a disc
/// with two opposite sectors turned one eighth further per row; column by column the colours
/// above, on a transparent ground.
QPixmap indicatorStrip(qreal ratio);

/// The part `frame` (in logical pixels) of a strip made by the members above, at the strip's
/// ratio: a frame shows exactly its own cell, nothing of its neighbours.
QPixmap cut(const QPixmap& strip, const QRect& frame);

/// The picture of a bottom-bar button for a button face of colour `face`: 40 x 16 (computer,
/// arrow, device), 16 x 16 for Help (a question mark) and Print (a printer), on a transparent
/// ground; its colours moved as far as it takes to stand out from the face.
QIcon barButtonPicture(enumBarButtons button, const QColor& face);

} // namespace ctrl::CtrlPictures
