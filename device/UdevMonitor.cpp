/*
 * Wraps a udev netlink monitor filtered to the hidraw subsystem and turns received device events
 * into arrival or removal notices. The constructor stops at the first failing step and leaves
 * m_monitor null, so IsValid, Fd and Receive then report nothing. The destructor releases
 * whichever handles were created. DeviceChangeOf holds the mapping from action and node and can be
 * called without udev.
 */
#include "device/UdevMonitor.h"

#include <libudev.h>
#include <memory>

namespace {

// Unrefs the received device when the unique_ptr in Receive leaves scope, on every return path.
struct DeviceDeleter
{
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

} // namespace

std::optional<DeviceChange> DeviceChangeOf(std::string_view action, std::string_view devnode)
{
    // An event without a device node gives no notice, whatever its action.
    if (devnode.empty()) {
        return std::nullopt;
    }
    if (action == "add") {
        return DeviceChange{DeviceChangeKind::Arrival, std::string(devnode)};
    }
    if (action == "remove") {
        return DeviceChange{DeviceChangeKind::Removal, std::string(devnode)};
    }
    return std::nullopt;
}

UdevMonitor::UdevMonitor() : m_udev(udev_new())
{
    if (m_udev == nullptr) {
        return;
    }
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor == nullptr) {
        return;
    }
    // If the filter or receiving cannot be set up, the monitor is dropped and Receive returns
    // nothing from then on.
    if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
    }
}

UdevMonitor::~UdevMonitor()
{
    if (m_monitor != nullptr) {
        udev_monitor_unref(m_monitor);
    }
    if (m_udev != nullptr) {
        udev_unref(m_udev);
    }
}

int UdevMonitor::Fd() const
{
    return m_monitor != nullptr ? udev_monitor_get_fd(m_monitor) : -1;
}

std::optional<DeviceChange> UdevMonitor::Receive()
{
    if (m_monitor == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<udev_device, DeviceDeleter> device(
        udev_monitor_receive_device(m_monitor));
    if (!device) {
        return std::nullopt;
    }
    const char* action = udev_device_get_action(device.get());
    const char* node = udev_device_get_devnode(device.get());
    // A null action or node becomes an empty string, which DeviceChangeOf maps to no notice;
    // "change" and other actions also give none.
    return DeviceChangeOf(action != nullptr ? action : "", node != nullptr ? node : "");
}
