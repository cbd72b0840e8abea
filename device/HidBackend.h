#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kInstrumentVendorId = 0x10C4;
inline constexpr std::uint16_t kInstrumentProductId = 0x82CD;

// One attached HID device as enumeration reports it.
struct HidDeviceInfo
{
    std::string path;
    std::string product; // UTF-8; empty when productRead is false
    bool productRead = false;
    std::string serial; // USB serial number, UTF-8; empty when the device reports none
};

using HidHandle = int;

// How every backend's LastError begins for a report that got no answer in its
// time-out, so the link can tell a silent instrument from a failing system.
inline constexpr std::string_view kNoAnswerWithin = "no answer within";

// The few HID operations the instruments need. Every call reports success as
// true; a handle is only valid between a successful Open and Close.
class HidBackend
{
public:
    virtual ~HidBackend() = default;

    // Attached devices with the ids, in enumeration order.
    virtual std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId,
                                                 std::uint16_t productId) = 0;
    // Opens the device at `path`, as Enumerate named it, and nothing else: a
    // device that is gone fails, even when another one has taken its place
    // in the enumeration order.
    virtual bool OpenPath(const std::string& path, HidHandle& handle) = 0;
    virtual void Close(HidHandle handle) = 0;
    virtual bool IsOpened(HidHandle handle) = 0;
    virtual bool DevicePath(HidHandle handle, std::string& path) = 0;
    virtual bool SetTimeouts(HidHandle handle, unsigned getReportMs, unsigned setReportMs) = 0;
    // Report lengths in bytes, the report id included; 0 when unknown.
    virtual std::size_t InputReportLength(HidHandle handle) = 0;
    virtual std::size_t OutputReportLength(HidHandle handle) = 0;
    // buffer[0] holds the report id; the reply fills at most `length` bytes.
    virtual bool GetInputReport(HidHandle handle, std::uint8_t* buffer, std::size_t length) = 0;
    virtual bool SetOutputReport(HidHandle handle, const std::uint8_t* buffer,
                                 std::size_t length) = 0;

    // Why the last failed call on `handle` failed, for the diagnostics log:
    // the transport's own words, an errno text or a time-out. For an invalid
    // handle (-1), why the last Open failed. Empty when nothing is known; a
    // success does not clear it.
    virtual std::string LastError(HidHandle handle) const
    {
        static_cast<void>(handle);
        return {};
    }
};
