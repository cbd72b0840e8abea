#pragma once

#include "app/AppPrompts.h"
#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/RecentFileList.h"
#include "device/DeviceState.h"

#include <QString>
#include <memory>

class AppAudit;
class CLQ310View;
class CMainFrame;
class DeviceBridge;
class FrameDevice;
class QSettings;

// The program-wide state: settings, folders, the recent-file list and the
// device state; it builds the main window and the device bridge and wires
// them together, and owns them. GUI thread only.
class CLQ310App
{
public:
    struct Options
    {
        QString settingsFile;        // an INI file instead of the user's store (tests)
        QString programPath;         // the program file; the running one when empty
        QString userDataLocation;    // where "DAT" goes when the program folder is read-only
        bool realInstruments = true; // look for attached instruments besides simulated ones
        bool watchPlugEvents = true;
    };

    CLQ310App();
    explicit CLQ310App(Options options);
    ~CLQ310App();
    CLQ310App(const CLQ310App&) = delete;
    CLQ310App& operator=(const CLQ310App&) = delete;

    // Loads the settings, prepares the folders, creates and shows the main
    // window and opens a record file named on the command line: Show() and
    // FinishStart() at once.
    bool Start(const CommandLine& commandLine);
    // The part the user waits for: the settings, the main window with its
    // live view, shown and painted. The other pages, the library and the
    // device thread wait for FinishStart() (or for the first command that
    // needs them), so the window appears as soon as it can.
    bool Show(const CommandLine& commandLine);
    // Creates the other pages, starts the device thread and opens the
    // command line's record; after Show(), once.
    void FinishStart();
    // Writes the settings; called once, after the main window closed normally.
    void Exit();

    // Replaces the user-facing boxes and dialogs (tests answer them); only
    // before Start.
    void SetPrompts(std::unique_ptr<AppPrompts> prompts);
    // Null before Start.
    CMainFrame* MainFrame() { return m_frame.get(); }
    FrameDevice* Device();
    DeviceBridge* Bridge() { return m_bridge; }
    // The audit trail the program's actions are entered in; null before Start.
    AppAudit* Audit() { return m_audit.get(); }

    // Cx, Cy, TrendPos and DatRecFile; the device-related settings live in
    // State while the program runs and go back here at exit.
    AppSettings Settings;
    // DevType, ReadParamInterval, EnAutoReadParam, StatusValid, the data
    // controller and the record buffers, shared with the device logic.
    DeviceState State;
    RecentFileList Recent;
    int ApplicationLook = kDefaultApplicationLook;
    QString DataFolder;

private:
    CLQ310View* CreateLiveView();
    void CreatePages();

    Options m_options;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<AppPrompts> m_prompts;
    std::unique_ptr<CMainFrame> m_frame;
    DeviceBridge* m_bridge = nullptr; // owned by the main window
    CLQ310View* m_live = nullptr;     // owned by the main window
    QString m_recordToOpen;           // the command line's, until FinishStart
    std::unique_ptr<AppAudit> m_audit;
    QString m_programFolder;
};
