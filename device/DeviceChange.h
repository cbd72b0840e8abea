#pragma once

#include <string>

// A hidraw node came or went (from the hot-plug monitor).
enum class DeviceChangeKind
{
    Arrival,
    Removal
};

struct DeviceChange
{
    DeviceChangeKind kind;
    std::string path; // the device node, as the HID backend names it
};
