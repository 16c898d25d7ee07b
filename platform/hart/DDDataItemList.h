#pragma once

#include "platform/hart/DDDataItem.h"
#include "platform/hart/OneBasedList.h"

namespace platform::hart {

/// Request or reply items of a transaction in frame order; `Item` counts from 1 (reply items 1
/// and 2 are the response code and the device status).
class DDDataItemList : public OneBasedList<DDDataItem> {};

} // namespace platform::hart
