#pragma once

// Command numbers of the main window's own commands. They are kept as the
// actions' data so that the live view and the record browser can send the
// same numbers. The device commands' numbers are those of DeviceCommand
// (device/DeviceCommand.h), between 32775 and 32798.
enum AppCommandId : int
{
    IdCustomize = 126,
    IdAppLookFirst = 210, // 210..218, one per application look
    IdAppLookLast = 218,
    IdViewCaptionBar = 221,
    IdViewCommunication = 312,
    IdViewDataView = 313,
    IdViewHelp = 314,
    IdViewLibrary = 315,
    IdExport = 32795,
    IdCopyTrend = 32796,
    IdReport = 32800, // past the device commands' numbers
    IdFileOpen = 57601,
    IdRecentFileFirst = 57616, // 57616..57631
    IdRecentFileLast = 57631,
    IdAppAbout = 57664,
    IdAppExit = 57665,
    IdViewToolBar = 59392,
    IdViewStatusBar = 59393,
};
