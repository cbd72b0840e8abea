#pragma once

#include "device/DeviceChange.h"

#include <optional>
#include <string>
#include <string_view>

struct udev;
struct udev_monitor;

// Hot-plug notices of hidraw nodes from udev. The GUI watches Fd() for
// readability and calls Receive(); each notice goes to
// DeviceController::OnDeviceChange.
class UdevMonitor
{
public:
    UdevMonitor();
    ~UdevMonitor();
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    // False where udev cannot be reached (containers, no netlink).
    bool IsValid() const { return m_monitor != nullptr; }
    // The monitor's socket (non-blocking), or -1.
    int Fd() const;
    // The next add or remove notice of a hidraw node; nothing when none is
    // waiting or the notice is of another kind.
    std::optional<DeviceChange> Receive();

private:
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
};

// The notice an action and node stand for; nothing for other actions.
std::optional<DeviceChange> DeviceChangeOf(std::string_view action, std::string_view devnode);
