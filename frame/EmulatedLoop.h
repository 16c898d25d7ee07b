#pragma once

#include "platform/emul/EmulatedDevice.h"

#include <memory>

namespace devices::sim {
class SimHartLoop;
}

namespace frame {

/// The devices of a simulated HART loop as the emulator's device: each record is sent to the
/// device at the record's polling address, and its answer (response code, device status, data)
/// becomes the record's ResponseData. A command above 255 travels as command 31, its number at
/// the start of the request data, as on the wire. No answer (no device, a silent one) raises, so
/// the exchange ends without one.
class EmulatedLoop : public platform::emul::EmulatedDevice {
public:
    explicit EmulatedLoop(std::shared_ptr<devices::sim::SimHartLoop> loop);

    void answer(platform::emul::CommunicationData& record) override;

private:
    std::shared_ptr<devices::sim::SimHartLoop> m_loop;
};

} // namespace frame
