#pragma once

#include "platform/hart/OneBasedList.h"
#include "platform/hart/WorkerDBEntry.h"

namespace platform::hart {

/// A list of worker-database entries (copies); `Item` counts from 1.
class DDList : public OneBasedList<WorkerDBEntry> {};

} // namespace platform::hart
