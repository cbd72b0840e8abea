#pragma once

#include "device/DeviceLock.h"
#include "device/HidBackend.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct hid_device_;

// Real instruments through hidapi's hidraw backend. Input reports over the
// control pipe need Linux 5.11 or later.
class HidapiBackend final : public HidBackend
{
public:
    HidapiBackend();
    ~HidapiBackend() override;
    HidapiBackend(const HidapiBackend&) = delete;
    HidapiBackend& operator=(const HidapiBackend&) = delete;

    std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    bool OpenPath(const std::string& path, HidHandle& handle) override;
    void Close(HidHandle handle) override;
    bool IsOpened(HidHandle handle) override;
    bool DevicePath(HidHandle handle, std::string& path) override;
    bool SetTimeouts(HidHandle handle, unsigned getReportMs, unsigned setReportMs) override;
    std::size_t InputReportLength(HidHandle handle) override;
    std::size_t OutputReportLength(HidHandle handle) override;
    bool GetInputReport(HidHandle handle, std::uint8_t* buffer, std::size_t length) override;
    bool SetOutputReport(HidHandle handle, const std::uint8_t* buffer, std::size_t length) override;
    // hidapi's text for the failed call, with the errno text when hidapi has
    // none (a time-out shows as the kernel's "timed out").
    std::string LastError(HidHandle handle) const override;

private:
    struct Opened
    {
        hid_device_* device = nullptr;
        std::string path;
        std::size_t inputLength = 0;
        std::size_t outputLength = 0;
        std::string lastError;
        std::optional<DeviceLock> lock; // held as long as the handle is open
        unsigned getTimeoutMs = 0;      // 0: as long as the kernel waits
        unsigned setTimeoutMs = 0;
        // A call that outlived its time-out and still holds the device: the
        // device is closed only once it has returned.
        std::future<int> stuck;
    };
    // Runs `call` (a hidapi call on o->device) and waits at most `timeoutMs`
    // for it; a late answer is a failure, as the link's failure rule wants.
    bool WithDeadline(Opened* o, unsigned timeoutMs, const std::function<int()>& call, int& result);
    Opened* Find(HidHandle handle);
    // Records why a call on `o` failed (o null: a handle that is not open).
    bool Failed(Opened* o, std::string why);

    bool m_initialised = false;
    std::map<HidHandle, Opened> m_open;
    HidHandle m_next = 1;
    std::string m_openError; // the last Open's, or the last call on a closed handle's
};
