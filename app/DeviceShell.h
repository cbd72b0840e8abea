#pragma once

#include <QString>

class CDlgWaitInfo;
struct TestRecord;
class QWidget;

// The main window as the device bridge drives it: the parent of its boxes,
// the wait window, the views, the lamp and the command states. GUI thread only.
class DeviceShell
{
public:
    virtual ~DeviceShell() = default;
    // The parent of message boxes and dialogs.
    virtual QWidget* DialogParent() = 0;
    virtual CDlgWaitInfo& WaitWindow() = 0;
    virtual bool IsLiveViewShown() const = 0;
    virtual void ShowLiveView() = 0;
    virtual void ShowRecordBrowser() = 0;
    // Lamp image k into the status bar, and into the caption bar while the
    // live view is shown.
    virtual void ShowLamp(int k) = 0;
    // The device's state changed: enabled commands, device pane, caption.
    virtual void UpdateCommandStates() = 0;
    virtual void UpdateDevicePane() = 0;
    virtual void UpdateCaption() = 0;
    // A downloaded record was saved to `path`: it becomes the record file
    // and the newest recent file.
    virtual void RecordSaved(const QString& path) = 0;
    // A downloaded record, saved to `path`, is to be shown; the window keeps
    // its own copy.
    virtual void RecordDownloaded(const TestRecord& record, const QString& path) = 0;
    // A passing word about the instrument in the status bar's message pane
    // (it stopped answering, it was unplugged); empty clears it. No box.
    virtual void ShowDeviceNotice(const QString& text) { static_cast<void>(text); }
};
