#pragma once

// Command numbers of the main window. They are kept as the actions' data so
// that the live view and the record browser can send the same numbers.
enum AppCommandId : int
{
    IdAboutBox = 100,
    IdCustomize = 126,
    IdAppLookFirst = 210, // 210..218, one per application look
    IdAppLookLast = 218,
    IdViewCaptionBar = 221,
    IdViewCommunication = 312,
    IdViewDataView = 313,
    IdViewHelp = 314,
    IdLampFirst = 316, // lamp images 316..325, 324 before any lamp was shown
    IdCaptionDataView = 333,
    IdCaptionHelp = 334,
    IdSetParameters = 32775,
    IdDataDownload = 32776,
    IdUpdataControl = 32779,
    IdRefreshDisp = 32783,
    IdSetTime = 32785,
    IdRecvTestData = 32787,
    IdRefresh = 32788,
    IdDisconnect = 32789,
    IdConnect = 32790,
    IdReadParameters = 32793,
    IdExport = 32795,
    IdCopyTrend = 32796,
    IdStopRecording = 32798,
    IdDevicePane = 31800,
    IdFileOpen = 57601,
    IdRecentFileFirst = 57616, // 57616..57631
    IdRecentFileLast = 57631,
    IdAppAbout = 57664,
    IdAppExit = 57665,
    IdViewToolBar = 59392,
    IdViewStatusBar = 59393,
};
