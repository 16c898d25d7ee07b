#pragma once

#include "platform/hart/DDMenuItem.h"
#include "platform/hart/OneBasedList.h"

namespace platform::hart {

/// The items of a menu in display order; `Item` counts from 1.
class DDMenuItemList : public OneBasedList<DDMenuItem> {};

} // namespace platform::hart
