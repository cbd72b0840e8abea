#pragma once

#include "AppPrompts.h"
#include "AppSettings.h"
#include "CommandLine.h"
#include "DeviceState.h"
#include "RecentFileList.h"

#include <QString>
#include <cstdint>
#include <memory>

class CDlgWaitInfo;
class CMainFrame;
class CDeviceBridge;
class CFrameDevice;
class QSettings;

// The program-wide state: settings, folders, the recent-file list, the data
// controller, and the main window. Exactly one exists while the program runs.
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
    // window and opens a record file named on the command line.
    bool Start(const CommandLine& commandLine);
    // Writes the settings; called once, after the main window closed normally.
    void Exit();

    // Opens recent entry k; an entry that cannot be opened leaves the list.
    void OpenRecentFile(int k);
    void AddRecentFile(const QString& path);
    void ShowAbout();

    // Replaces the user-facing boxes and dialogs (tests answer them).
    void SetPrompts(std::unique_ptr<CAppPrompts> prompts);
    CAppPrompts& Prompts() { return *m_prompts; }
    QSettings& Store() { return *m_store; }
    CMainFrame* MainFrame() { return m_frame.get(); }
    // The device link as the main window uses it; null before Start.
    CFrameDevice* FrameDevice() { return m_device; }
    CDeviceBridge* DeviceBridge() { return m_bridge; }

    // Cx, Cy, TrendPos and DatRecFile; the device-related settings live in
    // State while the program runs and go back here at exit.
    AppSettings Settings;
    // DevType, ReadParamInterval, EnAutoReadParam, StatusValid, the data
    // controller and the record buffers, shared with the device logic.
    DeviceState State;
    RecentFileList Recent;
    int ApplicationLook = kDefaultApplicationLook;
    QString ProgramFolder;
    QString DataFolder;
    std::int16_t TimeZoneBias = 0;
    int HighColorToolbars = 1;
    CDlgWaitInfo* WaitDialog = nullptr;

private:
    Options m_options;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<CAppPrompts> m_prompts;
    std::unique_ptr<CMainFrame> m_frame;
    CDeviceBridge* m_bridge = nullptr; // owned by the main window
    CFrameDevice* m_device = nullptr;
};

// The one application object of the running program.
CLQ310App& TheApp();
