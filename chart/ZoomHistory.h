#pragma once

#include "chart/TrendWindow.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

// The windows a chart has shown, for going back and forth through its zoom
// and pan steps. A step is recorded with the window it left, so the view may
// move in between (scroll bar, keys) and Back still returns to where it was.
// A step after going back drops the steps ahead. Holds at most `capacity`
// windows, forgetting the oldest. One thread.
class ZoomHistory
{
public:
    explicit ZoomHistory(std::size_t capacity = 200)
        : m_capacity(std::max<std::size_t>(capacity, 2))
    {
    }

    void Clear();
    bool Empty() const { return m_windows.empty(); }
    // The window the first remembered step left; null while nothing is remembered.
    const ChartWindow* Base() const { return m_windows.empty() ? nullptr : &m_windows.front(); }

    // The view went from `before` to `after`.
    void Record(const ChartWindow& before, const ChartWindow& after);
    // The window before `live` (remembering `live` when it was not the current
    // step); none at the oldest.
    std::optional<ChartWindow> Back(const ChartWindow& live);
    // The window after the current step; none when there is no step ahead or the view left it.
    std::optional<ChartWindow> Forward(const ChartWindow& live);
    bool CanBack(const ChartWindow& live) const;
    bool CanForward(const ChartWindow& live) const;

private:
    void Push(const ChartWindow& window);

    std::size_t m_capacity;
    std::vector<ChartWindow> m_windows;
    std::size_t m_current = 0; // index of the window shown, while not empty
};
