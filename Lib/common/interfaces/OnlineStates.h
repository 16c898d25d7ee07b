#pragma once

#include <cstdint>
#include <string_view>

namespace lib {

/// The DTM online state of a command channel, as stored in "__TSY__DTMOnlineState".
enum DTMOnlineStates : std::int32_t {
    DTMOnlineStateNoConnection = 0,
    DTMOnlineStateNotConnected = 1,
    DTMOnlineStateNoDevice = 2,
    DTMOnlineStateWrongDevice = 3,
    DTMOnlineStatePrepareDisonnect = 10,
    DTMOnlineStateDisconnecting = 11,
    DTMOnlineStateConnecting = 20,
    DTMOnlineStateCheckConnection = 21,
    DTMOnlineStateConnected = 100,
};

/// The connection-check state, which orders the connect and the device identity check.
enum CheckConnectionStates : std::int32_t {
    ccsInitial = -1,
    ccsNotActive = 0,
    ccsConnecting = 1,
    ccsCheckRequest = 2,
    ccsCheckInProgress = 3,
    ccsChecked = 4,
    ccsWrongDevice = 5,
    ccsNoDevice = 6,
};

/// The trace name of an online state; empty for a value that is no online state.
constexpr std::string_view OnlineStateName(std::int32_t state) noexcept {
    switch (state) {
    case DTMOnlineStateNoConnection:
        return "DTMOnlineStateNoConnection";
    case DTMOnlineStateNotConnected:
        return "DTMOnlineStateNotConnected";
    case DTMOnlineStateNoDevice:
        return "DTMOnlineStateNoDevice";
    case DTMOnlineStateWrongDevice:
        return "DTMOnlineStateWrongDevice";
    case DTMOnlineStatePrepareDisonnect:
        return "DTMOnlineStatePrepareDisonnect";
    case DTMOnlineStateDisconnecting:
        return "DTMOnlineStateDisconnecting";
    case DTMOnlineStateConnecting:
        return "DTMOnlineStateConnecting";
    case DTMOnlineStateCheckConnection:
        return "DTMOnlineStateCheckConnection";
    case DTMOnlineStateConnected:
        return "DTMOnlineStateConnected";
    default:
        return {};
    }
}

/// The trace name of a connection-check state; empty for any other value.
constexpr std::string_view CheckConnectionStateName(std::int32_t state) noexcept {
    switch (state) {
    case ccsInitial:
        return "ccsInitial";
    case ccsNotActive:
        return "ccsNotActive";
    case ccsConnecting:
        return "ccsConnecting";
    case ccsCheckRequest:
        return "ccsCheckRequest";
    case ccsCheckInProgress:
        return "ccsCheckInProgress";
    case ccsChecked:
        return "ccsChecked";
    case ccsWrongDevice:
        return "ccsWrongDevice";
    case ccsNoDevice:
        return "ccsNoDevice";
    default:
        return {};
    }
}

/// Whether the user may ask to connect again in `state`: the DTM has a channel but no device it
/// can work with (not connected, no device, a wrong device). Connected offers a refresh instead;
/// the states on the way to or from a connection offer neither.
constexpr bool OffersReconnect(std::int32_t state) noexcept {
    return state == DTMOnlineStateNotConnected || state == DTMOnlineStateNoDevice ||
           state == DTMOnlineStateWrongDevice;
}

/// The class of an online state, whose change alters the DTM's function list: 0 no channel,
/// 1 not connected (and every negative value), 2 on the way, 3 connected.
constexpr std::int16_t OnlineStateClass(std::int32_t state) noexcept {
    if (state == 0)
        return 0;
    if (state < 10)
        return 1;
    if (state < 100)
        return 2;
    return 3;
}

} // namespace lib
