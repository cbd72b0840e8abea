#pragma once

#include <QString>

class AppPrompts;
class QSettings;
class RecentFileList;
struct AppSettings;
struct DeviceState;

// What the main window uses of the program beyond itself. Every reference is
// the application object's and outlives the window.
class AuditSink;

struct FrameServices
{
    // Window size, record file, hidden toolbar commands; read and written.
    AppSettings& settings;
    RecentFileList& recent;
    // Shared with the device logic: the frame keeps RecordPath (the last
    // record file, where the next download is proposed) up to date.
    DeviceState& state;
    AppPrompts& prompts;
    // A chosen application look is stored at once.
    QSettings& store;
    int& applicationLook;
    QString dataFolder;
    // The audit trail, for the shown record's signatures in the caption;
    // null: none shown.
    AuditSink* audit = nullptr;
};
