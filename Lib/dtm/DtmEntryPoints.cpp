#include "Lib/dtm/DtmEntryPoints.h"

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

/// Every state a DTM can be in but created-empty (0), prepared for deletion (9) and released (11).
constexpr std::uint16_t kAliveStates = states({1, 2, 3, 4, 5, 6, 7, 8, 10});
constexpr std::uint16_t kInitialisedStates = states({2, 3, 4, 5, 6, 7, 8, 10});
constexpr std::uint16_t kConfiguredStates = states({5, 6, 7, 8, 10});
constexpr std::uint16_t kConnectedStates = states({7, 8, 10});

// The rows must stay in the order of DtmEntry: dtmEntryPoint() indexes by it.
constexpr std::array kEntryPoints = {
    DtmEntryPoint{DtmEntry::Environment, "IDtm", "Environment", states({1, 3}), false},
    DtmEntryPoint{DtmEntry::InitNew, "IDtm", "InitNew", states({2}), false},
    DtmEntryPoint{DtmEntry::Config, "IDtm", "Config", states({4}), false},
    DtmEntryPoint{DtmEntry::SetCommunication, "IDtm", "SetCommunication", states({5}), true},
    DtmEntryPoint{DtmEntry::PrepareToRelease, "IDtm", "PrepareToRelease", states({1, 2, 5, 9}),
                  false},
    DtmEntryPoint{DtmEntry::PrepareToReleaseCommunication, "IDtm", "PrepareToReleaseCommunication",
                  states({6, 7, 8, 10}), true},
    DtmEntryPoint{DtmEntry::ReleaseCommunication, "IDtm", "ReleaseCommunication", states({10}),
                  true},
    DtmEntryPoint{DtmEntry::PrepareToDelete, "IDtm", "PrepareToDelete", states({5}), false},
    DtmEntryPoint{DtmEntry::PrivateDialogEnabled, "IDtm", "PrivateDialogEnabled", kConfiguredStates,
                  false},
    DtmEntryPoint{DtmEntry::SetLanguage, "IDtm", "SetLanguage", states({4, 5, 10}), false},
    DtmEntryPoint{DtmEntry::GetFunctions, "IDtm", "GetFunctions", states({4, 5, 6, 7, 8, 10}),
                  false},
    DtmEntryPoint{DtmEntry::InvokeFunctionRequest, "IDtm", "InvokeFunctionRequest",
                  kConfiguredStates, false},
    DtmEntryPoint{DtmEntry::GetInformation, "IDtmInformation", "GetInformation", kAliveStates,
                  false},
    DtmEntryPoint{DtmEntry::GetChannels, "IDtmChannel", "GetChannels", states({4, 5, 7, 8, 10}),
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
    DtmEntryPoint{DtmEntry::Export, "IDtmImportExport", "Export", states({5}), false},
    DtmEntryPoint{DtmEntry::Import, "IDtmImportExport", "Import", states({5}), false},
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
