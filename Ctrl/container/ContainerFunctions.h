#pragma once

#include "Lib/common/interfaces/HartEnums.h"

#include <cstdint>
#include <string_view>

namespace ctrl {

/// One standard function as the container opens it: the component set it binds, the DD standard
/// menu it starts in which view, under which title and with which actions, and whether the
/// function can be printed. Any other function id is one the DD library registers (or none).
struct ContainerFunction {
    std::int32_t id;
    /// The function works on the device's online set; otherwise on the instance's offline set.
    bool online;
    /// Opening the function sets the container's online-function flag to `online`. Offline
    /// parameterisation leaves the flag as it was.
    bool setsOnlineFlag = true;
    /// Offline parameterisation: a DD with a connection menu shows it first, and the function's
    /// own menu only when the DD names one.
    bool connectionMenuFirst = false;
    lib::StandardMenuNumbers menu = lib::kOfflineMenuNumber;
    /// The menu's name is cut before its "[" and the view taken from the brackets; when false the
    /// name goes to the view whole and the default view shows it.
    bool stripMenuName = true;
    lib::enumDDResourceIDs title = lib::idMenuOffline;
    /// The view shown when the menu names none; empty for the parameter view.
    std::string_view viewProgId = {};
    lib::enumGuiActions actions = lib::gatNone;
    bool printable = true;
};

/// The standard function `functionId`; nullptr for any other id.
const ContainerFunction* standardFunction(std::int32_t functionId) noexcept;

} // namespace ctrl
