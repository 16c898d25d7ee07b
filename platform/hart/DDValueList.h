#pragma once

#include "platform/com/Variant.h"
#include "platform/hart/OneBasedList.h"

namespace platform::hart {

/// A list of values in the order of the data items they belong to; `Item` counts from 1.
class DDValueList : public OneBasedList<com::Variant> {};

} // namespace platform::hart
