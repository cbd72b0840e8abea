/*
 * Provides the real clock: steady time for ticks, system time for UTC seconds, and a thread sleep.
 */
#include "device/Clock.h"

#include <chrono>
#include <thread>

std::int64_t SystemClock::TickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::UtcSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int ms)
{
    // A zero or negative wait returns at once without sleeping.
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}
