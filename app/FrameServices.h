#pragma once

#include <QString>

class AppPrompts;
class QSettings;
class RecentFileList;
struct AppSettings;
struct DeviceState;

// What the main window uses of the program beyond itself. Every reference is
// the application object's and outlives the window.
struct FrameServices
{
    // Window size, record file, hidden toolbar commands; read and written.
    AppSettings& settings;
    RecentFileList& recent;
    // The record state (Raw, CurrentRecord, RecordPath, RecordLoaded) is
    // shared with the device logic, which fills it on a download.
    DeviceState& state;
    AppPrompts& prompts;
    // A chosen application look is stored at once.
    QSettings& store;
    int& applicationLook;
    QString dataFolder;
};
