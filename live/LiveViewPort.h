#pragma once

#include "device/DeviceUi.h"

#include <variant>

// The live view as the window drives it: commands 32779 and 32783, a redraw,
// and its two parameter lists. GUI thread only.
class LiveViewPort
{
public:
    virtual ~LiveViewPort() = default;
    virtual void UpdataControl() {}
    virtual void RefreshDisp() {}
    virtual void Repaint() {}
    virtual void FillParamList(ParamList /*list*/, const ParamTexts& /*texts*/, int /*model*/) {}
};

// Hands the live view what the device logic shows that is the live view's;
// false for anything else.
inline bool ShowOnLiveView(const DeviceEvent& event, LiveViewPort& view)
{
    if (std::holds_alternative<DeviceShow::UpdataControl>(event)) {
        view.UpdataControl();
    } else if (std::holds_alternative<DeviceShow::RefreshDisp>(event)) {
        view.RefreshDisp();
    } else if (std::holds_alternative<DeviceShow::Repaint>(event)) {
        view.Repaint();
    } else if (const auto* fill = std::get_if<DeviceShow::FillParamList>(&event)) {
        view.FillParamList(fill->list, fill->texts, fill->model);
    } else {
        return false;
    }
    return true;
}
