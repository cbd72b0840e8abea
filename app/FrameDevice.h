#pragma once

#include <QString>

// The device link as the main window sees it: the state the status bar and
// the command enabling read, and the commands, ticks and notices it forwards.
class CFrameDevice
{
public:
    virtual ~CFrameDevice() = default;
    virtual bool IsConnected() const = 0;
    virtual bool StatusValid() const = 0;
    // Name shown before ":Connected<...>" in the status bar.
    virtual QString DeviceName() const = 0;
    virtual bool IsCommandEnabled(int commandId) const = 0;
    virtual void RunCommand(int commandId) = 0;
    virtual void OnTimer(int timerId) = 0;
    // Closes the device handle (exit and window destruction).
    virtual void Close() = 0;
};
