#pragma once

#include "device/Clock.h"
#include "device/DeviceLock.h"
#include "device/HidBackend.h"
#include "device/SimulatedInstrument.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// HID backend of virtual instruments, for tests, the command-line tool's
// --simulate option, benchmarks and fuzzing.
class SimulatedHidBackend final : public HidBackend
{
public:
    explicit SimulatedHidBackend(Clock& clock);

    // Attaches an instrument named by its product string ("LQ310", "LQ4720",
    // "LQ999"...). Paths are stable: an instrument keeps its path across an
    // unplug and replug.
    SimulatedInstrument& Add(const std::string& product);
    SimulatedInstrument& Instrument(std::size_t i) { return *m_devices[i].instrument; }
    std::size_t InstrumentCount() const { return m_devices.size(); }

    // Gone from enumeration and every call on its handles fails until Replug.
    void Unplug(std::size_t i);
    void Replug(std::size_t i);

    // Makes the instruments stand for ones another program may simulate too
    // (both driven by one control file): opening instrument i then takes the
    // lock file `base`.lock<i>, so two programs never open it at once. Empty
    // (the default): the instruments are this program's alone.
    void SetLockFileBase(std::string base) { m_lockFileBase = std::move(base); }

    // Delay of each input or output report (1 ms as a real instrument). A
    // delay beyond the time-out the link set fails the report after that
    // time-out, as a silent instrument does.
    void SetLatencyMs(int ms) { m_latencyMs = ms; }
    void SetReportLengths(std::size_t input, std::size_t output);
    // The next n calls fail, after `after` calls that succeed; or every n-th
    // call fails (0 stops it).
    void FailNextCalls(int n, int after = 0)
    {
        m_failNext = n;
        m_failAfter = after;
    }
    void FailEvery(int n) { m_failEvery = n; }
    // Called at the start of every call but Close (the outside control reads
    // its file there).
    void OnEachCall(std::function<void()> hook) { m_onEachCall = std::move(hook); }
    // Calls so far (enumerations, opens, reports and queries; not Close),
    // failed ones included.
    std::int64_t CallCount() const { return m_calls; }
    int InjectedFailures() const { return m_injectedFailures; }
    int OpenHandles() const { return static_cast<int>(m_handles.size()); }
    int OpenCount() const { return m_openCount; }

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
    // The last failure of any handle: an injected fault, an unplugged
    // instrument, a wrong length or a report the instrument does not know.
    std::string LastError(HidHandle handle) const override;

private:
    struct Device
    {
        std::unique_ptr<SimulatedInstrument> instrument;
        bool plugged = true;
        int generation = 0; // bumped by an unplug: older handles are dead
    };
    struct OpenHandle
    {
        std::size_t device;
        int generation;
        std::optional<DeviceLock> lock;
    };

    bool InjectFailure();
    // Sleeps the latency, or the time-out and false when the latency is longer.
    bool Wait(unsigned timeoutMs);
    // Records why the call failed and returns false.
    bool Failed(std::string why);
    // The instrument behind a live handle after the fault injection, or null
    // with the cause recorded.
    SimulatedInstrument* Reach(HidHandle handle);
    // The instrument behind a live handle, or null.
    SimulatedInstrument* Live(HidHandle handle);

    Clock& m_clock;
    std::vector<Device> m_devices;
    std::map<HidHandle, OpenHandle> m_handles;
    HidHandle m_nextHandle = 1;
    int m_latencyMs = 1;
    std::size_t m_inputLength = 65;
    std::size_t m_outputLength = 65;
    int m_failNext = 0;
    int m_failAfter = 0;
    int m_failEvery = 0;
    std::int64_t m_calls = 0;
    int m_injectedFailures = 0;
    int m_openCount = 0;
    std::string m_lastError;
    std::string m_lockFileBase;
    std::function<void()> m_onEachCall;
    unsigned m_getTimeoutMs = 0; // 0: wait as long as it takes
    unsigned m_setTimeoutMs = 0;
};
