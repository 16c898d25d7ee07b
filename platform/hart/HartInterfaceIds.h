#pragma once

#include <string_view>

namespace platform::hart {

// Interface ids of the DD-engine interfaces, in the braced text form the registry and traces use.
// Outside components identify the interfaces by them, so they never change.
inline constexpr std::string_view IID_IDDKernel = "{81E3260C-81E3-42E8-BDDA-2DF28035E89A}";
inline constexpr std::string_view IID_IDDKernel2 = "{79747EA4-429E-11D7-8B5D-0002B362028A}";
inline constexpr std::string_view IID_IDDCommWrapper = "{F5CEAED4-6EB5-417C-B659-1F42751633A5}";
inline constexpr std::string_view IID_IDDDebugTracer = "{D996AC0A-5A02-4394-BB93-68795E00C844}";
inline constexpr std::string_view IID_IDDExternalTracer = "{9DB23238-DC19-43E4-92F4-E2BACA4D291F}";
inline constexpr std::string_view IID_IDDExternalTracerCallBack =
    "{676AE82E-DFE0-4ECA-BE8B-D593C1528E7A}";

} // namespace platform::hart
