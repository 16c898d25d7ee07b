#pragma once

#include "platform/hart/RefList.h"

namespace platform::hart {

/// A list of DD object references (add, item, count, remove, contains).
class DDObjectList : public RefList {};

} // namespace platform::hart
