#pragma once

#include "device/DeviceCommand.h"

#include <QString>

// The device link as the main window sees it: the state the status bar and
// the command enabling read, and the commands, ticks and notices it forwards.
// GUI thread only.
class FrameDevice
{
public:
    virtual ~FrameDevice() = default;
    virtual bool IsConnected() const = 0;
    virtual bool StatusValid() const = 0;
    // The system said the chosen instrument was pulled out (until it returns).
    virtual bool Unplugged() const { return false; }
    // Name shown before ":Connected<...>" in the status bar.
    virtual QString DeviceName() const = 0;
    virtual bool IsCommandEnabled(DeviceCommand command) const = 0;
    virtual void RunCommand(DeviceCommand command) = 0;
    virtual void OnTimer(int timerId) = 0;
    // Closes the device handle (exit and window destruction).
    virtual void Close() = 0;
};
