#pragma once

#include "Ctrl/container/CtrlEnums.h"

#include <cstdint>

namespace ctrl {

/// The events of the bottom bar, for the container that listens to them. Both arguments of each
/// event are passed by reference: a handler that sets KeyAscii to 0 swallows the key.
class SmallBarControlEvents {
public:
    virtual ~SmallBarControlEvents() = default;
    /// A button was clicked.
    virtual void OnBarButtonClick(enumBarButtons& ButtonType) = 0;
    /// A key was pressed on a button; KeyAscii is the character's code (9 for Tab).
    virtual void OnBarButtonKeyPress(enumBarButtons& ButtonType, std::int16_t& KeyAscii) = 0;
};

} // namespace ctrl
