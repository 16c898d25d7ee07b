#pragma once

#include <cstdint>

namespace lib {

/// The DtmState of a DTM instance: the one lifecycle number every FDT entry point checks first.
/// The business object keeps it; the command channel, the scheduler and the job engine write the
/// communication states and the final one. The interfaces carry it as a 32-bit number.
enum DtmStates : std::int32_t {
    kDtmStateCreated = 1,
    kDtmStateEnvironmentSet = 2, ///< Environment on a new instance
    kDtmStateLoaded = 3,         ///< loaded from the frame's property bag
    kDtmStateInitialised = 4,    ///< with data: InitNew, or Environment on a loaded instance
    kDtmStateConfigured = 5,
    kDtmStateReleasingCommunication = 6,
    kDtmStateConnected = 7,
    kDtmStateConnecting = 8,
    kDtmStatePreparedForDeletion = 9,
    kDtmStateCommunicationSet = 10, ///< also after a disconnect
    kDtmStateReleased = 11,
};

} // namespace lib
