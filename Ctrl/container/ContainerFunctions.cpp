#include "Ctrl/container/ContainerFunctions.h"

#include <array>

namespace ctrl {

namespace {

using namespace lib;

constexpr std::array<ContainerFunction, 10> kFunctions = {{
    {.id = kFunctionOfflineParameterize,
     .online = false,
     .setsOnlineFlag = false,
     .connectionMenuFirst = true,
     .menu = kOfflineMenuNumber,
     .title = idMenuOffline,
     .actions = gatUDW},
    {.id = kFunctionDiagnosis, .online = true, .menu = kStatusMenuNumber, .title = idMenuStatus},
    {.id = kFunctionObserve,
     .online = true,
     .menu = kObserveMenuNumber,
     .title = idMenuProcessVariables},
    {.id = kFunctionForce,
     .online = true,
     .menu = kSimulationMenuNumber,
     .title = idMenuOnline,
     .actions = gatUW},
    {.id = kFunctionOnlineParameterize,
     .online = true,
     .menu = kOnlineMenuNumber,
     .title = idMenuOnline,
     .actions = gatUW},
    {.id = kFunctionHotKeys,
     .online = true,
     .menu = kHotKeyMenuNumber,
     .title = idMenuDiagService,
     .actions = gatUW},
    {.id = kFunctionTrend,
     .online = true,
     .menu = kTrendMenuNumber,
     .title = idMenuProcessTrend,
     .viewProgId = "TSYHKV_H__301Ctrl.ctrlStdTrend"},
    {.id = kFunctionSelfTest,
     .online = true,
     .menu = kSelfTestMenuNumber,
     .title = idMenuProcessVariables},
    {.id = kFunctionAdjustSetValue,
     .online = true,
     .menu = kAdjustMenuNumber,
     .title = idMenuProcessVariables},
    {.id = kFunctionConfiguration,
     .online = false,
     .menu = kConfigurationMenuNumber,
     .stripMenuName = false,
     .title = idMenuCommunication,
     .actions = gatUDW,
     .printable = false},
}};

} // namespace

const ContainerFunction* standardFunction(std::int32_t functionId) noexcept {
    for (const ContainerFunction& function : kFunctions)
        if (function.id == functionId)
            return &function;
    return nullptr;
}

} // namespace ctrl
