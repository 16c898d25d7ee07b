#pragma once

#include "platform/hart/RefList.h"

namespace platform::hart {

/// References held by relations and variables (watched and updated items, dependencies).
class DDReferenceList : public RefList {};

} // namespace platform::hart
