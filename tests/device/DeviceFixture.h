/*
 * A fake window layer and a test bench for the device controller. FakeUi implements DeviceUi by
 * visiting each event or question variant with Shower or Asker. It logs events as string tags in
 * `events` and messages in `messages`, and answers each question from its public fields.
 * DeviceFixture builds one ManualClock, a simulated HID backend, a link, the state, a FakeUi and
 * the controller, each from the ones before it. Tests usually call ConnectTo, then call controller
 * handlers, then check the FakeUi records and the simulated instrument's counters.
 */
#pragma once

#include "device/Clock.h"
#include "device/DeviceController.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/InlineSteps.h"
#include "device/SimulatedHidBackend.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Stands in for every window the device logic talks to and records what it
// was told, in order. Questions are answered at once from the fields below,
// unless `holdAnswers` keeps them open for the test to answer later; the
// download's pauses run at once on the test's clock.
class FakeUi : public DeviceUi
{
public:
    explicit FakeUi(Clock& clock) : steps(clock) {}
    // Not copyable: the fixture's controller is built on this one object and `controller` points
    // back, so a copy would log events the test never reads.
    FakeUi(const FakeUi&) = delete;
    FakeUi& operator=(const FakeUi&) = delete;
    // A fresh set of answers and records (the steps stay).
    void Reset()
    {
        // Each value below equals its field's initializer, so a reset object answers as a fresh
        // one would. `controller` is left alone, so the fixture's wiring for Cancel survives a
        // reset between loop passes.
        events.clear();
        messages.clear();
        answerOk = true;
        selection.reset();
        offeredNames.clear();
        savePath.reset();
        proposedPath.clear();
        editedBlock.reset();
        newRunAnswer = NewRunChoice::StartAnyway;
        newRunQuestions.clear();
        liveShown = true;
        lists[0] = lists[1] = ParamTexts{};
        fills[0] = fills[1] = 0;
        loads = 0;
        lastLamp = -1;
        stepTexts.clear();
        editInputs.clear();
        onMessage = nullptr;
        onEdit = nullptr;
        cancelAfterSteps = -1;
        holdAnswers = false;
        held.clear();
        downloaded.reset();
    }

    // Ordered string tags such as "message:<text>", "lamp:<k>" or "timer-start:<id>:<ms>", which
    // tests match exactly with Count.
    std::vector<std::string> events;
    // Every ShowMessage call in order, Confirm questions included, with the full text passed in.
    std::vector<std::pair<MessageKind, std::string>> messages;
    // The reply to a Confirm question; false stands for the user refusing. Other message kinds
    // ignore it.
    bool answerOk = true;
    // The index handed back to SelectDevice; empty means no choice was made.
    std::optional<int> selection;
    std::vector<std::string> offeredNames;
    // The reply to the save dialog; empty stands for the dialog being cancelled.
    std::optional<std::filesystem::path> savePath;
    // The path the controller last offered in the save dialog, kept whatever the reply.
    std::filesystem::path proposedPath;
    std::optional<TestParam> editedBlock;
    NewRunChoice newRunAnswer = NewRunChoice::StartAnyway;
    std::vector<std::string> newRunQuestions;
    // True while the live view shows and false while the record browser shows. It suppresses
    // repeated switches and adds "+caption" to lamp tags.
    bool liveShown = true;
    // Indexed by the integer value of the event's list kind: the last texts each list received,
    // and how many fills it got.
    ParamTexts lists[2];
    int fills[2]{};
    int loads = 0;
    // Stays -1 until the first Lamp event arrives.
    int lastLamp = -1;
    // The second line of each WaitStep, one entry per step, in order.
    std::vector<std::string> stepTexts;
    std::vector<TestParam> editInputs; // what each Set Parameters dialog was opened with
    std::function<void(std::string_view)> onMessage;
    std::function<void()> onEdit; // runs while the dialog is "open"
    // Cancel is pressed once this many pages have been asked for (-1: never);
    // `controller` receives it.
    int cancelAfterSteps = -1;
    DeviceController* controller = nullptr;
    // Questions kept open: each with the reply the test calls when it answers.
    bool holdAnswers = false;
    std::vector<std::pair<DeviceQuestion, Reply>> held;
    // A copy of the last RecordDownloaded event; `loads` counts how many arrived.
    std::optional<DeviceShow::RecordDownloaded> downloaded;
    InlineSteps steps;

    // DeviceUi
    void Show(const DeviceEvent& event) override { std::visit(Shower{*this}, event); }
    // A held question logs "held-question" and keeps its moved reply, so that reply runs only when
    // AnswerHeld reaches it.
    void Ask(const DeviceQuestion& question, Reply reply) override
    {
        if (holdAnswers) {
            events.emplace_back("held-question");
            held.emplace_back(question, std::move(reply));
            return;
        }
        reply(std::visit(Asker{*this}, question));
    }
    // Answers the oldest held question as the fields say.
    void AnswerHeld()
    {
        ASSERT_FALSE(held.empty());
        // The question is moved out and erased before its reply runs, so anything the reply queues
        // lands behind the remaining questions. ASSERT_FALSE returns from this method alone when
        // nothing is held.
        auto [question, reply] = std::move(held.front());
        held.erase(held.begin());
        reply(std::visit(Asker{*this}, question));
    }

    // What each event and question does; a test's own FakeUi may add to them.
    virtual bool ShowMessage(MessageKind kind, std::string_view text)
    {
        // `onMessage` runs before the answer is computed, so a hook can flip `answerOk` and change
        // the reply to this very question. Any kind other than Question always returns true.
        messages.emplace_back(kind, std::string(text));
        if (onMessage) {
            onMessage(text);
        }
        events.push_back("message:" + std::string(text));
        return kind != MessageKind::Question || answerOk;
    }
    virtual void Step(int, std::string_view text)
    {
        // The position is ignored. Once the step count reaches `cancelAfterSteps`, each later step
        // cancels again. With 5, the fifth step text triggers the first cancel.
        stepTexts.emplace_back(text);
        if (cancelAfterSteps >= 0 && static_cast<int>(stepTexts.size()) >= cancelAfterSteps &&
            controller != nullptr) {
            controller->CancelDownload();
        }
    }

    // Matches whole tags only, so "wait-finish" does not count "wait-finish-x".
    int Count(const std::string& event) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    // Messages that say `text`, alone or with their cause on the lines under it.
    int MessageCount(std::string_view text) const
    {
        // For text "A": "A" and "A\ncause" match, "AB" and "A cause" do not. The newline must come
        // right after the prefix.
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const auto& m) {
            return m.second == text ||
                   (m.second.size() > text.size() && m.second.compare(0, text.size(), text) == 0 &&
                    m.second[text.size()] == '\n');
        }));
    }
    bool SawMessage(std::string_view text) const { return MessageCount(text) > 0; }
    // Whether the last message ends with `cause`.
    bool LastMessageEndsWith(std::string_view cause) const
    {
        return !messages.empty() && messages.back().second.ends_with(cause);
    }
    // Clears only the three logs; answers, counters, hooks and held questions stay.
    void Clear()
    {
        events.clear();
        messages.clear();
        stepTexts.clear();
    }

private:
    // One overload per DeviceShow alternative. std::visit needs every alternative to be callable,
    // so a new event kind fails to compile here until it is handled.
    struct Shower
    {
        FakeUi& ui;
        // Routed through the virtual ShowMessage so a derived FakeUi sees it too; the returned
        // answer is dropped.
        void operator()(const DeviceShow::Message& m) const { ui.ShowMessage(m.kind, m.Full()); }
        void operator()(const DeviceShow::UpdataControl&) const
        {
            ui.events.emplace_back("UpdataControl");
        }
        void operator()(const DeviceShow::RefreshDisp&) const
        {
            ui.events.emplace_back("RefreshDisp");
        }
        // Repaints are accepted but not logged, so tag counts are unaffected by them.
        void operator()(const DeviceShow::Repaint&) const {}
        void operator()(const DeviceShow::FillParamList& e) const
        {
            ui.lists[static_cast<int>(e.list)] = e.texts;
            ++ui.fills[static_cast<int>(e.list)];
        }
        void operator()(const DeviceShow::WaitPrepare& e) const
        {
            ui.events.push_back("wait-prepare:" + e.firstLine + ":" + std::to_string(e.lineCount));
        }
        void operator()(const DeviceShow::WaitBegin& e) const
        {
            ui.events.push_back("wait-begin:" + std::to_string(e.total));
        }
        // Routed through Step so the cancel rule and any override see every page.
        void operator()(const DeviceShow::WaitStep& e) const { ui.Step(e.position, e.secondLine); }
        void operator()(const DeviceShow::WaitFinish&) const
        {
            ui.events.emplace_back("wait-finish");
        }
        // The window switches only when it is not already there.
        void operator()(const DeviceShow::ShowLiveView&) const
        {
            if (!ui.liveShown) {
                ui.liveShown = true;
                ui.events.emplace_back("show-live");
            }
        }
        void operator()(const DeviceShow::ShowRecordBrowser&) const
        {
            if (ui.liveShown) {
                ui.liveShown = false;
                ui.events.emplace_back("show-browser");
            }
        }
        void operator()(const DeviceShow::Lamp& e) const
        {
            ui.lastLamp = e.k;
            ui.events.push_back("lamp:" + std::to_string(e.k) + (ui.liveShown ? "+caption" : ""));
        }
        void operator()(const DeviceShow::StartTimer& e) const
        {
            ui.events.push_back("timer-start:" + std::to_string(e.id) + ":" +
                                std::to_string(e.periodMs));
        }
        void operator()(const DeviceShow::KillTimer& e) const
        {
            ui.events.push_back("timer-kill:" + std::to_string(e.id));
        }
        void operator()(const DeviceShow::PostRecvTestData&) const
        {
            ui.events.emplace_back("post-RecvTestData");
        }
        void operator()(const DeviceShow::RecordSaved& e) const
        {
            ui.events.push_back("saved:" + e.path.filename().string());
        }
        void operator()(const DeviceShow::RecordDownloaded& e) const
        {
            ++ui.loads;
            ui.downloaded = e;
        }
    };
    // Each overload records what the question offered, then passes the matching answer field to
    // AnswerTo together with the question.
    struct Asker
    {
        FakeUi& ui;
        DeviceAnswer operator()(const DeviceAsk::Confirm& q) const
        {
            // Confirm is shown as a Question message, so it is logged like any message and
            // answered by `answerOk`, after `onMessage` has run.
            return AnswerTo(q, ui.ShowMessage(MessageKind::Question, q.text));
        }
        DeviceAnswer operator()(const DeviceAsk::SelectDevice& q) const
        {
            ui.offeredNames = q.names;
            ui.events.emplace_back("select");
            return AnswerTo(q, ui.selection);
        }
        DeviceAnswer operator()(const DeviceAsk::SavePath& q) const
        {
            ui.proposedPath = q.proposed;
            ui.events.emplace_back("save-dialog");
            return AnswerTo(q, ui.savePath);
        }
        DeviceAnswer operator()(const DeviceAsk::EditParams& q) const
        {
            ui.editInputs.push_back(q.block);
            // `onEdit` runs after the input is recorded and before `editedBlock` is read, so it
            // may change the answer or call the controller while the dialog counts as open.
            if (ui.onEdit) {
                ui.onEdit();
            }
            return AnswerTo(q, ui.editedBlock);
        }
        DeviceAnswer operator()(const DeviceAsk::NewRun& q) const
        {
            ui.newRunQuestions.push_back(q.text);
            ui.events.emplace_back("new-run-question");
            return AnswerTo(q, ui.newRunAnswer);
        }
    };
};

// One simulated bench: clock, instruments, link, state and controller.
class DeviceFixture : public ::testing::Test
{
protected:
    DeviceFixture()
    {
        // Zero latency makes simulated answers arrive at once, so measured clock time is the
        // link's own waits only. Tests wanting a slow or silent instrument raise it.
        backend.SetLatencyMs(0);
        // Lets `cancelAfterSteps` reach this fixture's controller.
        ui.controller = &controller;
    }

    // Attaches the instruments and connects to the first (or the chosen one).
    void ConnectTo(const std::vector<std::string>& products, std::optional<int> choice = {})
    {
        for (const auto& p : products) {
            backend.Add(p);
        }
        ui.selection = choice;
        ASSERT_TRUE(controller.Connect());
    }
    SimulatedInstrument& Sim(std::size_t i = 0) { return backend.Instrument(i); }

    // Construction follows declaration order and each member is built from those above it. The
    // controller, built from `ui.steps`, must therefore stay last.
    ManualClock clock;
    SimulatedHidBackend backend{clock};
    DeviceLink link{backend, clock};
    DeviceState state;
    FakeUi ui{clock};
    DeviceController controller{link, state, clock, ui, ui.steps};
};

// Built once. Tests that attach the whole list in this order can use the same index for Sim(i) and
// `ui.selection`.
inline const std::vector<std::string>& AllProducts()
{
    static const std::vector<std::string> kProducts{"LQ310",  "LQ311", "LQ310B-H", "LQ313",
                                                    "LQ4720", "LQ535", "LQ6000",   "LQ999"};
    return kProducts;
}
