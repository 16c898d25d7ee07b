#pragma once

#include <QIcon>

#include <cstdint>

/// The small pictures of the display controls, drawn in code, 16 x 16 on a transparent ground,
/// at the device pixel ratio they are shown at.
namespace ctrl::DisplayPictures {

inline constexpr int kSize = 16;

/// What the status icon of a parameter item tells, in the order it is chosen.
enum class Status { Error, Needed, Changed, Dynamic, InitialValue, Locked, Info };

/// The status icon: a red disc with "!" (error), a yellow triangle with "!" (has to be edited), a
/// blue square with a pen stroke (changed), a green disc with a wave (dynamic), a grey ring
/// (initial value), a grey padlock (read only), a blue disc with "i" (nothing to tell: click for
/// information).
QIcon statusIcon(Status status);

/// The icon of an action item: a folder with an arrow (0, sub-menu), a green run triangle (1,
/// method), a form (2, edit display); other kinds get the form.
QIcon actionIcon(std::int32_t kind);

} // namespace ctrl::DisplayPictures
