/*
 * Implements the HID backend over in-memory SimulatedInstrument objects that share one Clock. Each
 * Device owns its instrument and carries a plugged flag and a generation. Each open handle records
 * the device index and the generation it was opened under, so Live can reject handles from before
 * an unplug. Enumeration, opening, handle queries and reports first run InjectFailure, directly or
 * through Reach; that call also runs the outside hook and counts the call. Report calls sleep the
 * simulated latency via Wait and then hand a zero-filled buffer to the instrument. One last-error
 * string is shared by all handles.
 */
#include "device/SimulatedHidBackend.h"

#include "device/Reports.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace {
// Report lengths are clamped to this, so the fixed stack buffers used for each report can hold a
// whole one.
constexpr std::size_t kMaxReport = kReportBufferSize;
}

SimulatedHidBackend::SimulatedHidBackend(Clock& clock) : m_clock(clock) {}

SimulatedInstrument& SimulatedHidBackend::Add(const std::string& product)
{
    // Paths are numbered from zero in the order instruments are added ("/dev/hidraw-sim0" first).
    // No device is ever removed, so each path stays unique and unchanged.
    const std::string path = "/dev/hidraw-sim" + std::to_string(m_devices.size());
    // The instrument lives behind a unique_ptr, so the reference returned stays valid when later
    // Adds grow the vector.
    m_devices.push_back({std::make_unique<SimulatedInstrument>(product, path, m_clock)});
    SimulatedInstrument& added = *m_devices.back().instrument;
    // Instruments on one bench have their own addresses; serial number and
    // run start stay alike, as two real ones can have them.
    added.Setting.Address = static_cast<std::uint8_t>(m_devices.size());
    added.Record.Address = added.Setting.Address;
    return added;
}

void SimulatedHidBackend::Unplug(std::size_t i)
{
    m_devices[i].plugged = false;
    // Replug does not undo this bump, so handles opened before the unplug stay dead and the caller
    // must open the path again.
    ++m_devices[i].generation;
}

void SimulatedHidBackend::Replug(std::size_t i)
{
    m_devices[i].plugged = true;
}

void SimulatedHidBackend::SetReportLengths(std::size_t input, std::size_t output)
{
    m_inputLength = std::min(input, kMaxReport);
    m_outputLength = std::min(output, kMaxReport);
}

bool SimulatedHidBackend::InjectFailure()
{
    if (m_onEachCall) {
        m_onEachCall();
    }
    ++m_calls;
    bool fail = false;
    // FailNextCalls(2, 1) lets the first call pass, fails the next two, then stops. FailEvery is
    // consulted only once the fail-next count is used up. It tests the running call count, so
    // FailEvery(3) fails calls 3, 6, 9 and so on.
    if (m_failNext > 0 && m_failAfter > 0) {
        --m_failAfter;
    } else if (m_failNext > 0) {
        --m_failNext;
        fail = true;
    } else if (m_failEvery > 0 && m_calls % m_failEvery == 0) {
        fail = true;
    }
    if (fail) {
        ++m_injectedFailures;
        m_lastError = "injected failure";
    }
    return fail;
}

bool SimulatedHidBackend::Failed(std::string why)
{
    m_lastError = std::move(why);
    return false;
}

SimulatedInstrument* SimulatedHidBackend::Reach(HidHandle handle)
{
    // Fault injection comes first, so an injected failure hides whether the handle is live.
    if (InjectFailure()) {
        return nullptr;
    }
    SimulatedInstrument* s = Live(handle);
    if (s == nullptr) {
        Failed("instrument unplugged or handle not open");
    }
    return s;
}

std::string SimulatedHidBackend::LastError(HidHandle) const
{
    return m_lastError;
}

SimulatedInstrument* SimulatedHidBackend::Live(HidHandle handle)
{
    const auto it = m_handles.find(handle);
    if (it == m_handles.end()) {
        return nullptr;
    }
    Device& d = m_devices[it->second.device];
    // Either condition kills the handle: the instrument is unplugged now, or it was unplugged and
    // replugged since the handle was opened.
    if (!d.plugged || d.generation != it->second.generation) {
        return nullptr;
    }
    return d.instrument.get();
}

std::vector<HidDeviceInfo> SimulatedHidBackend::Enumerate(std::uint16_t vendorId,
                                                          std::uint16_t productId)
{
    std::vector<HidDeviceInfo> out;
    // Requests for other vendor or product IDs return empty before InjectFailure, so they neither
    // count as calls nor run the hook.
    if (vendorId != kInstrumentVendorId || productId != kInstrumentProductId) {
        return out;
    }
    if (InjectFailure()) {
        return out;
    }
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        const Device& d = m_devices[i];
        if (d.plugged) {
            // The first instrument added reports USB serial SIM1001, the second SIM1002. An
            // unreadable product string goes out empty with its flag cleared.
            const SimulatedInstrument& s = *d.instrument;
            // Each simulated instrument has a USB serial number of its own,
            // so two of one model can be told apart.
            out.push_back({s.Path(), s.ProductReadable ? s.Product() : "", s.ProductReadable,
                           "SIM" + std::to_string(1001 + i)});
        }
    }
    return out;
}

bool SimulatedHidBackend::OpenPath(const std::string& path, HidHandle& handle)
{
    if (InjectFailure()) {
        return false;
    }
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        Device& d = m_devices[i];
        if (d.instrument->Path() != path) {
            continue;
        }
        // Unplugged instruments are still found by path, so the error names the unplug rather than
        // an unknown path.
        if (!d.plugged) {
            return Failed(path + ": instrument unplugged");
        }
        std::optional<DeviceLock> lock;
        if (!m_lockFileBase.empty()) {
            std::string why;
            // The lock file is per index: base "/tmp/sim" gives "/tmp/sim.lock0" for the first
            // instrument. When the lock cannot be taken, no handle is made.
            lock = DeviceLock::Acquire(m_lockFileBase + ".lock" + std::to_string(i), true, why);
            if (!lock) {
                return Failed(path + ": " + why);
            }
        }
        // Handles count up from 1 and are not reused, so a closed handle cannot alias a new one.
        handle = m_nextHandle++;
        // The lock is kept in the handle's entry until Close erases it.
        m_handles.emplace(handle, OpenHandle{i, d.generation, std::move(lock)});
        // Each open starts the instrument's report exchange afresh.
        d.instrument->ResetExchange();
        ++m_openCount;
        return true;
    }
    return Failed(path + ": no such instrument");
}

void SimulatedHidBackend::Close(HidHandle handle)
{
    // Close skips fault injection and the call count, so a handle can be released even while
    // failures are injected. Erasing an unknown handle does nothing.
    m_handles.erase(handle);
}

bool SimulatedHidBackend::IsOpened(HidHandle handle)
{
    return Reach(handle) != nullptr;
}

bool SimulatedHidBackend::DevicePath(HidHandle handle, std::string& path)
{
    SimulatedInstrument* s = Reach(handle);
    if (s == nullptr) {
        return false;
    }
    path = s->Path();
    return true;
}

bool SimulatedHidBackend::SetTimeouts(HidHandle handle, unsigned getReportMs, unsigned setReportMs)
{
    // The time-outs are stored for the whole backend before the handle is checked. They therefore
    // apply to every handle, even when this call fails.
    m_getTimeoutMs = getReportMs;
    m_setTimeoutMs = setReportMs;
    return Reach(handle) != nullptr;
}

bool SimulatedHidBackend::Wait(unsigned timeoutMs)
{
    // A time-out of zero means no limit. Example: a 50 ms latency against a 20 ms time-out sleeps
    // 20 ms and fails with the no-answer message, while a 1 ms latency sleeps 1 ms and succeeds.
    if (timeoutMs != 0 && m_latencyMs > static_cast<int>(timeoutMs)) {
        m_clock.SleepMs(static_cast<int>(timeoutMs));
        return Failed(std::string(kNoAnswerWithin) + " " + std::to_string(timeoutMs) + " ms");
    }
    m_clock.SleepMs(m_latencyMs);
    return true;
}

std::size_t SimulatedHidBackend::InputReportLength(HidHandle handle)
{
    return Reach(handle) != nullptr ? m_inputLength : 0;
}

std::size_t SimulatedHidBackend::OutputReportLength(HidHandle handle)
{
    return Reach(handle) != nullptr ? m_outputLength : 0;
}

bool SimulatedHidBackend::GetInputReport(HidHandle handle, std::uint8_t* buffer, std::size_t length)
{
    // Waiting comes before Reach, so a report on a dead handle still costs the latency.
    if (!Wait(m_getTimeoutMs)) {
        return false;
    }
    SimulatedInstrument* s = Reach(handle);
    if (s == nullptr) {
        return false;
    }
    // Length 0 is refused here, before the first byte is read as the report ID.
    if (length == 0 || length > m_inputLength) {
        return Failed("input length " + std::to_string(length) + " outside 1.." +
                      std::to_string(m_inputLength));
    }
    // The instrument builds a whole report; the caller gets what fits.
    std::array<std::uint8_t, kMaxReport> storage{};
    // The buffer is at least kReportBytes long, even when the configured input length is shorter,
    // because HandleInput refuses anything smaller. Zero-filled storage keeps the unused bytes at
    // zero.
    const std::span<std::uint8_t> report(storage.data(),
                                         std::max<std::size_t>(m_inputLength, kReportBytes));
    // The caller's first byte names the report wanted.
    report[0] = buffer[0];
    if (!s->HandleInput(report)) {
        return Failed("the instrument does not answer report " + std::to_string(buffer[0]));
    }
    std::copy_n(report.begin(), length, buffer);
    return true;
}

bool SimulatedHidBackend::SetOutputReport(HidHandle handle, const std::uint8_t* buffer,
                                          std::size_t length)
{
    if (!Wait(m_setTimeoutMs)) {
        return false;
    }
    SimulatedInstrument* s = Reach(handle);
    if (s == nullptr) {
        return false;
    }
    // Output reports must match the configured length exactly, unlike input reports, which may be
    // shorter.
    if (length != m_outputLength) {
        return Failed("output length " + std::to_string(length) + " is not " +
                      std::to_string(m_outputLength));
    }
    std::array<std::uint8_t, kMaxReport> storage{};
    // Bytes past `length` stay zero, padding a short report up to kReportBytes.
    const std::span<std::uint8_t> report(storage.data(),
                                         std::max<std::size_t>(length, kReportBytes));
    std::copy_n(buffer, length, report.begin());
    if (!s->HandleOutput(report)) {
        return Failed("the instrument refused report " + std::to_string(buffer[0]));
    }
    return true;
}
