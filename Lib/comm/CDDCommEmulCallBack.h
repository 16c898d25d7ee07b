#pragma once

#include "platform/emul/CommCallback.h"

#include <functional>
#include <memory>
#include <string_view>

namespace platform::emul {
class CommunicationData;
}

namespace lib {

/// The completion callback the command channel hands to the emulator with each record: the
/// emulator's Finisched becomes the event OnFinished, which the channel that made the callback
/// handles. The channel creates one with itself and clears the handler before it goes, since a
/// record may still be on its way back from the emulator.
class CDDCommEmulCallBack : public platform::emul::CommCallback {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CDDCommEmulCallBack";

    using FinishedHandler =
        std::function<void(const std::shared_ptr<platform::emul::CommunicationData>&)>;

    /// Raises OnFinished(CommObject); nothing when no handler is set.
    void Finisched(const std::shared_ptr<platform::emul::CommunicationData>& CommObject) override;
    /// The handler of OnFinished; an empty function removes it.
    void SetOnFinished(FinishedHandler handler) { m_OnFinished = std::move(handler); }

private:
    FinishedHandler m_OnFinished;
};

} // namespace lib
