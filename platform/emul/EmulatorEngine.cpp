/*
 * Takes a record from Execute through an asynchronizer signal to a handler, which has the device
 * answer it and then calls the record's callback. With no device installed, the record's own
 * ResponseInfo is echoed as the answer. Device and asynchronizer belong to the calling thread, so
 * a device set on one thread is not seen by another.
 */
#include "platform/emul/EmulatorEngine.h"

#include "platform/async/Asynchronizer.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/emul/CommCallback.h"
#include "platform/emul/CommunicationData.h"
#include "platform/emul/EmulatedDevice.h"
#include "platform/emul/EmulatorInfo.h"

namespace platform::emul {

namespace {

using platform::com::ComError;

const platform::com::ClassRegistration kRegistration(std::string(EmulatorEngine::ProgID),
                                                     platform::com::factoryOf<EmulatorEngine>());

void answer(const std::shared_ptr<CommunicationData>& record) {
    bool answered = false;
    // This local reference keeps the device alive even if setDevice replaces it while it answers.
    if (const auto device = EmulatorEngine::device()) {
        // A device that cannot answer leaves the exchange to its requester's time-out, as a
        // device that stays silent would.
        answered = platform::com::ignoreErrors([&] { device->answer(*record); });
        if (!answered)
            return;
    } else {
        // The echo goes into a new list, leaving the requester's own untouched; a null
        // ResponseInfo gives an empty reply.
        auto reply = std::make_shared<EmulatorInfo>();
        if (const auto given = record->ResponseInfo())
            for (const auto& entry : *given)
                reply->Add(entry.value, entry.name, entry.first, entry.second);
        record->SetResponseInfo(std::move(reply));
        record->SetResponseType(1);
    }
    // Fetched after the answer, so a callback that the device puts into the record is the one
    // called.
    if (const auto callback = record->Callback())
        callback->Finisched(record);
}

/// The thread's emulator: its device and the asynchronizer whose signals carry the records.
struct ThreadState {
    std::shared_ptr<EmulatedDevice> device;
    std::unique_ptr<platform::async::Asynchronizer> async;
};

ThreadState& state() {
    thread_local ThreadState threadState;
    return threadState;
}

} // namespace

void EmulatorEngine::Execute(const std::shared_ptr<CommunicationData>& record) {
    if (!record)
        throw ComError(platform::com::E_POINTER, "EmulatorEngine", "Execute needs a record");
    auto& thread = state();
    if (!thread.async) {
        thread.async = std::make_unique<platform::async::Asynchronizer>();
        thread.async->setHandlers(nullptr, [](const platform::com::Variant& value) {
            // A signal event has no caller to hand an error to.
            platform::com::ignoreErrors([&] {
                // IUnknown is a virtual base, so only a dynamic cast leads back to the record; any
                // other object gives null and is skipped.
                if (const auto record =
                        std::dynamic_pointer_cast<CommunicationData>(value.toObject()))
                    answer(record);
            });
        });
    }
    thread.async->Signal(platform::com::Variant(platform::com::ObjectPtr(record)));
}

// Null brings back the echo. The device is looked up when a record is answered, not when Execute
// is called.
void EmulatorEngine::setDevice(std::shared_ptr<EmulatedDevice> device) {
    state().device = std::move(device);
}

std::shared_ptr<EmulatedDevice> EmulatorEngine::device() {
    return state().device;
}

void EmulatorEngine::resetThreadState() noexcept {
    auto& thread = state();
    thread.device.reset();
    thread.async.reset();
}

} // namespace platform::emul
