#pragma once

#include <cstdint>

namespace lib {

/// The HART response codes the library acts on itself; the DD describes the others.
enum HartResponseCodes : std::int32_t {
    /// The device is busy: the request is repeated within the busy window, and a reply that
    /// still says so when the window ends is an error.
    kResponseBusy = 32,
};

/// Whether HART reserves the response code `code` for a warning in every command (the device
/// did what it was asked, and says something of it): what a code the DD does not describe for a
/// command means.
inline constexpr bool isWarningResponseCode(std::int32_t code) noexcept {
    return code == 8 || code == 14 || (code >= 24 && code <= 27) || (code >= 96 && code <= 111);
}

/// The command channel's LastResult: how its last exchange, connect or user answer ended.
enum ChannelResults : std::int32_t {
    kChannelNoResponse = -4, ///< no usable reply: the device did not answer or the reply was bad
    kChannelNoDevice = -3,   ///< the device is gone: the connection is lost or never made
    kChannelCancelled = -2,  ///< the user cancelled
    kChannelError = -1,
    kChannelSuccess = 0,
    kChannelConnectAccepted = 1, ///< the frame took the connect request; its answer follows
};

/// The error code of a variable whose value an action of the DD refused to send (a pre-write
/// method ended aborted); its error text is the reason. The value stays marked to be written.
inline constexpr std::int32_t kErrorRefusedByDD = -6;

/// The error code of a variable that a request was to carry while it held no value (never read,
/// not readable and never set): nothing of that request was sent, rather than a value made up
/// for it. Its error text is the reason.
inline constexpr std::int32_t kErrorNoValueToSend = -7;

/// Whether a variable's error code says that the kernel kept its request from the device before
/// anything was sent (the DD's check refused a value, or a value was missing): the values stay
/// as they were, still to be written.
inline constexpr bool isKeptFromDevice(std::int32_t errorCode) noexcept {
    return errorCode == kErrorRefusedByDD || errorCode == kErrorNoValueToSend;
}

/// The icon of a user message (IDDDTMGUI::ShowUserMessage): the picture it shows; a critical
/// message goes to the frame as an error message.
enum MessageIcons : std::int32_t {
    kMessageIconCritical = 16,
    kMessageIconQuestion = 32,
    kMessageIconExclamation = 48,
    kMessageIconInformation = 64,
    kMessageIconInput = 80, ///< asks for a value in its input variable
};

/// The delay of a user message that stays until the user answers it.
inline constexpr std::int32_t kMessageWaitsForUser = -1;

/// The display id of a new message shown for a DD method or a control (IDDDTMGUI::
/// ShowUserMessage): with private dialogs the GUI bridge shows it in its active control first.
inline constexpr std::int32_t kMethodDisplayId = -1;

/// The answer of a user message (IDDDTMGUI::ShowUserMessage).
enum MessageAnswers : std::int32_t {
    kMessageAnswerOk = 0,
    kMessageAnswerNoProvider = -1, ///< nobody could show it
    kMessageAnswerCancelled = -2,  ///< the user cancelled: a method run ends
    kMessageAnswerClosed = -5,     ///< closed in a way that still means "seen"
};

/// Why a DD object cannot be shown as it should (IDDDTMGUI::ObjectError): the kernel finds the
/// cycles, the views report the others.
enum ObjectErrors : std::int32_t {
    kObjectErrorCyclicCommand = -2,
    kObjectErrorCyclicVariable = -1,
    kObjectErrorCannotRead = 1,
    kObjectErrorCannotCommunicate = 2,
    kObjectErrorReadInvalid = 3,
    kObjectErrorCannotWrite = 4,
};

/// The code of IDDDTMGUI::LifeSignal: what the engine is busy with, for the controls' activity
/// display and the job engine's steps.
enum LifeSignalCodes : std::int32_t {
    kLifeSignalDatabaseProgress = 1,    ///< the worker database reads objects
    kLifeSignalWaitingForCommand = 2,   ///< a synchronous command waits for its reply
    kLifeSignalTransactionFinished = 3, ///< an asynchronous transaction ended (with its definition)
};

/// The DTM's function ids (the FDT function call's functionId): the standard functions of its
/// function list, its own About, and the two that a control asks the business object to run for
/// it (InvokeFunctionRequest).
enum DtmFunctionIds : std::int32_t {
    kFunctionRefresh = -2,   ///< read the device's values again
    kFunctionReconnect = -1, ///< connect to the device again
    kFunctionOfflineParameterize = 1,
    kFunctionDiagnosis = 2,
    kFunctionObserve = 16,
    kFunctionForce = 32,
    kFunctionOnlineParameterize = 64,
    kFunctionHotKeys = 128,
    kFunctionTrend = 256,
    kFunctionSelfTest = 512,
    kFunctionAdjustSetValue = 1024,
    kFunctionCompare = 2048,
    kFunctionConfiguration = 2049,
    kFunctionAbout = 4096,
};

/// The numbers of the DD library's standard menus (KernelInformation MenuName): the DD menu that
/// each standard function shows.
enum StandardMenuNumbers : std::int32_t {
    kUpDownloadMenuNumber = 1, ///< its variables are up- and downloaded
    kOfflineMenuNumber = 2,
    kOnlineMenuNumber = 3,
    kObserveMenuNumber = 4,
    kTrendMenuNumber = 5,
    kStatusMenuNumber = 6,
    kSelfTestMenuNumber = 7,
    kHotKeyMenuNumber = 8,
    kAdjustMenuNumber = 10,
    kSimulationMenuNumber = 11,
    kConfigurationMenuNumber = 12,
};

/// The value of the host variable `__TSY__DATASETLOCKSTATE`.
enum DataSetLockStates : std::int16_t {
    kDataSetUnlocked = 0,
    kDataSetLockedByOtherUser = 1, ///< the frame locked the data set for another user
    kDataSetLockedModal = 2,       ///< a modal function of this instance is open
};

/// The role of a component set and of its parts (kernel, database, single-storage access): the
/// instance's offline data set or the online image of the device.
enum DataSetRoles : std::int32_t {
    kOfflineDataSet = 0,
    kOnlineDataSet = 1,
};

/// The actions a view offers: a bit set.
enum enumGuiActions : std::int32_t {
    gatNone = 0,             ///< a view that only shows
    gatUpload = 1,           ///< load from device
    gatDownload = 2,         ///< save to device
    gatWriteIncremental = 4, ///< write each change to the device at once
    gatUD = 3,
    gatUW = 5,
    gatDW = 6,
    gatUDW = 7,
};

/// Style of the container's bottom button bar.
enum enumBottomBarStyle : std::int32_t {
    bbsNone = 0,
    bbsSmall = 1,
    bbsBig = 2,
};

/// Ids of the library's standard multi-language texts. The values are ids in the string table,
/// so they must stay exactly these. 1102 has no member; the object-error texts follow
/// idDDErrorCodes at 1200 + index and the response-code texts idResponseCodeEntry at
/// 1700 + code. The table holds no text under idStrOnlineDialog, which therefore reads as "".
enum enumDDResourceIDs : std::int32_t {
    idStrAbort = 100,

    // DD engine errors; most texts carry placeholders of the DD printf such as "%{s}".
    idErrVarNameNotDefined = 1000,
    idErrWrongContext = 1001,
    idErrWrongVarType = 1002,
    idErrNoDeviceVar = 1003,
    idErrCommStatus = 1004,
    idErrDeviceStatus = 1005,
    idErrCommand = 1006,
    idErrCommandResp = 1007,
    idErrXmtrStatus = 1008,
    idErrXmtrResp = 1009,
    idErrMaskRequ = 1010,
    idErrUnsupportedType = 1011,
    idErrReponseData = 1012,
    idErrMethodNotInList = 1013,

    idErrNoConnection = 1051,
    idErrSynchronizationFailed = 1052,

    // Message-box titles and help.
    idTitleSyntaxError = 11001,
    idHelpSyntaxError = 11002,
    idTitleCriticalSyntaxError = 11003,
    idHelpCriticalSyntaxError = 11004,
    idTitleMessage = 11005,
    idTitleInputMessage = 11006,

    // Communication status.
    idCommStatusEntry = 1100,
    idBufferOverflow = 1101,
    idLongitudinalParityError = 1103,
    idFramingError = 1104,
    idOverrunError = 1105,
    idVerticalParityError = 1106,
    idMessageTimeOutError = 1107,

    // Device status.
    idDeviceStatusEntry = 1154,
    idPVOutOfLimits = 1155,
    idNonPVOutOfLimits = 1156,
    idPVAnalogOutputSaturated = 1157,
    idPVAnalogOutputFixed = 1158,
    idMoreStatusAvailable = 1159,
    idColdStart = 1160,
    idConfigurationChanged = 1161,
    idDeviceMalfunction = 1162,

    idDDErrorCodes = 1200,

    // Value states.
    idChanged = 1300,
    idNeeded = 1301,
    idDynamic = 1302,
    idLocked = 1303,
    idInfo = 1304,
    idInitialValue = 1305,

    // Edit errors and dialog words.
    idErrorUnknown = 1350,
    idErrorTypemismatch = 1351,
    idErrorSyntax = 1352,
    idErrorRange = 1353,
    idErrorLength = 1354,
    idErrorCharset = 1355,
    idSTitleAction = 1356,
    idSTitleParameter = 1357,
    idSTitleValue = 1358,
    idSTitleStatus = 1359,
    idSTextNormal = 1360,
    idSTitleDescription = 1361,
    idSOK = 1362,
    idSCANCEL = 1363,
    idSError = 1364,
    idSHelp = 1365,

    idTResponsCode = 1400,
    idResponsCode = 1401,

    // Standard menu names.
    idMenuCommunication = 1500,
    idMenuOffline = 1501,
    idMenuOnline = 1502,
    idMenuObserve = 1503,
    idMenuStatus = 1504,
    idMenuSimulation = 1505,
    idMenuCompare = 1506,
    idMenuHotKey = 1507,
    idMenuDeviceSetup = 1508,
    idMenuDiagService = 1509,
    idMenuTestDevice = 1510,
    idMenuCalibration = 1511,
    idMenuProcessVariables = 1512,
    idMenuProcessTrend = 1513,
    idMenuAdjustSetValue = 1514,
    idMenuConfiguration = 1515,

    // Refresh variable and bottom-bar buttons: label, then help.
    idVarRefreshTime = 1601,
    idVarRefreshTimeHelp = 1602,
    idButtonUpload = 1603,
    idButtonUploadHelp = 1604,
    idButtonDownload = 1605,
    idButtonDownloadHelp = 1606,
    idButtonWrite = 1607,
    idButtonWriteHelp = 1608,
    idButtonPrint = 1609,
    idButtonPrintHelp = 1610,
    idButtonSetDefault = 1611,
    idButtonSetDefaultHelp = 1612,
    idButtonHelp = 1613,
    idButtonHelpHelp = 1614,

    // Host-variable labels.
    idVarProgressValue = 1800,
    idVarProgressTitle = 1801,
    idVarProgressSubTitle = 1802,
    idMenuStdUploadVariables = 1803,
    idMenuStdProcessVariables = 1804,
    idMenuStdXStatusVariables = 1805,
    idMenuStdStatusDisplay = 1806,
    idVarOnlineMode = 1807,
    idVarOnlineModeOffline = 1808,
    idVarOnlineModeOnline = 1809,
    idVarOnlineModeSynchronousOnline = 1810,
    idVarLastCommErrorTitle = 1811,

    idErrCommunicationAborted = 1817,
    idResponseCodeEntry = 1700,
    idStrOnlineDialog = 2000,
};

} // namespace lib
