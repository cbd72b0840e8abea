#pragma once

#include "device/HidBackend.h"

#include <map>
#include <utility>

// The attached instruments followed by the simulated ones, as one list: so
// that "--simulate" adds instruments to what Connect finds. Either side may
// be missing.
class CombinedHidBackend final : public HidBackend
{
public:
    CombinedHidBackend(HidBackend* real, HidBackend* simulated);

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
    // The inner backend's cause; for -1, that of the backend the last Open asked.
    std::string LastError(HidHandle handle) const override;

private:
    using Inner = std::pair<HidBackend*, HidHandle>;
    const Inner* Find(HidHandle handle) const;
    // The backend that lists `path` now, or null.
    HidBackend* Owner(const std::string& path);

    HidBackend* m_real;
    HidBackend* m_simulated;
    std::map<HidHandle, Inner> m_handles;
    HidHandle m_next = 1;
    HidBackend* m_lastOpened = nullptr; // asked by the last Open, for its failure cause
};
