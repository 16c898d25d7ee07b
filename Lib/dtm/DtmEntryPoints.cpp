#include "Lib/dtm/DtmEntryPoints.h"

#include "Lib/common/interfaces/DtmStates.h"

#include <array>
#include <cassert>
#include <initializer_list>

namespace lib {

namespace {

constexpr std::uint16_t states(std::initializer_list<int> accepted) {
    std::uint16_t bits = 0;
    for (const int state : accepted)
        bits = static_cast<std::uint16_t>(bits | (1u << state));
    return bits;
}

/// Every state a DTM can be in but prepared for deletion and released.
constexpr std::uint16_t kAliveStates =
    states({kDtmStateCreated, kDtmStateEnvironmentSet, kDtmStateLoaded, kDtmStateInitialised,
            kDtmStateConfigured, kDtmStateReleasingCommunication, kDtmStateConnected,
            kDtmStateConnecting, kDtmStateCommunicationSet});
constexpr std::uint16_t kInitialisedStates =
    states({kDtmStateEnvironmentSet, kDtmStateLoaded, kDtmStateInitialised, kDtmStateConfigured,
            kDtmStateReleasingCommunication, kDtmStateConnected, kDtmStateConnecting,
            kDtmStateCommunicationSet});
constexpr std::uint16_t kConfiguredStates =
    states({kDtmStateConfigured, kDtmStateReleasingCommunication, kDtmStateConnected,
            kDtmStateConnecting, kDtmStateCommunicationSet});
constexpr std::uint16_t kConnectedStates =
    states({kDtmStateConnected, kDtmStateConnecting, kDtmStateCommunicationSet});

// The rows must stay in the order of DtmEntry: dtmEntryPoint() indexes by it.
constexpr std::array kEntryPoints = {
    DtmEntryPoint{DtmEntry::Environment, "IDtm", "Environment",
                  states({kDtmStateCreated, kDtmStateLoaded}), false},
    DtmEntryPoint{DtmEntry::InitNew, "IDtm", "InitNew", states({kDtmStateEnvironmentSet}), false},
    DtmEntryPoint{DtmEntry::Config, "IDtm", "Config", states({kDtmStateInitialised}), false},
    DtmEntryPoint{DtmEntry::SetCommunication, "IDtm", "SetCommunication",
                  states({kDtmStateConfigured}), true},
    DtmEntryPoint{DtmEntry::PrepareToRelease, "IDtm", "PrepareToRelease",
                  states({kDtmStateCreated, kDtmStateEnvironmentSet, kDtmStateConfigured,
                          kDtmStatePreparedForDeletion}),
                  false},
    DtmEntryPoint{DtmEntry::PrepareToReleaseCommunication, "IDtm", "PrepareToReleaseCommunication",
                  states({kDtmStateReleasingCommunication, kDtmStateConnected, kDtmStateConnecting,
                          kDtmStateCommunicationSet}),
                  true},
    DtmEntryPoint{DtmEntry::ReleaseCommunication, "IDtm", "ReleaseCommunication",
                  states({kDtmStateCommunicationSet}), true},
    DtmEntryPoint{DtmEntry::PrepareToDelete, "IDtm", "PrepareToDelete",
                  states({kDtmStateConfigured}), false},
    DtmEntryPoint{DtmEntry::PrivateDialogEnabled, "IDtm", "PrivateDialogEnabled", kConfiguredStates,
                  false},
    DtmEntryPoint{DtmEntry::SetLanguage, "IDtm", "SetLanguage",
                  states({kDtmStateInitialised, kDtmStateConfigured, kDtmStateCommunicationSet}),
                  false},
    DtmEntryPoint{
        DtmEntry::GetFunctions, "IDtm", "GetFunctions",
        states({kDtmStateInitialised, kDtmStateConfigured, kDtmStateReleasingCommunication,
                kDtmStateConnected, kDtmStateConnecting, kDtmStateCommunicationSet}),
        false},
    DtmEntryPoint{DtmEntry::InvokeFunctionRequest, "IDtm", "InvokeFunctionRequest",
                  kConfiguredStates, false},
    DtmEntryPoint{DtmEntry::GetInformation, "IDtmInformation", "GetInformation", kAliveStates,
                  false},
    DtmEntryPoint{DtmEntry::GetChannels, "IDtmChannel", "GetChannels",
                  states({kDtmStateInitialised, kDtmStateConfigured, kDtmStateConnected,
                          kDtmStateConnecting, kDtmStateCommunicationSet}),
                  false},
    DtmEntryPoint{DtmEntry::GetActiveXGuid, "IDtmActiveXInformation", "GetActiveXGuid",
                  kInitialisedStates, false},
    DtmEntryPoint{DtmEntry::GetActiveXProgId, "IDtmActiveXInformation", "GetActiveXProgId",
                  kInitialisedStates, false},
    DtmEntryPoint{DtmEntry::UploadRequest, "IDtmOnlineParameter", "UploadRequest", kConnectedStates,
                  false},
    DtmEntryPoint{DtmEntry::DownloadRequest, "IDtmOnlineParameter", "DownloadRequest",
                  kConnectedStates, false},
    DtmEntryPoint{DtmEntry::CancelAction, "IDtmOnlineParameter", "CancelAction", kConnectedStates,
                  false},
    DtmEntryPoint{DtmEntry::GetParameters, "IDtmParameter", "GetParameters", kConfiguredStates,
                  false},
    DtmEntryPoint{DtmEntry::SetParameters, "IDtmParameter", "SetParameters", kConfiguredStates,
                  false},
    DtmEntryPoint{DtmEntry::GetDocumentation, "IDtmDocumentation", "GetDocumentation",
                  kConfiguredStates, false},
    DtmEntryPoint{DtmEntry::Verify, "IDtmDiagnosis", "Verify", kConfiguredStates, false},
    DtmEntryPoint{DtmEntry::InitCompare, "IDtmDiagnosis", "InitCompare", kConfiguredStates, false},
    DtmEntryPoint{DtmEntry::Compare, "IDtmDiagnosis", "Compare", kConfiguredStates, false},
    DtmEntryPoint{DtmEntry::ReleaseCompare, "IDtmDiagnosis", "ReleaseCompare", kConfiguredStates,
                  false},
    DtmEntryPoint{DtmEntry::OnlineCompare, "IDtmOnlineDiagnosis", "Compare", kConnectedStates,
                  false},
    DtmEntryPoint{DtmEntry::GetDeviceStatus, "IDtmOnlineDiagnosis", "GetDeviceStatus",
                  kConnectedStates, false},
    DtmEntryPoint{DtmEntry::Export, "IDtmImportExport", "Export", states({kDtmStateConfigured}),
                  false},
    DtmEntryPoint{DtmEntry::Import, "IDtmImportExport", "Import", states({kDtmStateConfigured}),
                  false},
};

} // namespace

std::string DtmEntryPoint::callName() const {
    return std::string(interfaceName) + "_" + std::string(member);
}

const DtmEntryPoint& dtmEntryPoint(DtmEntry entry) noexcept {
    const auto& row = kEntryPoints[static_cast<std::size_t>(entry)];
    assert(row.entry == entry);
    return row;
}

std::span<const DtmEntryPoint> dtmEntryPoints() noexcept {
    return kEntryPoints;
}

} // namespace lib
