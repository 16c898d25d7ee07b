#pragma once

#include "platform/com/IUnknown.h"

#include <memory>
#include <string_view>

namespace platform::emul {

class CommunicationData;
class EmulatedDevice;

/// The HART communication emulator: answers an exchange record later, in a dispatch step of the
/// thread (never inside Execute), and then calls the record's callback.
///
/// The answer comes from the thread's emulated device when one is set (setDevice); without one
/// the emulator answers with names and values: the reply variables the record brought
/// (ResponseInfo) come back as they are, with ResponseType 1.
///
/// The answer travels with the dispatcher's signal, not with the engine: an engine may go as soon
/// as Execute returns.
class EmulatorEngine : public virtual platform::com::IUnknown {
public:
    static constexpr std::string_view ProgID = "HartEmulator.EmulatorEngine";

    /// Queues `record` for its answer. Raises ComError E_POINTER for nullptr and E_UNEXPECTED
    /// when the thread has no dispatcher.
    void Execute(const std::shared_ptr<CommunicationData>& record);

    /// The device that answers this thread's records from now on; nullptr: names and values.
    static void setDevice(std::shared_ptr<EmulatedDevice> device);
    static std::shared_ptr<EmulatedDevice> device();
    /// For test fixtures: no device, and no answer still to come.
    static void resetThreadState() noexcept;
};

} // namespace platform::emul
