#pragma once

#include <cstdint>

namespace ctrl {

/// The buttons of the bottom bar.
enum enumBarButtons : std::int32_t {
    buttonDownload = 1,
    buttonUpload = 2,
    buttonWrite = 3,
    buttonSetDefault = 4,
    buttonReconnect = 5,
    buttonRefresh = 6,
    buttonHelp = 7,
    buttonPrint = 8,
    buttonLastButton = 8, ///< the highest button value
};

/// The connection icon of the status cell.
enum enumConnectionStatusIcon : std::int32_t {
    csiOffline = 0,
    csiNotConnected = 1,
    csiConnectionError = 2,
    csiConnected = 3,
    csiCommunicationError = 4,
};

} // namespace ctrl
