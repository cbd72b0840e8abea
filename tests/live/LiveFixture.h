#pragma once

#include "device/Clock.h"
#include "device/DeviceController.h"
#include "device/DeviceLink.h"
#include "device/DeviceState.h"
#include "device/InlineSteps.h"
#include "device/SimulatedHidBackend.h"
#include "live/CLQ310View.h"
#include "live/SetParamForm.h"

#include <memory>
#include <string>

// A live view driven by the device logic over a simulated instrument: what
// is the live view's goes to it, every question is answered with Cancel.
struct LiveOnlyUi final : DeviceUi
{
    explicit LiveOnlyUi(LiveViewPort& live) : view(live) {}
    void Show(const DeviceEvent& event) override { ShowOnLiveView(event, view); }
    void Ask(const DeviceQuestion& question, Reply reply) override
    {
        reply(CancelAnswer(question));
    }
    LiveViewPort& view;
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
        controller = std::make_unique<DeviceController>(link, state, clock, ui, steps);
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
    CLQ310View view;
    LiveOnlyUi ui{view};
    InlineSteps steps{clock};
    std::unique_ptr<DeviceController> controller;
};
