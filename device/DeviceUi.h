#pragma once

#include "model/ParamTexts.h"
#include "model/TestParam.h"
#include "model/TestRecord.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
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

// What the device logic tells its user. Each is shown and forgotten: nothing
// here waits for the user, so the device side goes on at once.
namespace DeviceShow {
// A warning or an information box (never a question: those are asked).
struct Message
{
    MessageKind kind = MessageKind::Information;
    std::string text;
    // Why a command failed, one line in the user's words; empty for none.
    std::string cause = {};
    // The box's text: the message, and its cause on a line under it.
    std::string Full() const { return cause.empty() ? text : text + "\n" + cause; }
};
// Command 32779 to the live view: enabling and panel, from the state.
struct UpdataControl
{
};
// Command 32783 to the live view: the readings changed.
struct RefreshDisp
{
};
// The live view's readings are to be drawn again (dimmed or bright).
struct Repaint
{
};
// One of the live view's parameter lists; empty texts clear it.
struct FillParamList
{
    ParamList list = ParamList::Setting;
    ParamTexts texts;
    int model = 0;
};
// The download's wait window: prepared with its lines, started with the
// number of steps, advanced step by step, and told to finish.
struct WaitPrepare
{
    std::string firstLine;
    std::string secondLine;
    int lineCount = 2;
};
struct WaitBegin
{
    int total = 0;
};
struct WaitStep
{
    int position = 0;
    std::string secondLine;
};
struct WaitFinish
{
};
// The live view is to be shown (a connection was made).
struct ShowLiveView
{
};
// A record was downloaded: the window switches to the record browser when it
// shows the live view, and stays where it is otherwise.
struct ShowRecordBrowser
{
};
// Lamp image k: the status bar's, and the caption bar's while the live view
// is shown (the window knows which view it shows).
struct Lamp
{
    int k = 0;
};
// The frame's timer 3 (the download's start) and the posted worker command
// "RecvTestData": for whoever runs the device logic, which then calls
// OnTimer(TimerDownload) and OnRecvTestData on its thread.
struct StartTimer
{
    int id = TimerDownload;
    int periodMs = 0;
};
struct KillTimer
{
    int id = TimerDownload;
};
struct PostRecvTestData
{
};
// A record file was saved: it becomes "DatRecFile" and the newest recent file.
struct RecordSaved
{
    std::filesystem::path path;
};
// The record just downloaded and saved to `path`, decoded, to be shown.
struct RecordDownloaded
{
    TestRecord record;
    std::filesystem::path path;
};
} // namespace DeviceShow

using DeviceEvent =
    std::variant<DeviceShow::Message, DeviceShow::UpdataControl, DeviceShow::RefreshDisp,
                 DeviceShow::Repaint, DeviceShow::FillParamList, DeviceShow::WaitPrepare,
                 DeviceShow::WaitBegin, DeviceShow::WaitStep, DeviceShow::WaitFinish,
                 DeviceShow::ShowLiveView, DeviceShow::ShowRecordBrowser, DeviceShow::Lamp,
                 DeviceShow::StartTimer, DeviceShow::KillTimer, DeviceShow::PostRecvTestData,
                 DeviceShow::RecordSaved, DeviceShow::RecordDownloaded>;

// What the device logic asks its user. Each question names the type of its
// answer and the answer that stands for Cancel (given when nobody can answer,
// e.g. while the program closes).
namespace DeviceAsk {
// A question box with OK and Cancel: true for OK.
struct Confirm
{
    using Answer = bool;
    static Answer Cancelled() { return false; }
    std::string text;
};
// The Select Device dialog: the position of the chosen name.
struct SelectDevice
{
    using Answer = std::optional<int>;
    static Answer Cancelled() { return std::nullopt; }
    std::vector<std::string> names;
};
// The save-file dialog: title, filter and default extension as texts.
struct SavePath
{
    using Answer = std::optional<std::filesystem::path>;
    static Answer Cancelled() { return std::nullopt; }
    std::filesystem::path proposed;
    std::string title;
    std::string filter;
    std::string extension;
    // The run being saved, for a front end that names it itself.
    TestParam run{};
    int model = 0;
    std::int64_t downloadUtc = 0;
};
// The Set Parameters dialog, given a copy of the setting block.
struct EditParams
{
    using Answer = std::optional<TestParam>;
    static Answer Cancelled() { return std::nullopt; }
    TestParam block{};
    int model = 0;
};
// The three-way question before a new run would erase an undownloaded one.
struct NewRun
{
    using Answer = NewRunChoice;
    static Answer Cancelled() { return NewRunChoice::Cancel; }
    std::string text;
};
} // namespace DeviceAsk

using DeviceQuestion = std::variant<DeviceAsk::Confirm, DeviceAsk::SelectDevice,
                                    DeviceAsk::SavePath, DeviceAsk::EditParams, DeviceAsk::NewRun>;
using DeviceAnswer = std::variant<bool, std::optional<int>, std::optional<std::filesystem::path>,
                                  std::optional<TestParam>, NewRunChoice>;

// The one contract between the device logic and whoever uses it: the window
// (DeviceBridge), the command-line tool (CliDeviceUi), a run with nobody at
// the screen (UnattendedUi) and the tests (FakeUi).
//
// All calls come on one thread: the device logic's own, or the GUI thread
// when a DeviceThread relays them; a reply must be called on that same
// thread. Nothing here may wait for a person: a question is answered later
// through its reply, and meanwhile the device logic goes on polling,
// blinking the lamp and taking plug notices.
class DeviceUi
{
public:
    using Reply = std::function<void(const DeviceAnswer&)>;

    virtual ~DeviceUi() = default;

    // Shows what the device logic reports; returns at once.
    virtual void Show(const DeviceEvent& event) = 0;
    // Asks a question. `reply` must be called exactly once, with the
    // question's Answer type, on the calling thread; it may be called
    // before Ask returns. An answer of another type counts as Cancel.
    virtual void Ask(const DeviceQuestion& question, Reply reply) = 0;
};

// Runs the device logic's later steps (the pause between a download's pages)
// on its own thread: the device thread's timers, or InlineSteps where there
// is no event loop.
class DeviceSteps
{
public:
    virtual ~DeviceSteps() = default;
    // Runs `step` on the device logic's thread after `ms` milliseconds. The
    // device logic calls After as the last thing it does, so a front end
    // without an event loop may run the step at once (InlineSteps).
    virtual void After(int ms, std::function<void()> step) = 0;
};

// The answer to `question` as a DeviceAnswer of the right type.
template <class Question>
DeviceAnswer AnswerTo(const Question& /*question*/, typename Question::Answer answer)
{
    return DeviceAnswer{std::in_place_type<typename Question::Answer>, std::move(answer)};
}

// The Cancel answer of whatever `question` is.
inline DeviceAnswer CancelAnswer(const DeviceQuestion& question)
{
    return std::visit([](const auto& q) { return AnswerTo(q, q.Cancelled()); }, question);
}
