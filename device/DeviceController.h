#pragma once

#include "device/Clock.h"
#include "device/DeviceChange.h"
#include "device/DeviceCommand.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/DeviceUi.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// How a command ended, for callers that must tell more than the message boxes
// did (the command-line tool's exit code).
enum class CommandResult
{
    NotConnected, // nothing was done
    Done,
    Cancelled, // the user said no, or cancelled a dialog
    Refused,   // the instrument's state forbids it; a warning said why
    Failed,    // an exchange or a file failed
};

// The name a downloaded run is offered under, in `folder`:
// <model>_<serial>_<run start, local, as YYYYMMDD-HHMM>.LQRec, with -2, -3...
// before the extension while that name exists, so an existing file is never
// proposed. Characters of the serial number a file name cannot safely carry
// become '_'; an empty serial number is left out. `now` (UTC
// seconds) stands in for a run without a start time.
std::filesystem::path FreshRecordPath(const std::filesystem::path& folder, int model,
                                      const TestParam& run, std::int64_t now);

// The main frame's device commands, its timers and its device-change
// handling, free of any toolkit. The frame forwards its commands, timer ticks
// and device notices here; the ports carry the results back to the screen.
class DeviceController
{
public:
    DeviceController(DeviceLink& link, DeviceState& state, Clock& clock, DeviceUi ui);

    // Connection.
    bool Connect();
    // Connects to the instrument a caller chose from an earlier scan, and only
    // to it: false when it is no longer in the list under its path, product
    // and serial number.
    bool ConnectTo(const DeviceEntry& wanted);
    CommandResult OnConnect();
    void OnDisconnect();
    // The chosen instrument's path was plugged in again: resume with it.
    void OnChosenReturned();
    bool IsCommandEnabled(DeviceCommand command) const;
    // The same rule from a copy of the state (the window's, on its thread).
    static bool IsCommandEnabledFor(DeviceCommand command, bool connected, bool statusValid);

    // Commands.
    bool ReadStatus();
    CommandResult OnRefresh();
    CommandResult OnReadParameters();
    CommandResult OnSetParameters();
    CommandResult OnSetTime();
    CommandResult OnStopRecording();

    // Download: the confirmation, then the worker that timer 3 posts.
    CommandResult OnDataDownload();
    CommandResult OnRecvTestData();

    // Timers 1 to 3, the lamp and plug notices.
    void OnTimer(int timerId);
    void UpdateLamp();
    void ShowLamp(int k);
    void OnDeviceChange(DeviceChangeKind kind, std::string_view path);

    // The live view's requests: auto refresh on or off, and the seconds
    // between polls. Either makes the next timer tick poll.
    void SetAutoRefresh(bool on);
    void SetReadInterval(int seconds);

    // The file that remembers which runs this program has downloaded and
    // saved (serial number and run start), so that Set Parameters can tell
    // an undownloaded run from a saved one. Empty (the default) keeps no
    // record: every run on the instrument counts as unsaved.
    void SetSavedRunsFile(std::filesystem::path file) { m_savedRunsFile = std::move(file); }
    bool WasRunSaved(const TestParam& run) const;

    DeviceLink& Link() { return m_link; }
    DeviceState& State() { return m_state; }

private:
    void Adopt(const DeviceEntry& entry);
    void FillList(ParamList list, const TestParam* block);
    bool Warn(std::string_view text);
    bool Inform(std::string_view text);
    bool Ask(std::string_view text);
    CommandResult TransferPages(const TestParam& run);
    CommandResult SaveRecord(const TestParam& run);
    void RememberSavedRun(const TestParam& run);
    CommandResult StartDownload();
    std::optional<CommandResult> GuardUnsavedRun();
    void PublishRecord(const TestParam& run);

    DeviceLink& m_link;
    DeviceState& m_state;
    Clock& m_clock;
    DeviceUi m_ui;
    std::filesystem::path m_savedRunsFile;
};
