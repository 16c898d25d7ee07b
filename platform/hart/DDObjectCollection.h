#pragma once

#include "platform/hart/RefList.h"

namespace platform::hart {

/// The kernel's collections of commands, relations and actions: a list of references with
/// `Find(name, kind, from)` and `Copy`.
class DDObjectCollection : public RefList {
public:
    /// An independent copy: changes to it leave this collection unchanged.
    DDObjectCollection Copy() const { return *this; }
};

} // namespace platform::hart
