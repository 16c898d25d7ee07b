#pragma once

#include "Lib/database/COptCommandData.h"

#include <memory>

namespace lib {

/// The part of a kernel that takes the array commands of the optimisation data. The reader of
/// that data hands them over through it, since the kernel sits above the database folder.
class ArrayCommandsTarget {
public:
    virtual ~ArrayCommandsTarget() = default;
    /// nullptr stores a new empty collection.
    virtual void SetArrayCommands(std::shared_ptr<OptCommandList> commands) = 0;
};

} // namespace lib
