#pragma once

#include "device/Clock.h"
#include "device/DeviceUi.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

// DeviceUi::After for a front end without an event loop (the command-line
// tool, tests, benchmarks): each step runs at once after the clock has slept
// its pause. A step that schedules the next one only queues it, and the
// outermost call runs the queue, so a download of many pages never nests.
class InlineSteps final : public DeviceSteps
{
public:
    explicit InlineSteps(Clock& clock) : m_clock(clock) {}

    // Steps wait in the queue until RunNext (tests that act between steps).
    bool hold = false;

    void After(int ms, std::function<void()> step) override
    {
        m_queue.emplace_back(ms, std::move(step));
        if (m_running || hold) {
            return;
        }
        m_running = true;
        while (RunNext()) {
        }
        m_running = false;
    }

    // Runs the oldest waiting step after its pause; false when none waits.
    bool RunNext()
    {
        if (m_queue.empty()) {
            return false;
        }
        auto [pause, next] = std::move(m_queue.front());
        m_queue.pop_front();
        m_clock.SleepMs(pause);
        next();
        return true;
    }
    std::size_t Waiting() const { return m_queue.size(); }

private:
    Clock& m_clock;
    std::deque<std::pair<int, std::function<void()>>> m_queue;
    bool m_running = false;
};
