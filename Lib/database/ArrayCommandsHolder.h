#pragma once

#include "Lib/database/COptCommandData.h"

#include <memory>

namespace lib {

/// What the optimisation-file reader hands the array-command list to: the library's own kernel.
/// A kernel of another class does not take the list, and the reader reports that.
class ArrayCommandsHolder {
public:
    virtual ~ArrayCommandsHolder() = default;
    /// Stores the list the kernel asks before its own command search; nullptr stores an empty
    /// list.
    virtual void SetArrayCommands(std::shared_ptr<OptCommandList> list) = 0;
};

} // namespace lib
