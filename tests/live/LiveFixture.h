#pragma once

#include "device/Clock.h"
#include "device/DeviceController.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/SimulatedHidBackend.h"
#include "live/CLQ310View.h"
#include "live/SetParamForm.h"

#include <memory>
#include <string>

// A live view driven by the device logic over a simulated instrument.
struct SilentPrompts final : DevicePrompts
{
    bool ShowMessage(MessageKind, std::string_view) override { return true; }
    std::optional<int> SelectDevice(const std::vector<std::string>&) override { return 0; }
    std::optional<std::filesystem::path> AskSavePath(const std::filesystem::path&, std::string_view,
                                                     std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
    std::optional<TestParam> EditSettingParams(const TestParam&, int) override
    {
        return std::nullopt;
    }
};

struct LiveRig
{
    explicit LiveRig(const std::string& product)
        : backend(clock), link(backend, clock), view(state, Requests())
    {
        SimulatedInstrument& meter = backend.Add(product);
        TestParam block = DefaultBlock(meter.Model());
        block.SettingTime = static_cast<std::uint32_t>(clock.UtcSeconds());
        meter.Setting = block;
        meter.Record = block;
        meter.ParamFlags = 3;
        meter.SetRecordedRun(50);
        view.SetConnectedQuery([this] { return link.Connected; });
        controller = std::make_unique<DeviceController>(
            link, state, clock, DeviceUi{prompts, view, wait, frame, browser});
        view.resize(1000, 480);
    }
    SimulatedInstrument& Meter() { return backend.Instrument(0); }
    // The control row's requests go to the controller, as in the program.
    LiveRequests Requests()
    {
        return {[this](bool on) { controller->SetAutoRefresh(on); },
                [this](int seconds) { controller->SetReadInterval(seconds); }};
    }

    ManualClock clock;
    SimulatedHidBackend backend;
    DeviceLink link;
    DeviceState state;
    SilentPrompts prompts;
    WaitWindowPort wait;
    FramePort frame;
    RecordBrowserPort browser;
    CLQ310View view;
    std::unique_ptr<DeviceController> controller;
};
