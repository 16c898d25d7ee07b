#pragma once

#include <cstdint>

namespace devices::sim {

/// Identities the simulated device can take, so that tests can present a device that the DTM must
/// refuse (or, for OldFirmware, one that passes the identity check but fails validation).
enum class IdentityProfile {
    Default,         ///< the TPX-700 the sample DD describes
    WrongDeviceType, ///< expanded device type 0xE3A8
    ForeignVendor,   ///< manufacturer 0x6001, device type 0x1234
    WrongRevision,   ///< device revision 4
    Hart6Revision,   ///< universal revision 6 (same command 0 layout)
    BadHardware,     ///< hardware revision 0
    OldFirmware,     ///< software revision 9
};

/// What command 0 reports about the device.
struct DeviceIdentity {
    std::uint16_t expandedDeviceType = 0xE3A7;
    std::uint16_t manufacturerId = 0x60F3;
    std::uint16_t privateLabelDistributor = 0x60F3;
    std::uint8_t deviceProfile = 1;
    std::uint8_t universalRevision = 7;
    std::uint8_t deviceRevision = 3;
    std::uint8_t softwareRevision = 12;
    std::uint8_t hardwareRevision = 2;  ///< 5 bits
    std::uint8_t physicalSignaling = 0; ///< 3 bits: Bell 202 current
    std::uint8_t deviceFlags = 0;
    std::uint32_t deviceId = 0x1A2B3C; ///< 24 bits
    std::uint8_t requestPreambles = 5;
    std::uint8_t responsePreambles = 5;
    std::uint8_t maxDeviceVariables = 4;

    static DeviceIdentity forProfile(IdentityProfile profile) {
        DeviceIdentity identity;
        switch (profile) {
        case IdentityProfile::Default:
            break;
        case IdentityProfile::WrongDeviceType:
            identity.expandedDeviceType = 0xE3A8;
            break;
        case IdentityProfile::ForeignVendor:
            identity.manufacturerId = 0x6001;
            identity.expandedDeviceType = 0x1234;
            break;
        case IdentityProfile::WrongRevision:
            identity.deviceRevision = 4;
            break;
        case IdentityProfile::Hart6Revision:
            identity.universalRevision = 6;
            break;
        case IdentityProfile::BadHardware:
            identity.hardwareRevision = 0;
            break;
        case IdentityProfile::OldFirmware:
            identity.softwareRevision = 9;
            break;
        }
        return identity;
    }
};

} // namespace devices::sim
