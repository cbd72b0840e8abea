#pragma once

#include "device/Clock.h"
#include "device/DeviceController.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/SimulatedHidBackend.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Stands in for every window the device logic talks to and records what it
// was told, in order.
class FakeUi : public DevicePrompts,
               public LiveViewPort,
               public WaitWindowPort,
               public FramePort,
               public RecordBrowserPort
{
public:
    std::vector<std::string> events;
    std::vector<std::pair<MessageKind, std::string>> messages;
    bool answerOk = true;
    std::optional<int> selection;
    std::vector<std::string> offeredNames;
    std::optional<std::filesystem::path> savePath;
    std::filesystem::path proposedPath;
    std::optional<TestParam> editedBlock;
    NewRunChoice newRunAnswer = NewRunChoice::StartAnyway;
    std::vector<std::string> newRunQuestions;
    bool liveShown = true;
    ParamTexts lists[2];
    int fills[2]{};
    int loads = 0;
    int lastLamp = -1;
    std::vector<std::string> stepTexts;

    DeviceUi Ports() { return {*this, *this, *this, *this, *this}; }

    bool ShowMessage(MessageKind kind, std::string_view text) override
    {
        messages.emplace_back(kind, std::string(text));
        if (onMessage) {
            onMessage(text);
        }
        events.push_back("message:" + std::string(text));
        return kind != MessageKind::Question || answerOk;
    }
    std::optional<int> SelectDevice(const std::vector<std::string>& names) override
    {
        offeredNames = names;
        events.emplace_back("select");
        return selection;
    }
    std::optional<std::filesystem::path> AskSavePath(const std::filesystem::path& proposed,
                                                     std::string_view, std::string_view,
                                                     std::string_view) override
    {
        proposedPath = proposed;
        events.emplace_back("save-dialog");
        return savePath;
    }
    std::vector<TestParam> editInputs; // what each Set Parameters dialog was opened with
    std::function<void(std::string_view)> onMessage;
    std::function<void()> onEdit; // runs while the dialog is "open"
    std::optional<TestParam> EditSettingParams(const TestParam& block, int) override
    {
        editInputs.push_back(block);
        if (onEdit) {
            onEdit();
        }
        return editedBlock;
    }
    NewRunChoice AskNewRun(std::string_view text) override
    {
        newRunQuestions.emplace_back(text);
        events.emplace_back("new-run-question");
        return newRunAnswer;
    }

    void UpdataControl() override { events.emplace_back("UpdataControl"); }
    void RefreshDisp() override { events.emplace_back("RefreshDisp"); }
    void FillParamList(ParamList list, const ParamTexts& texts, int) override
    {
        lists[static_cast<int>(list)] = texts;
        ++fills[static_cast<int>(list)];
    }

    void Prepare(std::string_view first, std::string_view, int lines) override
    {
        events.push_back("wait-prepare:" + std::string(first) + ":" + std::to_string(lines));
    }
    void BeginWait(int total) override { events.push_back("wait-begin:" + std::to_string(total)); }
    void Step(int, std::string_view text) override { stepTexts.emplace_back(text); }
    void Finish() override { events.emplace_back("wait-finish"); }
    // Cancel is pressed once this many pages have been asked for (-1: never).
    int cancelAfterSteps = -1;
    bool CancelRequested() override
    {
        return cancelAfterSteps >= 0 && static_cast<int>(stepTexts.size()) >= cancelAfterSteps;
    }

    void StartTimer(int id, int ms) override
    {
        events.push_back("timer-start:" + std::to_string(id) + ":" + std::to_string(ms));
    }
    void KillTimer(int id) override { events.push_back("timer-kill:" + std::to_string(id)); }
    void PostRecvTestData() override { events.emplace_back("post-RecvTestData"); }
    bool IsLiveViewShown() const override { return liveShown; }
    void ShowLiveView() override
    {
        liveShown = true;
        events.emplace_back("show-live");
    }
    void ShowRecordBrowser() override
    {
        liveShown = false;
        events.emplace_back("show-browser");
    }
    void SetLampImage(int k, bool captionToo) override
    {
        lastLamp = k;
        events.push_back("lamp:" + std::to_string(k) + (captionToo ? "+caption" : ""));
    }
    void RecordSaved(const std::filesystem::path& path) override
    {
        events.push_back("saved:" + path.filename().string());
    }
    void LoadRecord(const TestRecord&) override { ++loads; }

    int Count(const std::string& event) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    bool SawMessage(std::string_view text) const
    {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const auto& m) { return m.second == text; });
    }
    void Clear()
    {
        events.clear();
        messages.clear();
        stepTexts.clear();
    }
};

// One simulated bench: clock, instruments, link, state and controller.
class DeviceFixture : public ::testing::Test
{
protected:
    DeviceFixture() { backend.SetLatencyMs(0); }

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

    ManualClock clock;
    SimulatedHidBackend backend{clock};
    DeviceLink link{backend, clock};
    DeviceState state;
    FakeUi ui;
    DeviceController controller{link, state, clock, ui.Ports()};
};

inline const std::vector<std::string>& AllProducts()
{
    static const std::vector<std::string> kProducts{"LQ310",  "LQ311", "LQ310B-H", "LQ313",
                                                    "LQ4720", "LQ535", "LQ6000",   "LQ999"};
    return kProducts;
}
