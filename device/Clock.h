#pragma once

#include <cstdint>

// Every wait of the device link and every reading of the processor clock goes
// through this, so tests can run a 300 ms settle or a page pause instantly.
class Clock
{
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds (the poll and lamp timing).
    virtual std::int64_t TickMs() = 0;
    // Wall-clock seconds since 1970 UTC (instrument clock, SettingTime, download time).
    virtual std::int64_t UtcSeconds() = 0;
    virtual void SleepMs(int ms) = 0;
};

// The real clock: steady_clock, system_clock and a real sleep.
class SystemClock final : public Clock
{
public:
    std::int64_t TickMs() override;
    std::int64_t UtcSeconds() override;
    void SleepMs(int ms) override;
};

// A clock that only moves when told to; a sleep moves it at once.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(std::int64_t utcStart = 1700000000) : m_utcStart(utcStart) {}

    std::int64_t TickMs() override { return m_tickMs; }
    std::int64_t UtcSeconds() override { return m_utcStart + m_tickMs / 1000; }
    void SleepMs(int ms) override { Advance(ms); }

    void Advance(std::int64_t ms)
    {
        if (ms > 0) {
            m_tickMs += ms;
            m_sleptMs += ms;
        }
    }
    std::int64_t SleptMs() const { return m_sleptMs; }

private:
    std::int64_t m_utcStart;
    std::int64_t m_tickMs = 0;
    std::int64_t m_sleptMs = 0;
};
