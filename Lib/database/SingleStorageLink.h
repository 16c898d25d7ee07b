#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>

namespace lib {

/// What a worker database asks of the single-storage manager that keeps the single-storage
/// variables of the offline and the online data set in step. The manager implements it; the
/// database holds it without knowing the manager's other members.
class SingleStorageLink : public virtual platform::com::IUnknown {
public:
    /// True when `Definition` names a single-storage variable; never raises.
    virtual bool IsSingleStorageObject(const platform::hart::DDObjectRef& Definition) = 0;
    /// Copies an entry written in the data set of `AccessMode` (0 offline, anything else online)
    /// into the other data set.
    virtual void Update(std::int32_t AccessMode, const platform::hart::WorkerDBEntry& DDObject) = 0;
};

} // namespace lib
