#pragma once

#include "model/ParamTexts.h"
#include "model/TestParam.h"
#include "model/TestRecord.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum DeviceTimerId : int
{
    TimerPoll = 1,
    TimerLamp = 2,
    TimerDownload = 3
};

enum class MessageKind
{
    Warning,
    Information,
    Question
};
enum class ParamList
{
    Setting,
    Record
};

// The answer to "a new run erases records nobody has saved".
enum class NewRunChoice
{
    DownloadFirst,
    StartAnyway,
    Cancel
};

// What the user is asked or told. A GUI shows message boxes and dialogs; the
// command-line tool prints and answers from its options.
class DevicePrompts
{
public:
    virtual ~DevicePrompts() = default;
    // True for OK (a question's Cancel gives false).
    virtual bool ShowMessage(MessageKind kind, std::string_view text) = 0;
    // Position of the chosen name, or nothing when cancelled.
    virtual std::optional<int> SelectDevice(const std::vector<std::string>& names) = 0;
    // The save-file dialog: title, filter and default extension as texts.
    virtual std::optional<std::filesystem::path> AskSavePath(const std::filesystem::path& proposed,
                                                             std::string_view title,
                                                             std::string_view filter,
                                                             std::string_view extension) = 0;
    // The Set Parameters dialog, given a copy of the setting block.
    virtual std::optional<TestParam> EditSettingParams(const TestParam& block, int model) = 0;
    // The three-way question before a new run would erase an undownloaded
    // one. Callers with nobody to ask keep the records: Cancel.
    virtual NewRunChoice AskNewRun(std::string_view /*text*/) { return NewRunChoice::Cancel; }
};

// The live view as the device logic drives it.
class LiveViewPort
{
public:
    virtual ~LiveViewPort() = default;
    virtual void UpdataControl() {}
    virtual void RefreshDisp() {}
    virtual void Repaint() {}
    virtual void FillParamList(ParamList /*list*/, const ParamTexts& /*texts*/, int /*model*/) {}
};

// The wait window of a download: prepared with its lines, started with the
// number of steps, advanced step by step, and told to finish.
class WaitWindowPort
{
public:
    virtual ~WaitWindowPort() = default;
    virtual void Prepare(std::string_view /*firstLine*/, std::string_view /*secondLine*/,
                         int /*lineCount*/)
    {
    }
    virtual void BeginWait(int /*total*/) {}
    virtual void Step(int /*position*/, std::string_view /*secondLine*/) {}
    virtual void Finish() {}
    // The user asked to stop the transfer; checked after each page. Any thread.
    virtual bool CancelRequested() { return false; }
};

// The main frame's side: timers, posted commands, views, lamp, recent files.
class FramePort
{
public:
    virtual ~FramePort() = default;
    virtual void StartTimer(int /*id*/, int /*periodMs*/) {}
    virtual void KillTimer(int /*id*/) {}
    // Posts "RecvTestData"; the frame later calls DeviceController::OnRecvTestData.
    virtual void PostRecvTestData() {}
    virtual bool IsLiveViewShown() const { return true; }
    virtual void ShowLiveView() {}
    virtual void ShowRecordBrowser() {}
    // Lamp image k into the status bar; into the caption bar too when asked.
    virtual void SetLampImage(int /*k*/, bool /*captionToo*/) {}
    // A record file was saved: remember it as "DatRecFile" and in recent files.
    virtual void RecordSaved(const std::filesystem::path& /*path*/) {}
};

// The record browser receives each downloaded record.
class RecordBrowserPort
{
public:
    virtual ~RecordBrowserPort() = default;
    virtual void LoadRecord(const TestRecord& /*record*/) {}
};

struct DeviceUi
{
    DevicePrompts& prompts;
    LiveViewPort& live;
    WaitWindowPort& wait;
    FramePort& frame;
    RecordBrowserPort& browser;
};
