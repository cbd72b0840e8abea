#pragma once

#include "device/Clock.h"
#include "device/DeviceChange.h"
#include "device/DeviceCommand.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/DeviceUi.h"
#include "device/SavedRuns.h"
#include "model/RecordFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// How a command ended, for callers that must tell more than the message boxes
// did (the command-line tool's exit code).
enum class CommandResult
{
    NotConnected, // nothing was done
    Done,
    Cancelled, // the user said no, or cancelled a dialog
    Refused,   // the instrument's state forbids it; a warning said why
    Failed,    // an exchange or a file failed
    Pending,   // still waiting for an answer or a step; its CommandDone tells the end
};

// Called once when a command has ended, on the device logic's thread.
using CommandDone = std::function<void(CommandResult)>;

// The name a downloaded run is offered under, in `folder`:
// <model>_<serial>_<run start, local, as YYYYMMDD-HHMM>.LQRec, with -2, -3...
// before the extension while that name exists, so an existing file is never
// proposed. Characters of the serial number a file name cannot safely carry
// become '_'; an empty serial number is left out. `now` (UTC
// seconds) stands in for a run without a start time.
std::filesystem::path FreshRecordPath(const std::filesystem::path& folder, int model,
                                      const TestParam& run, std::int64_t now);

// Whether the file at `path` holds exactly the record image a download wrote
// there (`written`, as WriteRecordFile left it): read back from the disk, so a
// copy the disk lost or changed is not taken as saved.
bool SavedCopyMatches(const RawRecord& written, const std::filesystem::path& path);

// The main frame's device commands, its timers and its device-change
// handling, free of any toolkit. The frame forwards its commands, timer ticks
// and device notices here; the results reach the screen through DeviceUi.
//
// No command waits for a person. A command that asks a question returns
// CommandResult::Pending and goes on when the answer arrives; meanwhile the
// timers and plug notices keep being handled. Every command calls its
// `done` exactly once, at its end (before returning when nothing had to be
// waited for, and then it also returns the result).
//
// One thread at a time: every call, answer and step on the same thread.
// `link`, `state`, `clock`, `ui` and `steps` must outlive the controller, and
// no answer or step may be run after it is destroyed.
class DeviceController
{
public:
    DeviceController(DeviceLink& link, DeviceState& state, Clock& clock, DeviceUi& ui,
                     DeviceSteps& steps);

    // Connection. Connect scans and, with several instruments, asks which;
    // `then` gets whether one was taken. Returns true when it was taken
    // before returning.
    bool Connect(std::function<void(bool)> then = {});
    // Connects to the instrument a caller chose from an earlier scan, and only
    // to it: false when it is no longer in the list under its path, product
    // and serial number.
    bool ConnectTo(const DeviceEntry& wanted);
    CommandResult OnConnect(CommandDone done = {});
    void OnDisconnect();
    // The chosen instrument's path was plugged in again: the Connect command
    // runs again for it, and only for it.
    void OnChosenReturned();
    bool IsCommandEnabled(DeviceCommand command) const;
    // The same rule from a copy of the state (the window's, on its thread).
    // While the system says the chosen instrument is unplugged, the commands
    // that talk to it wait for its return.
    static bool IsCommandEnabledFor(DeviceCommand command, bool connected, bool statusValid,
                                    bool unplugged = false);

    // Commands.
    bool ReadStatus();
    CommandResult OnRefresh(CommandDone done = {});
    CommandResult OnReadParameters(CommandDone done = {});
    CommandResult OnSetParameters(CommandDone done = {});
    CommandResult OnSetTime(CommandDone done = {});
    CommandResult OnStopRecording(CommandDone done = {});

    // Download: the confirmation (ends when timer 3 is started), then the
    // worker that timer 3 posts (ends when the record is saved or not).
    CommandResult OnDataDownload(CommandDone done = {});
    CommandResult OnRecvTestData(CommandDone done = {});
    // The wait window's Cancel: the transfer ends after its current page and
    // nothing is saved; the instrument keeps its run.
    void CancelDownload();

    // Timers 1 to 3, the lamp and plug notices.
    void OnTimer(int timerId);
    void UpdateLamp();
    void ShowLamp(int k);
    void OnDeviceChange(DeviceChangeKind kind, std::string_view path);

    // The live view's requests: auto refresh on or off, and the seconds
    // between polls. Either makes the next timer tick poll.
    void SetAutoRefresh(bool on);
    void SetReadInterval(int seconds);

    // Where the saved runs are remembered (SavedRuns), so that Set Parameters
    // can tell an undownloaded run from a saved one. Empty (the default)
    // remembers nothing: every run on the instrument counts as unsaved.
    void SetSavedRunsFile(std::filesystem::path file) { m_savedRuns = SavedRuns(std::move(file)); }
    // Whether a saved file still holds `run` with `records` samples of the
    // connected instrument's model.
    bool WasRunSaved(const TestParam& run, int records) const;

    DeviceLink& Link() { return m_link; }
    DeviceState& State() { return m_state; }

private:
    struct Transfer;
    using Finish = std::function<void(CommandResult)>;

    // Runs `body` with a Finish that calls `done`; returns the result when
    // `body` finished before returning, Pending otherwise.
    static CommandResult Track(CommandDone done, const std::function<void(Finish)>& body);
    // Asks `question`; `then` gets its answer (Cancel for a wrong type).
    template <class Question>
    void AskUser(Question question, std::function<void(typename Question::Answer)> then);

    // Nothing to go on with, or how the command ends (not connected, or a
    // status exchange that failed and was said).
    std::optional<CommandResult> FreshStatus();
    void Adopt(const DeviceEntry& entry);
    void FinishConnect(bool connected, const Finish& finish);
    void FillList(ParamList list, const TestParam* block);
    void Warn(std::string_view text);
    // A failed exchange of a user's command: `what` failed, and why (in use
    // by another program, not plugged in, no answer). The poll stays silent.
    // A download's failure names its page (0-based) of `pages`.
    void WarnFailure(std::string_view what, int page = -1, int pages = 0);
    std::string FailureCause(int page, int pages);
    void Inform(std::string_view text);
    void Confirm(std::string_view text, std::function<void(bool)> then);
    void EditAndWrite(const TestParam& block, Finish finish);
    void AfterWrite(const TestParam& written, const Finish& finish);
    void GuardUnsavedRun(std::function<void(std::optional<CommandResult>)> then);
    void StopConfirmed(const Finish& finish);
    CommandResult StartDownload();
    void NextPage(const std::shared_ptr<Transfer>& transfer);
    void EndTransfer(const std::shared_ptr<Transfer>& transfer, CommandResult result);
    void SaveRecord(const std::shared_ptr<Transfer>& transfer);
    void PublishRecord(const Transfer& transfer, const std::filesystem::path& path);

    DeviceLink& m_link;
    DeviceState& m_state;
    Clock& m_clock;
    DeviceUi& m_ui;
    DeviceSteps& m_steps;
    SavedRuns m_savedRuns;
    std::shared_ptr<Transfer> m_transfer; // the download being fetched, if any
};

template <class Question>
void DeviceController::AskUser(Question question,
                               std::function<void(typename Question::Answer)> then)
{
    m_ui.Ask(DeviceQuestion{std::move(question)}, [then = std::move(then)](const DeviceAnswer& a) {
        const auto* answer = std::get_if<typename Question::Answer>(&a);
        then(answer != nullptr ? *answer : Question::Cancelled());
    });
}
