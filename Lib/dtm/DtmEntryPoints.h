#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lib {

/// The FDT entry points of the business object that read the DTM state before they do anything.
enum class DtmEntry {
    Environment,
    InitNew,
    Config,
    SetCommunication,
    PrepareToRelease,
    PrepareToReleaseCommunication,
    ReleaseCommunication,
    PrepareToDelete,
    PrivateDialogEnabled,
    SetLanguage,
    GetFunctions,
    InvokeFunctionRequest,
    GetInformation,
    GetChannels,
    GetActiveXGuid,
    GetActiveXProgId,
    UploadRequest,
    DownloadRequest,
    CancelAction,
    GetParameters,
    SetParameters,
    GetDocumentation,
    Verify,
    InitCompare,
    Compare,
    ReleaseCompare,
    OnlineCompare,
    GetDeviceStatus,
    Export,
    Import,
};

/// One row of the state table: which DTM states an entry point accepts. A refused call answers
/// its refusal value and changes nothing; the few entry points that tell the frame's trace about a
/// refused call say so here.
struct DtmEntryPoint {
    DtmEntry entry;
    std::string_view interfaceName;
    std::string_view member;
    /// Bit n set: DtmState n is accepted (n from 1 to 11).
    std::uint16_t acceptedStates;
    /// A refused call still writes its "FDT-Call: " line.
    bool tracesRefusal;

    bool accepts(std::int32_t state) const noexcept {
        return state >= 0 && state < 16 && (acceptedStates & (1u << state)) != 0;
    }
    /// The call's trace name: interface, "_" and member ("IDtm_Environment").
    std::string callName() const;
};

/// The row of `entry`.
const DtmEntryPoint& dtmEntryPoint(DtmEntry entry) noexcept;
/// Every row, in the order of DtmEntry.
std::span<const DtmEntryPoint> dtmEntryPoints() noexcept;

} // namespace lib
