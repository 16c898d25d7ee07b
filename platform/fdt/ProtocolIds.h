#pragma once

#include <string_view>

namespace platform::fdt {

// FDT protocol identifiers of the bus categories a DTM can name. Frames compare them as texts,
// so their spelling (including the one lower-case group of the P2P id) must stay as it is.
inline constexpr std::string_view kProtocolIdHart = "036D1498-387B-11D4-86E1-00E0987270B9";
inline constexpr std::string_view kProtocolIdProfibus = "036D1499-387B-11D4-86E1-00E0987270B9";
inline constexpr std::string_view kProtocolIdIpc = "30BB6757-BCFF-4744-8C75-A89E0A4A354C";
inline constexpr std::string_view kProtocolIdPcp = "7EEE3704-A696-4824-8D25-28675B46E2EB";
inline constexpr std::string_view kProtocolIdP2p = "E7584C3F-B457-404d-AC58-CFEB3D3245BB";
inline constexpr std::string_view kProtocolIdAsi = "9AF09744-3B1F-4791-82AF-EC253B10C68E";
inline constexpr std::string_view kProtocolIdCdi = "3ADCBF59-94CD-47E8-A18C-506B4EDE2A2A";

} // namespace platform::fdt
