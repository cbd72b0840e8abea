/*
 * Keeps zoom steps as a list with a current index. Push cuts off the steps ahead of m_current,
 * skips a window equal to the current one, appends the new window and drops the oldest beyond
 * m_capacity. Back and Forward first compare `live` with the current window, so a view moved since
 * the last step is kept before going back, and it bars going forward.
 */
#include "chart/ZoomHistory.h"

void ZoomHistory::Clear()
{
    m_windows.clear();
    m_current = 0;
}

void ZoomHistory::Push(const ChartWindow& window)
{
    if (!m_windows.empty()) {
        if (m_windows[m_current] == window) {
            return;
        }
        m_windows.resize(m_current + 1);
    }
    m_windows.push_back(window);
    if (m_windows.size() > m_capacity) {
        // The oldest window goes; m_current is then set to the new end.
        m_windows.erase(m_windows.begin());
    }
    m_current = m_windows.size() - 1;
}

void ZoomHistory::Record(const ChartWindow& before, const ChartWindow& after)
{
    Push(before);
    Push(after);
}

std::optional<ChartWindow> ZoomHistory::Back(const ChartWindow& live)
{
    if (m_windows.empty()) {
        return std::nullopt;
    }
    Push(live);
    if (m_current == 0) {
        return std::nullopt;
    }
    --m_current;
    return m_windows[m_current];
}

std::optional<ChartWindow> ZoomHistory::Forward(const ChartWindow& live)
{
    if (!CanForward(live)) {
        return std::nullopt;
    }
    ++m_current;
    return m_windows[m_current];
}

bool ZoomHistory::CanBack(const ChartWindow& live) const
{
    return !m_windows.empty() && (m_current > 0 || !(m_windows[m_current] == live));
}

bool ZoomHistory::CanForward(const ChartWindow& live) const
{
    return !m_windows.empty() && m_windows[m_current] == live && m_current + 1 < m_windows.size();
}
