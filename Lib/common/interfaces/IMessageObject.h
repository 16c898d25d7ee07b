#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string_view>

namespace platform::hart {
class IDDDTMGUI;
}

namespace lib {

/// The ProgID of the control library's message object, which the business object creates when
/// the control library is there.
inline constexpr std::string_view kMessageObjectProgID = "TSYHKV_H__301Ctrl.clsModalMessage";

/// What the business object sets on the message object besides its IDDDTMGUI: the dialog
/// provider through which messages reach the frame when the DTM may not open dialogs itself.
class IMessageObject : public virtual platform::com::IUnknown {
public:
    virtual std::shared_ptr<platform::hart::IDDDTMGUI> fdtDialog() const = 0;
    virtual void SetFdtDialog(std::shared_ptr<platform::hart::IDDDTMGUI> provider) = 0;
};

} // namespace lib
