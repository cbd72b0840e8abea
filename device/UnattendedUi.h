#pragma once

#include "device/DeviceUi.h"

#include <filesystem>

// Every port of the device logic for a run with nobody at the screen
// (benchmarks, fuzzing): questions are answered with OK, the first
// instrument is taken, a download is saved to `file` and the parameters
// are never edited.
class UnattendedUi final : public DevicePrompts,
                           public LiveViewPort,
                           public WaitWindowPort,
                           public FramePort,
                           public RecordBrowserPort
{
public:
    std::filesystem::path file;

    bool ShowMessage(MessageKind, std::string_view) override { return true; }
    std::optional<int> SelectDevice(const std::vector<std::string>&) override { return 0; }
    std::optional<std::filesystem::path> AskSavePath(const std::filesystem::path&, std::string_view,
                                                     std::string_view, std::string_view) override
    {
        return file;
    }
    std::optional<TestParam> EditSettingParams(const TestParam&, int) override { return {}; }
    DeviceUi Ports() { return {*this, *this, *this, *this, *this}; }
};
